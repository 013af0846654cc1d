// The member tables of the in-process servers: each class of object lists its members once,
// by name, with a read handler (called for the method and property-read flags alike, as a
// COM server answers 1, 2 and 3) and an optional write handler (flag 4). Handlers report
// failures by throwing ServerFault with the status the caller should see.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/variant.h"
#include "library/base/message_pump.h"
#include "platform/cp1251.h"
#include "platform/sheets/files.h"

namespace kv::lib::servers {

using engine::Variant;

// The status of every lookup and call of an object that is no longer served (a sheet whose
// workbook was closed, anything below an application that quit): the one the bus proxy gives
// for an object whose server has gone, so callers that find their objects again after a pump
// see the same whatever serves them.
inline constexpr engine::OleStatus kOleObjectGone = 0x800706BE;

// A failure of a member: the status the script sees ("OLE error %08X: member"); why is for
// the server's own log and tests, never for the script's message. cause (CP1251) is what the
// script's message carries after the member, for failures the user can act on: a file that is
// no workbook, a damaged part, a converter that failed.
struct ServerFault {
  engine::OleStatus status = engine::kOleException;
  std::string why;
  std::string cause;
};
[[noreturn]] inline void fault(std::string why, engine::OleStatus status = engine::kOleException) {
  throw ServerFault{status, std::move(why), {}};
}
[[noreturn]] inline void faultWithCause(std::string cause) {
  throw ServerFault{engine::kOleException, cause, cause};
}
// A workbook file that could not be read or written: the store's message (which names the
// file and what is wrong with it) is the cause.
[[noreturn]] inline void fileFault(const sheets::Status& status) {
  faultWithCause(cp1251::fromUtf8(status.message()));
}
// The application's events run while LibreOffice's converter works on an ".xls", so that its
// windows stay alive; a stop the user asks for ends the conversion.
inline bool pumpWhileConverting() {
  lib::pumpMessages();
  return !lib::stopRequested();
}

// The arguments of a call in source order, with the checks every member shares.
class Args {
 public:
  Args(std::span<Variant> args, engine::ByRefMask byRef) : args_(args), byRef_(byRef) {}
  std::size_t size() const { return args_.size(); }
  // Argument i, or Empty when not given (a left-out optional argument).
  const Variant& at(std::size_t i) const {
    static const Variant kNone;
    return i < args_.size() ? args_[i] : kNone;
  }
  bool given(std::size_t i) const {
    // The platform passes a left-out optional argument as the error value "not found".
    return i < args_.size() && !args_[i].isEmpty() &&
           !(args_[i].type() == engine::varError &&
             static_cast<std::uint32_t>(args_[i].rawInt()) == 0x80020004u);
  }
  void atMost(std::size_t n) const {
    if (args_.size() > n) fault("too many arguments", engine::kOleBadParamCount);
  }
  void exactly(std::size_t n) const {
    if (args_.size() != n) fault("wrong number of arguments", engine::kOleBadParamCount);
  }
  int integer(std::size_t i) const;
  double number(std::size_t i) const;
  bool boolean(std::size_t i) const;
  std::string text(std::size_t i) const;  // CP1251
  // Writes back an argument passed by reference (nothing when it was passed by value).
  void setByRef(std::size_t i, std::int32_t v) const {
    if (i < args_.size() && (byRef_ >> i) & 1u) args_[i] = Variant(v);
  }

 private:
  std::span<Variant> args_;
  engine::ByRefMask byRef_;
};

template <class T>
struct Member {
  std::string_view name;
  // Reads or calls; result is nullptr when the caller wants none.
  void (*read)(T& self, const Args& args, Variant* result);
  // Writes: args without the value, then the value.
  void (*write)(T& self, const Args& args, const Variant& value) = nullptr;
};

// An object that can outlive what it stands for says so with gone().
template <class T>
concept MayGo = requires(const T& t) {
  { t.gone() } -> std::convertible_to<bool>;
};

// A dispatch object whose members come from T::members() (a span of Member<T>). When T has
// gone(), a gone object answers kOleObjectGone to every lookup and call.
template <class T>
class TableObject : public engine::Dispatch {
 public:
  engine::OleStatus lookup(std::string_view name, engine::DispId& id) override {
    if (isGone()) return kOleObjectGone;
    const auto table = T::members();
    for (std::size_t i = 0; i < table.size(); ++i)
      if (cp1251::sameTextAscii(table[i].name, name)) {
        id = static_cast<engine::DispId>(i);
        return engine::kOleOk;
      }
    return engine::kOleUnknownName;
  }
  engine::OleStatus invoke(engine::DispId id, engine::DispatchFlags flags, std::span<Variant> args,
                           engine::ByRefMask byRef, Variant* result) override {
    if (isGone()) {
      if (result) *result = Variant();
      return kOleObjectGone;
    }
    const auto table = T::members();
    if (id < 0 || static_cast<std::size_t>(id) >= table.size()) return engine::kOleMemberNotFound;
    const Member<T>& m = table[static_cast<std::size_t>(id)];
    T& self = static_cast<T&>(*this);
    const engine::DispatchPtr keep(this);  // a member may drop the last outside reference
    cause_.clear();
    try {
      if (flags & engine::kDispatchPropertyPut) {
        if (!m.write || args.empty()) return engine::kOleMemberNotFound;
        m.write(self, Args(args.first(args.size() - 1), byRef), args.back());
      } else {
        if (!m.read) return engine::kOleMemberNotFound;
        m.read(self, Args(args, byRef), result);
      }
    } catch (const ServerFault& f) {
      if (result) *result = Variant();
      cause_ = f.cause;
      return f.status;
    } catch (const engine::ScriptError&) {
      // A conversion of an argument the member could not take.
      if (result) *result = Variant();
      return engine::kOleTypeMismatch;
    }
    return engine::kOleOk;
  }
  std::string errorCause() const override { return cause_; }

 private:
  bool isGone() const {
    if constexpr (MayGo<T>)
      return static_cast<const T&>(*this).gone();
    else
      return false;
  }
  std::string cause_;  // of the last failed invoke
};

// Sets the result when one is wanted.
void answer(Variant* result, Variant&& v);
inline void answer(Variant* result, const Variant& v) {
  answer(result, Variant(v));
}
// Plain results, made out of line (a value built inline next to an unknown call trips the
// compiler's bounds analysis over the payload).
void answer(Variant* result, bool v);
void answer(Variant* result, std::int32_t v);
void answer(Variant* result, double v);

}  // namespace kv::lib::servers
