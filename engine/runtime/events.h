// Event adapters and the global list that owns them.
//
// Assigning a script procedure to an event of a host object creates an adapter: the host
// calls it with the event's own arguments, and the adapter runs the procedure. This header
// holds the base of every adapter and the global list; the adapter classes for the host
// event signatures derive from TfsCustomEvent.
#pragma once

#include <functional>
#include <memory>
#include <vector>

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
  // freed (a dropped handler runs nothing and copies nothing back).
  TfsProcVariable* Handler;
  HandleObject* Instance;  // the host object whose event is bound, not owned
};

// Creates the adapter of one adapter class for (instance, handler): the stand-in for the
// adapter class reference that an event property carries.
using TfsEventAdapterClass =
    std::function<std::unique_ptr<TfsCustomEvent>(HandleObject* instance, TfsProcVariable*)>;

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

  // Frees, last to first, every adapter bound to the object (a script freed it).
  void RemoveInstanceEvents(const HandleObject* instance);
  // Unhooks every adapter whose handler is the routine (its scope is being freed).
  void DropHandler(const TfsProcVariable* handler);

 private:
  std::vector<std::unique_ptr<TfsCustomEvent>> items_;
};

// The one global list: created with GlobalScript at engine start, freed at engine shutdown;
// nullptr after shutdown.
TfsEventList* GlobalEventList();

}  // namespace kv::engine
