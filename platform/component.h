// Components: objects with a name, a tag, an owner and the components they own (the
// platform's TComponent). Destroying an owner destroys what it owns; a component that is
// destroyed leaves its owner's list. Ownership of the memory stays with the handle table
// where a script created the component; an owner frees such a component through the table,
// so that its id dies with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/persistent.h"

namespace kv {

class Component : public Persistent {
 public:
  Component() = default;
  ~Component() override;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // The component constructor: takes owner (nullptr for none). Subclasses construct
  // themselves here; they call this one first.
  virtual void construct(Component* owner);

  Component* owner() const { return owner_; }
  const std::vector<Component*>& components() const { return components_; }
  void insertComponent(Component& child);
  void removeComponent(Component& child);

  std::string name;
  std::int32_t tag = 0;

 private:
  Component* owner_ = nullptr;
  std::vector<Component*> components_;
};

}  // namespace kv
