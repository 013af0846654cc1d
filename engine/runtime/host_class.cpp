/*
 * Answers descent checks and finds or gathers published members by walking the parent_ pointers up
 * the ancestor chain. publish and publishEvent return the class, so a binding can chain its
 * declarations.
 */
#include "engine/runtime/host_class.h"

#include <algorithm>

#include "platform/cp1251.h"

namespace kv::engine {

bool HostClass::inheritsFrom(const HostClass& other) const {
  for (const HostClass* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

HostClass& HostClass::publish(PublishedProperty property) {
  properties_.push_back(std::move(property));
  return *this;
}

HostClass& HostClass::publishEvent(PublishedEvent event) {
  events_.push_back(std::move(event));
  return *this;
}

std::vector<const PublishedProperty*> HostClass::allProperties() const {
  std::vector<const HostClass*> chain;
  for (const HostClass* c = this; c; c = c->parent_) chain.push_back(c);
  std::vector<const PublishedProperty*> out;
  // The chain is collected from this class upward and then read backwards, so the root ancestor's
  // properties come first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const PublishedProperty& p : (*it)->properties_) out.push_back(&p);
  return out;
}

const PublishedProperty* HostClass::findProperty(std::string_view name) const {
  // The nearest class is searched first, so a name declared again on a descendant hides the
  // ancestor's property of that name.
  for (const HostClass* c = this; c; c = c->parent_)
    for (const PublishedProperty& p : c->properties_)
      if (cp1251::sameTextAscii(p.name, name)) return &p;
  return nullptr;
}

const PublishedEvent* HostClass::findEvent(std::string_view name) const {
  for (const HostClass* c = this; c; c = c->parent_)
    for (const PublishedEvent& e : c->events_)
      if (cp1251::sameTextAscii(e.name, name)) return &e;
  return nullptr;
}

}  // namespace kv::engine
