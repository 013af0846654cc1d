/*
 * Publishes the sheets library's tree, its node collection and its nodes as the script classes
 * TTreeView, TTreeNodes and TTreeNode. Each class descriptor is built once, in a function-local
 * static, with its published properties. registerTreeViewClasses hands the three descriptors to
 * the parent script for deferred creation, and gives TTreeNodes its Add, AddChild and Clear
 * methods and its default Item property. Every property and method reaches the native object
 * through self, which raises a nil-object error for nil and an invalid-cast error for an object of
 * another class. Node arguments go through nodeArg instead, where nil stays nullptr.
 */
#include "app/dispatch/tree_view_class.h"

#include "engine/runtime/host_class.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "engine/stdlib/classes.h"
#include "library/sheets/tree_view.h"

namespace kv::app {
namespace {

using engine::HostClass;
using engine::PropKind;
using engine::Variant;
using lib::TreeNode;
using lib::TreeNodes;
using lib::TreeView;

template <class T>
T& self(HandleObject* o) {
  if (!o) engine::raise(engine::msg::kNilObject);
  T* t = dynamic_cast<T*>(o);
  if (!t) engine::raise(engine::msg::kInvalidCast);
  return *t;
}

const HostClass& tTreeNode() {
  static const HostClass c = [] {
    HostClass cls = HostClass::of<TreeNode>("TTreeNode", &engine::PersistentClass());
    // Text can be read and written; the setter converts any script value to text.
    cls.publish(
        {"Text", PropKind::String, "",
         [](HandleObject& o) { return Variant(self<TreeNode>(&o).text()); },
         [](HandleObject& o, const Variant& v) { self<TreeNode>(&o).setText(v.toString()); }});
    // Level is published without a setter.
    cls.publish({"Level",
                 PropKind::Integer,
                 "",
                 [](HandleObject& o) { return Variant(self<TreeNode>(&o).level()); },
                 {}});
    return cls;
  }();
  return c;
}

const HostClass& tTreeNodes() {
  static const HostClass c = [] {
    // Unlike the other two, TTreeNodes is built directly, with a test that accepts any object that
    // is a TreeNodes.
    HostClass cls("TTreeNodes", &engine::PersistentClass(), {}, [](const HandleObject& o) {
      return dynamic_cast<const TreeNodes*>(&o) != nullptr;
    });
    cls.publish({"Count",
                 PropKind::Integer,
                 "",
                 [](HandleObject& o) { return Variant(self<TreeNodes>(&o).count()); },
                 {}});
    return cls;
  }();
  return c;
}

const HostClass& tTreeView() {
  static const HostClass c = [] {
    HostClass cls = HostClass::of<TreeView>("TTreeView", &engine::ComponentClass());
    // Items gives the view's own node collection as a script object, with no setter.
    cls.publish({"Items",
                 PropKind::Class,
                 "TTreeNodes",
                 [](HandleObject& o) { return engine::ValueOfObject(&self<TreeView>(&o).items()); },
                 {}});
    return cls;
  }();
  return c;
}

// A node argument: nil or a node (of any tree; the tree takes only its own).
TreeNode* nodeArg(const Variant& v) {
  HandleObject* o = engine::ObjectOfValue(v);
  if (!o) return nullptr;
  auto* n = dynamic_cast<TreeNode*>(o);
  if (!n) engine::raise(engine::msg::kInvalidCast);
  return n;
}

using Event = engine::TfsMethodCallEvent;

// One event serves both Add and AddChild, the member chosen at compile time. Element 0 is the
// sibling or parent node, element 1 the text, which is held in a local string so the view passed
// on stays valid during the call.
template <TreeNode* (TreeNodes::*Add)(TreeNode*, std::string_view)>
Event adding() {
  return [](HandleObject* i, const HostClass*, std::string_view, Variant& params) -> Variant {
    TreeNodes& nodes = self<TreeNodes>(i);
    const std::string text = params.getElement(1).toString();
    return engine::ValueOfObject((nodes.*Add)(nodeArg(params.getElement(0)), text));
  };
}

}  // namespace

void registerTreeViewClasses(engine::TfsScript& parent) {
  // Each class item is made, with its members, when a script first uses it.
  parent.AddClassLater(tTreeNode(), "TPersistent");
  // The third argument adds members when the class item is made; only TTreeNodes gets members
  // here.
  parent.AddClassLater(
      tTreeNodes(), "TPersistent", [](engine::TfsClassVariable& item, std::size_t) {
        engine::TfsClassVariable* c = &item;
        c->AddMethod("function Add(Sibling: TTreeNode; S: string): TTreeNode",
                     adding<&TreeNodes::add>());
        c->AddMethod("function AddChild(Parent: TTreeNode; S: string): TTreeNode",
                     adding<&TreeNodes::addChild>());
        c->AddMethod("procedure Clear",
                     [](HandleObject* i, const HostClass*, std::string_view, Variant&) -> Variant {
                       self<TreeNodes>(i).clear();
                       return Variant(0);
                     });
        c->AddDefaultProperty(
            "Item", "Integer", "TTreeNode",
            [](HandleObject* i, const HostClass*, std::string_view, Variant& params) -> Variant {
              // The index goes through toInt. When node gives no node for it, the call raises a
              // list-index error carrying the index: Items[5] raises with "5".
              const int index = params.getElement(0).toInt();
              TreeNode* n = self<TreeNodes>(i).node(index);
              if (!n) engine::raise(engine::msg::kListIndex, std::to_string(index));
              return engine::ValueOfObject(n);
            },
            true);
      });
  // The view descends from TComponent, while nodes and the collection descend from TPersistent.
  parent.AddClassLater(tTreeView(), "TComponent");
}

}  // namespace kv::app
