// An in-process object of the dispatch channel for tests: its members are handlers by name,
// matched case-blind (Latin and Cyrillic), and every lookup and call is written to a shared
// log as one line, so a test compares the whole conversation at once:
//   "Cells 1 (3,3)"    member as the caller spelt it, flags, argument kinds (VarType), '&' for a
//   by-reference mark
//   "?Foo"             a lookup of a name the object does not have
// An object made with a label writes it before the member ("Model.Name 1 ()", "?Model.Foo"),
// for conversations with several objects. Argument values never enter the log.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "platform/cp1251.h"

namespace kv::testing {

using CallLog = std::vector<std::string>;

class RecordingDispatch : public engine::Dispatch {
 public:
  // args in source order; result is nullptr when the caller wants none.
  using Handler =
      std::function<engine::OleStatus(std::span<engine::Variant> args, engine::Variant* result)>;

  explicit RecordingDispatch(std::shared_ptr<CallLog> log, std::string label = {})
      : log_(std::move(log)), prefix_(label.empty() ? std::string() : label + ".") {}

  // Adds a member; a later one of the same name is never found.
  RecordingDispatch& on(std::string name, Handler handler) {
    members_.push_back({std::move(name), std::move(handler)});
    return *this;
  }
  // A member that answers a fixed value.
  RecordingDispatch& value(std::string name, engine::Variant v) {
    return on(std::move(name), [v](std::span<engine::Variant>, engine::Variant* result) {
      if (result) *result = v;
      return engine::kOleOk;
    });
  }

  // Answers every name the object has no member of (with the name logged as called).
  RecordingDispatch& otherwise(Handler handler) {
    fallback_ = std::move(handler);
    return *this;
  }

  // The status of a failed lookup (kOleUnknownName unless set).
  RecordingDispatch& failLookupWith(engine::OleStatus status) {
    lookupFailure_ = status;
    return *this;
  }

  engine::OleStatus lookup(std::string_view name, engine::DispId& id) override {
    for (std::size_t i = 0; i < members_.size(); ++i)
      if (cp1251::sameText(name, members_[i].name)) {
        id = static_cast<engine::DispId>(i);
        called_ = std::string(name);
        return engine::kOleOk;
      }
    if (fallback_) {
      id = kFallbackId;
      called_ = std::string(name);
      return engine::kOleOk;
    }
    log_->push_back("?" + prefix_ + std::string(name));
    return lookupFailure_;
  }

  engine::OleStatus invoke(engine::DispId id, engine::DispatchFlags flags,
                           std::span<engine::Variant> args, engine::ByRefMask byRef,
                           engine::Variant* result) override {
    static const Member kNone;
    const Member& m = id == kFallbackId ? kNone : members_[static_cast<std::size_t>(id)];
    std::string line =
        prefix_ + (called_.empty() ? m.name : called_) + " " + std::to_string(flags) + " (";
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) line += ",";
      line += std::to_string(args[i].type());
      if (byRef >> i & 1) line += "&";
    }
    line += ")";
    called_.clear();
    log_->push_back(std::move(line));
    return id == kFallbackId ? fallback_(args, result) : m.handler(args, result);
  }

  CallLog& log() { return *log_; }

 private:
  struct Member {
    std::string name;
    Handler handler;
  };
  std::shared_ptr<CallLog> log_;
  std::string prefix_;  // "label." or empty
  static constexpr engine::DispId kFallbackId = -1;
  std::vector<Member> members_;
  Handler fallback_;
  engine::OleStatus lookupFailure_ = engine::kOleUnknownName;
  std::string called_;  // the name as the caller spelt it, logged by the invoke that follows
};

// The message of what the call raises through the channel or a bridge, "<no error>" when
// nothing is raised.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace kv::testing
