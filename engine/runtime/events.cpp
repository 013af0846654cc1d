/*
 * Keeps the script's event adapters in one owning list and runs a bound procedure when the host
 * fires an event. Each DoEvent opens a RunScope, packs its arguments as ArgRecs, and CallHandler
 * writes them into the handler's parameters and evaluates it; by-reference arguments are then read
 * back from those parameters. RemoveInstanceEvents erases idle adapters of a dying object but only
 * unhooks running ones, marking them removed so that the outermost RunScope's destructor releases
 * them from the list.
 */
#include "engine/runtime/events.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/runtime/engine_globals.h"
#include "engine/runtime/items.h"
#include "engine/runtime/values/errors.h"

namespace kv::engine {

// ---- the list

TfsCustomEvent* TfsEventList::Add(std::unique_ptr<TfsCustomEvent> event) {
  items_.push_back(std::move(event));
  return items_.back().get();
}

void TfsEventList::Clear() {
  for (auto& item : items_) item.reset();
  items_.clear();
}

void TfsEventList::RemoveInstanceEvents(const HandleObject* instance) {
  if (!instance) return;
  // Walks from the back so that erasing slot i leaves the indices still to visit valid.
  for (std::size_t i = items_.size(); i-- > 0;) {
    TfsCustomEvent& event = *items_[i];
    if (event.Instance != instance) continue;
    // A running adapter must outlive its DoEvent, so it is left in the list, emptied and marked;
    // RunScope frees it when the run returns.
    if (event.IsRunning()) {
      event.removed_ = true;
      event.Instance = nullptr;
      event.Handler = nullptr;
      continue;
    }
    items_.erase(items_.begin() + static_cast<long>(i));
  }
}

void TfsEventList::DropHandler(const TfsProcVariable* handler) {
  // Only the pointer is cleared; the adapter stays listed until its instance goes.
  for (auto& item : items_)
    if (item->Handler == handler) item->Handler = nullptr;
}

void TfsEventList::Release(const TfsCustomEvent* event) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [event](const auto& item) { return item.get() == event; });
  if (it != items_.end()) items_.erase(it);
}

void DropObjectEvents(HandleObject* object) {
  if (TfsEventList* events = ExistingEventList()) events->RemoveInstanceEvents(object);
}

// ---- running a handler

TfsCustomEvent::RunScope::~RunScope() {
  // Nested runs count up, so only the outermost exit of a removed adapter releases it: with
  // running_ at 2 the first exit leaves it at 1 and returns. With no list after shutdown, nothing
  // is released.
  if (--event_.running_ > 0 || !event_.removed_) return;
  if (TfsEventList* events = ExistingEventList()) events->Release(&event_);
}

bool TfsCustomEvent::CallHandler(std::span<const ArgRec> args) {
  TfsProcVariable* handler = Handler;
  // A handler already executing is not entered again; returning false tells the adapter to copy
  // nothing back.
  if (!handler || handler->IsExecuting) return false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const int index = static_cast<int>(i);
    // For example, a mouse event's five arguments given to a three-parameter handler raise "List
    // index out of bounds (3)" at index 3, after parameters 0 to 2 were already written.
    if (index >= handler->Count()) raise(msg::kListIndex, std::to_string(index));
    handler->Param(index)->SetValue(ArgRecToVariant(args[i]));
  }
  (void)handler->GetValue();
  return true;
}

Variant TfsCustomEvent::ParamValue(int i) const {
  // A dropped handler or a missing parameter reads as 0 instead of raising.
  if (!Handler || i >= Handler->Count()) return Variant(0);
  return Handler->Param(i)->GetValue();
}

ArgRec TfsCustomEvent::IntArg(std::int32_t v) {
  ArgRec r;
  r.kind = ArgKind::Integer;
  r.vInteger = v;
  return r;
}
ArgRec TfsCustomEvent::BoolArg(bool v) {
  ArgRec r;
  r.kind = ArgKind::Boolean;
  r.vBoolean = v;
  return r;
}
ArgRec TfsCustomEvent::CharArg(char v) {
  ArgRec r;
  r.kind = ArgKind::Char;
  r.vChar = v;
  return r;
}
ArgRec TfsCustomEvent::ObjectArg(HandleObject* sender) {
  ArgRec r;
  r.kind = ArgKind::Object;
  // The sender travels as the integer that ValueOfObject gives for it.
  r.vInteger = ValueOfObject(sender).toInt();
  return r;
}

// ---- the adapters

void TfsNotifyEvent::DoEvent(HandleObject* Sender) {
  RunScope scope(*this);
  const std::array args{ObjectArg(Sender)};
  CallHandler(args);
}

void TfsMouseEvent::DoEvent(HandleObject* Sender, std::int32_t Button, std::uint8_t Shift,
                            std::int32_t X, std::int32_t Y) {
  RunScope scope(*this);
  const std::array args{ObjectArg(Sender), IntArg(Button), IntArg(Shift), IntArg(X), IntArg(Y)};
  CallHandler(args);
}

void TfsMouseMoveEvent::DoEvent(HandleObject* Sender, std::uint8_t Shift, std::int32_t X,
                                std::int32_t Y) {
  RunScope scope(*this);
  const std::array args{ObjectArg(Sender), IntArg(Shift), IntArg(X), IntArg(Y)};
  CallHandler(args);
}

void TfsKeyEvent::DoEvent(HandleObject* Sender, std::uint16_t& Key, std::uint8_t Shift) {
  RunScope scope(*this);
  const std::array args{ObjectArg(Sender), IntArg(Key), IntArg(Shift)};
  // Handler is checked again because the run may have freed the instance, which clears Handler;
  // then nothing is copied back.
  if (!CallHandler(args) || !Handler) return;
  // Only the low 16 bits of the script's value are kept.
  Key = static_cast<std::uint16_t>(ParamValue(1).toInt());
}

void TfsKeyPressEvent::DoEvent(HandleObject* Sender, char& Key) {
  RunScope scope(*this);
  const std::array args{ObjectArg(Sender), CharArg(Key)};
  if (!CallHandler(args) || !Handler) return;
  const std::string text = ParamValue(1).toString();
  Key = text.empty() ? '\0' : text[0];
}

void TfsCloseEvent::DoEvent(HandleObject* Sender, std::int32_t& Action) {
  RunScope scope(*this);
  const std::array args{ObjectArg(Sender), IntArg(Action)};
  if (!CallHandler(args) || !Handler) return;
  Action = ParamValue(1).toInt();
}

void TfsCloseQueryEvent::DoEvent(HandleObject* Sender, bool& CanClose) {
  RunScope scope(*this);
  const std::array args{ObjectArg(Sender), BoolArg(CanClose)};
  if (!CallHandler(args) || !Handler) return;
  CanClose = ParamValue(1).toBool();
}

void TfsCanResizeEvent::DoEvent(HandleObject* Sender, std::int32_t& NewWidth,
                                std::int32_t& NewHeight, bool& Resize) {
  RunScope scope(*this);
  const std::array args{ObjectArg(Sender), IntArg(NewWidth), IntArg(NewHeight), BoolArg(Resize)};
  if (!CallHandler(args) || !Handler) return;
  NewWidth = ParamValue(1).toInt();
  NewHeight = ParamValue(2).toInt();
  Resize = ParamValue(3).toBool();
}

}  // namespace kv::engine
