// The process-wide table of objects that cross the script boundary as integers.
// A pointer does not fit in a script's 32-bit integer, so objects are named by ids: 0 is nil,
// ids are never reused within a run, and every lookup checks that the id is live and that the
// object is of the asked type.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace kv {

// Base of every object that can be named by a handle. An object that dies while it still has
// an id (a borrowed object freed by its owner) takes the id with it, so that the table never
// hands out a dangling pointer.
class HandleObject {
 public:
  HandleObject() = default;
  HandleObject(const HandleObject&) {}
  HandleObject& operator=(const HandleObject&) { return *this; }
  // Inline: most objects never get an id, and the engine frees many of them.
  virtual ~HandleObject() {
    if (named_) forgetNamed();
  }
  // True while the object has an id.
  bool HasHandleId() const noexcept { return named_; }

 private:
  friend class HandleTable;
  void forgetNamed();
  // Set while the object has an id: an object that never got one dies without a table lookup.
  bool named_ = false;
};

class HandleTable {
 public:
  using Id = std::int32_t;

  static HandleTable& instance();

  // Takes ownership; the object lives until release().
  Id add(std::unique_ptr<HandleObject> object);
  // Names an object owned elsewhere (a form, a dialog); release() only forgets it.
  Id addBorrowed(HandleObject* object);

  // The live object of that id and type, or nullptr (nil, unknown, released, other type).
  template <class T>
  T* get(Id id) const {
    return dynamic_cast<T*>(find(id));
  }
  HandleObject* find(Id id) const;

  // The id of a live object, 0 when it has none.
  Id idOf(const HandleObject* object) const;

  // Forgets the id and destroys the object when the table owns it. False for an unknown id.
  bool release(Id id);

  // True when the table owns the object (it came through add()).
  bool owns(const HandleObject* object) const;
  // Hands the ownership of an owned object over to the caller; the id stays and now names a
  // borrowed object. nullptr when the table does not own it.
  std::unique_ptr<HandleObject> takeOwnership(const HandleObject* object);

  // Called with every named object as it dies, before its id goes (the engine drops the
  // event adapters bound to it). One hook per process; nullptr removes it.
  using DeathHook = void (*)(HandleObject* object);
  void setDeathHook(DeathHook hook) { deathHook_ = hook; }

  std::size_t size() const { return entries_.size(); }
  // The last id given out (ids are never given twice): an unchanged value means that no object
  // was named in between.
  Id lastIssued() const { return last_; }

 private:
  friend class HandleObject;
  // Called by a dying object: drops its entry without destroying it again.
  void forget(const HandleObject* object);

  struct Entry {
    HandleObject* object = nullptr;
    std::unique_ptr<HandleObject> owned;
  };
  Id nextId();

  std::unordered_map<Id, Entry> entries_;
  std::unordered_map<const HandleObject*, Id> ids_;
  Id last_ = 0;
  DeathHook deathHook_ = nullptr;
};

}  // namespace kv
