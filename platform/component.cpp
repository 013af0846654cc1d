#include "platform/component.h"

#include <algorithm>

namespace kv {

Component::~Component() {
  if (owner_) owner_->removeComponent(*this);
  // Last to first, as the platform destroys owned components.
  while (!components_.empty()) {
    Component* child = components_.back();
    components_.pop_back();
    child->owner_ = nullptr;
    HandleTable& table = HandleTable::instance();
    if (table.owns(child)) table.release(table.idOf(child));
  }
}

void Component::construct(Component* owner) {
  if (owner) owner->insertComponent(*this);
}

void Component::insertComponent(Component& child) {
  if (child.owner_ == this) return;
  // No component owns itself or one of its owners.
  for (const Component* c = this; c; c = c->owner_)
    if (c == &child) return;
  if (child.owner_) child.owner_->removeComponent(child);
  components_.push_back(&child);
  child.owner_ = this;
}

void Component::removeComponent(Component& child) {
  auto it = std::find(components_.begin(), components_.end(), &child);
  if (it == components_.end()) return;
  components_.erase(it);
  child.owner_ = nullptr;
}

}  // namespace kv
