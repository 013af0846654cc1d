// Host classes: what the engine knows of a class of the program that scripts may use.
//
// Objects of host classes cross the script boundary as integer ids of the process-wide handle
// table (platform/handle_table.h). A HostClass names the class, links it to its ancestor, can
// allocate a fresh object of it (the class item's value before a constructor member runs),
// tells whether an object is an instance of it, and lists the class's published properties
// and events: the run-time type information that the engine reads and writes by name.
//
// HostClass descriptors are built once by the binding that defines the class and live as long
// as the program (function-local statics); the engine only keeps pointers to them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/runtime/values/variant.h"
#include "platform/handle_table.h"

namespace kv::engine {

class TfsCustomEvent;

// The kind of a published property's type, as the platform's type information names it.
enum class PropKind : std::uint8_t {
  Integer,
  Char,
  WChar,
  Enumeration,  // a type name of "Boolean" makes it a Boolean property
  Float,
  String,  // short, long and wide strings
  Set,
  Class,
  Variant,
  Method,  // an event: never listed as a property
  Int64,   // any other ordinal kind
};

struct PublishedProperty {
  std::string name;
  PropKind kind = PropKind::Integer;
  // The enumeration's, set's or class's name; empty for the other kinds.
  std::string typeName;
  // Reads the property of an object of the class; ordinal kinds give integers.
  std::function<Variant(HandleObject&)> get;
  // Writes it; empty for a property without a writer.
  std::function<void(HandleObject&, const Variant&)> set;
};

// A published event property: installs an event adapter on an object, or clears the event
// when the adapter is nullptr. The adapter is owned by the global event list.
struct PublishedEvent {
  std::string name;
  std::function<void(HandleObject&, TfsCustomEvent*)> set;
};

class HostClass {
 public:
  using Allocate = std::function<std::unique_ptr<HandleObject>()>;
  using IsInstance = std::function<bool(const HandleObject&)>;

  HostClass(std::string name, const HostClass* parent, Allocate allocate, IsInstance isInstance)
      : name_(std::move(name)),
        parent_(parent),
        allocate_(std::move(allocate)),
        isInstance_(std::move(isInstance)) {}

  // A class of objects of type T (T derives from HandleObject). Default-constructible T gets an
  // allocator; an abstract one gets none.
  template <class T>
  static HostClass of(std::string name, const HostClass* parent) {
    Allocate allocate;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      allocate = [] { return std::unique_ptr<HandleObject>(std::make_unique<T>()); };
    return HostClass(std::move(name), parent, std::move(allocate),
                     [](const HandleObject& o) { return dynamic_cast<const T*>(&o) != nullptr; });
  }

  const std::string& name() const { return name_; }
  const HostClass* parent() const { return parent_; }

  // True when this class is `other` or descends from it.
  bool inheritsFrom(const HostClass& other) const;
  bool isInstance(const HandleObject& object) const { return isInstance_ && isInstance_(object); }
  // A new object of the class, its constructor member not run yet; nullptr when the class
  // cannot be allocated.
  std::unique_ptr<HandleObject> allocate() const { return allocate_ ? allocate_() : nullptr; }

  // Published members declared on this class itself, in declaration order.
  HostClass& publish(PublishedProperty property);
  HostClass& publishEvent(PublishedEvent event);

  // The class's whole property list as the type information gives it: the ancestors'
  // properties first, then this class's own.
  std::vector<const PublishedProperty*> allProperties() const;
  // Case-blind (ASCII) lookup through the class and its ancestors; nullptr when absent.
  const PublishedProperty* findProperty(std::string_view name) const;
  const PublishedEvent* findEvent(std::string_view name) const;

 private:
  std::string name_;
  const HostClass* parent_;
  Allocate allocate_;
  IsInstance isInstance_;
  std::vector<PublishedProperty> properties_;
  std::vector<PublishedEvent> events_;
};

}  // namespace kv::engine
