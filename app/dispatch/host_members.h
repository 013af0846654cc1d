// The members of the host classes the dispatcher publishes, bound in one idiom: the instance is
// taken through engine::binding::self<T> (nil: "Object reference is nil", an object of another
// class: "Invalid class typecast"), and a property that only reads and writes a member is bound
// from member pointers, its values converted by the binder's rules for the member's own types:
//
//   cls.publish(publishedProperty<&Form::modalResult, &Form::setModalResult>(
//       "ModalResult", PropKind::Integer));             // a published (RTTI) property
//   classProperty<&Table::TableName, &Table::TableName>(c, "TableName", "String");
//   classProperty<&DataSet::recNo>(c, "RecNo", "Integer");  // read-only
//
// Get is a getter (R (T::*)() const) or a data member; Set a setter (void (T::*)(A)) or a data
// member; members that do more than that keep a lambda over self<T>.
#pragma once

#include <type_traits>

#include "engine/runtime/host_class.h"
#include "engine/runtime/items.h"
#include "engine/runtime/values/binding.h"

namespace kv::app::members {

using engine::binding::self;

namespace detail {

// The class of a member pointer, and the type a setter or a data member takes.
template <class M>
struct MemberOf;
template <class T, class V>
struct MemberOf<V T::*> {
  using Class = T;
  using Value = V;
};
template <class T, class R>
struct MemberOf<R (T::*)() const> {
  using Class = T;
};
template <class T, class A>
struct MemberOf<void (T::*)(A)> {
  using Class = T;
  using Value = std::remove_cvref_t<A>;
};

template <auto Get>
engine::Variant read(HandleObject* instance) {
  using M = MemberOf<decltype(Get)>;
  auto& object = self<typename M::Class>(instance);
  if constexpr (std::is_member_function_pointer_v<decltype(Get)>)
    return engine::binding::toScript((object.*Get)());
  else
    return engine::binding::toScript(object.*Get);
}

template <auto Set>
void write(HandleObject* instance, const engine::Variant& v) {
  using M = MemberOf<decltype(Set)>;
  auto& object = self<typename M::Class>(instance);
  auto value = engine::binding::From<typename M::Value>::get(v);
  if constexpr (std::is_member_function_pointer_v<decltype(Set)>)
    (object.*Set)(value);
  else
    object.*Set = value;
}

// Whether a setter was given. Decided by its type, not by comparing the member pointer: GCC
// does not take that comparison as a constant under the sanitizers.
template <auto Set>
inline constexpr bool kHasSetter = !std::is_null_pointer_v<decltype(Set)>;

}  // namespace detail

// A published property read by Get and, unless Set is nullptr, written by Set.
template <auto Get, auto Set = nullptr>
engine::PublishedProperty publishedProperty(const char* name, engine::PropKind kind,
                                            const char* typeName = "") {
  engine::PublishedProperty p{
      name, kind, typeName, [](HandleObject& o) { return detail::read<Get>(&o); }, {}};
  if constexpr (detail::kHasSetter<Set>)
    p.set = [](HandleObject& o, const engine::Variant& v) { detail::write<Set>(&o, v); };
  return p;
}

// A property of a class item read by Get and, unless Set is nullptr, written by Set.
template <auto Get, auto Set = nullptr>
void classProperty(engine::TfsClassVariable& cls, const char* name, const char* typeName) {
  engine::TfsPropertySetEvent set;
  if constexpr (detail::kHasSetter<Set>)
    set = [](HandleObject* i, const engine::HostClass*, std::string_view,
             const engine::Variant& v) { detail::write<Set>(i, v); };
  cls.AddProperty(
      name, typeName,
      [](HandleObject* i, const engine::HostClass*, std::string_view) {
        return detail::read<Get>(i);
      },
      std::move(set));
}

}  // namespace kv::app::members
