// Event adapters and the global list that owns them.
//
// Assigning a script procedure to an event of a host object creates an adapter: the host
// calls its DoEvent with the event's own arguments (by reference where the host reads a
// result back), and the adapter writes them into the procedure's parameters, runs it and
// copies the by-reference results back.
//
//   // host side: the object keeps the adapter in a typed slot, set through PublishedEvent
//   if (onKey) onKey->DoEvent(this, key, shift);   // key may change
//
// A handler already running (an event raised from inside its own handler), or one whose
// declaring scope was freed, runs nothing and copies nothing back. An adapter goes with its
// object, by any path; one removed while its DoEvent runs is freed when the run returns.
// Exceptions of the procedure reach the host caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/runtime/types.h"
#include "platform/handle_table.h"

namespace kv::engine {

class TfsProcVariable;

class TfsCustomEvent {
 public:
  TfsCustomEvent(HandleObject* instance, TfsProcVariable* handler)
      : Handler(handler), Instance(instance) {}
  virtual ~TfsCustomEvent() = default;
  TfsCustomEvent(const TfsCustomEvent&) = delete;
  TfsCustomEvent& operator=(const TfsCustomEvent&) = delete;

  // The script procedure to run; nullptr once the scope that declared it has been cleared or
  // freed, or the instance has gone (a dropped handler runs nothing and copies nothing back).
  TfsProcVariable* Handler;
  HandleObject* Instance;  // the host object whose event is bound, not owned

  bool IsRunning() const { return running_ > 0; }

 protected:
  // Keeps the adapter alive for one DoEvent: an adapter removed meanwhile is freed when the
  // outermost run leaves.
  class RunScope {
   public:
    explicit RunScope(TfsCustomEvent& event) : event_(event) { ++event_.running_; }
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    TfsCustomEvent& event_;
  };

  // Writes each argument, converted by ArgRecToVariant, into the handler's parameter of the
  // same index and runs the handler. False when nothing ran (no handler, or it is already
  // running). A handler with fewer parameters raises "List index out of bounds (%d)".
  bool CallHandler(std::span<const ArgRec> args);
  // The handler's parameter i after the run.
  Variant ParamValue(int i) const;

  static ArgRec IntArg(std::int32_t v);
  static ArgRec BoolArg(bool v);
  static ArgRec CharArg(char v);
  static ArgRec ObjectArg(HandleObject* sender);

 private:
  friend class TfsEventList;
  int running_ = 0;
  bool removed_ = false;
};

// The host event signatures. Button: mbLeft 0, mbRight 1, mbMiddle 2. Shift: the bit mask of
// ssShift 1, ssAlt 2, ssCtrl 4, ssLeft 8, ssRight 16, ssMiddle 32, ssDouble 64. Action:
// caNone 0, caHide 1, caFree 2, caMinimize 3.
class TfsNotifyEvent : public TfsCustomEvent {
 public:
  using TfsCustomEvent::TfsCustomEvent;
  void DoEvent(HandleObject* Sender);
};

class TfsMouseEvent : public TfsCustomEvent {
 public:
  using TfsCustomEvent::TfsCustomEvent;
  void DoEvent(HandleObject* Sender, std::int32_t Button, std::uint8_t Shift, std::int32_t X,
               std::int32_t Y);
};

class TfsMouseMoveEvent : public TfsCustomEvent {
 public:
  using TfsCustomEvent::TfsCustomEvent;
  void DoEvent(HandleObject* Sender, std::uint8_t Shift, std::int32_t X, std::int32_t Y);
};

class TfsKeyEvent : public TfsCustomEvent {
 public:
  using TfsCustomEvent::TfsCustomEvent;
  void DoEvent(HandleObject* Sender, std::uint16_t& Key, std::uint8_t Shift);
};

class TfsKeyPressEvent : public TfsCustomEvent {
 public:
  using TfsCustomEvent::TfsCustomEvent;
  // An empty text written back gives character 0, which swallows the key.
  void DoEvent(HandleObject* Sender, char& Key);
};

class TfsCloseEvent : public TfsCustomEvent {
 public:
  using TfsCustomEvent::TfsCustomEvent;
  void DoEvent(HandleObject* Sender, std::int32_t& Action);
};

class TfsCloseQueryEvent : public TfsCustomEvent {
 public:
  using TfsCustomEvent::TfsCustomEvent;
  void DoEvent(HandleObject* Sender, bool& CanClose);
};

class TfsCanResizeEvent : public TfsCustomEvent {
 public:
  using TfsCustomEvent::TfsCustomEvent;
  void DoEvent(HandleObject* Sender, std::int32_t& NewWidth, std::int32_t& NewHeight, bool& Resize);
};

// Creates the adapter of one adapter class for (instance, handler): the stand-in for the
// adapter class reference that an event property carries.
using TfsEventAdapterClass =
    std::function<std::unique_ptr<TfsCustomEvent>(HandleObject* instance, TfsProcVariable*)>;

template <class T>
TfsEventAdapterClass AdapterClassOf() {
  return [](HandleObject* instance, TfsProcVariable* handler) -> std::unique_ptr<TfsCustomEvent> {
    return std::make_unique<T>(instance, handler);
  };
}

class TfsEventList {
 public:
  TfsEventList() = default;
  TfsEventList(const TfsEventList&) = delete;
  TfsEventList& operator=(const TfsEventList&) = delete;
  ~TfsEventList() { Clear(); }

  TfsCustomEvent* Add(std::unique_ptr<TfsCustomEvent> event);
  int Count() const { return static_cast<int>(items_.size()); }
  TfsCustomEvent* Item(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  void Clear();

  // Frees, last to first, every adapter bound to the object (a script freed it, or it died by
  // another path). One whose DoEvent runs is only unhooked, and freed when the run returns.
  void RemoveInstanceEvents(const HandleObject* instance);
  // Unhooks every adapter whose handler is the routine (its scope is being freed).
  void DropHandler(const TfsProcVariable* handler);

 private:
  friend class TfsCustomEvent::RunScope;
  void Release(const TfsCustomEvent* event);
  std::vector<std::unique_ptr<TfsCustomEvent>> items_;
};

// The one global list: created with GlobalScript at engine start, freed at engine shutdown;
// nullptr after shutdown.
TfsEventList* GlobalEventList();

// Drops the adapters of an object that dies (installed as the handle table's death hook
// while the engine runs).
void DropObjectEvents(HandleObject* object);

}  // namespace kv::engine
