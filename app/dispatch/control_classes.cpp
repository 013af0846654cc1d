#include "app/dispatch/control_classes.h"

#include "app/dispatch/components.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/stdlib/classes.h"
#include "library/controls/controls.h"

namespace kv::app {
namespace {

using controls::Control;
using engine::HostClass;
using engine::PropKind;
using engine::PublishedProperty;
using engine::Variant;

template <class T>
T& self(HandleObject& o) {
  T* t = dynamic_cast<T*>(&o);
  if (!t) engine::raise(engine::msg::kInvalidCast);
  return *t;
}
template <class T>
T& self(HandleObject* o) {
  if (!o) engine::raise(engine::msg::kNilObject);
  return self<T>(*o);
}

bool isWinControl(const HandleObject& o) {
  const auto* c = dynamic_cast<const Control*>(&o);
  return c && c->kind() != controls::ControlKind::Control &&
         c->kind() != controls::ControlKind::Splitter;
}

// A property of type T read and written through two functions.
template <class T, class Get, class Set>
PublishedProperty property(const char* name, PropKind kind, const char* typeName, Get get,
                           Set set) {
  return {name, kind, typeName, [get](HandleObject& o) { return get(self<T>(o)); },
          [set](HandleObject& o, const Variant& v) { set(self<T>(o), v); }};
}

// One side of the bounds.
template <int controls::Bounds::*Side>
PublishedProperty side(const char* name) {
  return property<Control>(
      name, PropKind::Integer, "", [](Control& c) { return Variant(c.bounds().*Side); },
      [](Control& c, const Variant& v) {
        controls::Bounds b = c.bounds();
        b.*Side = v.toInt();
        c.setBounds(b);
      });
}

// The text a control shows: a control's caption, or the text of a main window's component.
Variant textOf(HandleObject& o) {
  if (auto* c = dynamic_cast<Control*>(&o)) return Variant(c->caption());
  return Variant(self<ScriptComponent>(o).text());
}
void setTextOf(HandleObject& o, const Variant& v) {
  if (auto* c = dynamic_cast<Control*>(&o))
    c->setCaption(v.toString());
  else
    self<ScriptComponent>(o).setText(v.toString());
}

const HostClass& tControl() {
  static const HostClass c = [] {
    HostClass cls("TControl", &engine::ComponentClass(), {}, [](const HandleObject& o) {
      if (dynamic_cast<const Control*>(&o)) return true;
      const auto* sc = dynamic_cast<const ScriptComponent*>(&o);
      return sc && sc->isControl();
    });
    cls.publish(side<&controls::Bounds::left>("Left"));
    cls.publish(side<&controls::Bounds::top>("Top"));
    cls.publish(side<&controls::Bounds::width>("Width"));
    cls.publish(side<&controls::Bounds::height>("Height"));
    cls.publish(property<Control>(
        "Visible", PropKind::Enumeration, "Boolean",
        [](Control& c) { return Variant(c.visible()); },
        [](Control& c, const Variant& v) { c.setVisible(v.toBool()); }));
    cls.publish(property<Control>(
        "Enabled", PropKind::Enumeration, "Boolean",
        [](Control& c) { return Variant(c.enabled()); },
        [](Control& c, const Variant& v) { c.setEnabled(v.toBool()); }));
    for (const char* name : {"Text", "Caption"})
      cls.publish({name, PropKind::String, "", textOf, setTextOf});
    return cls;
  }();
  return c;
}

const HostClass& tWinControl() {
  static const HostClass c("TWinControl", &tControl(), {}, isWinControl);
  return c;
}

const HostClass& tForm() {
  static const HostClass c = HostClass::of<controls::Form>("TForm", &tWinControl());
  return c;
}

const HostClass& tSplitter() {
  static const HostClass c = HostClass::of<controls::Splitter>("TSplitter", &tControl());
  return c;
}

const HostClass& tCustomRadioGroup() {
  static const HostClass c = [] {
    using controls::RadioGroup;
    HostClass cls("TCustomRadioGroup", &tWinControl(), {}, [](const HandleObject& o) {
      return dynamic_cast<const RadioGroup*>(&o) != nullptr;
    });
    // The list is named for as long as the group lives; edits through it are shown later.
    cls.publish({"Items", PropKind::Class, "TStrings",
                 [](HandleObject& o) {
                   auto& g = self<RadioGroup>(o);
                   g.itemsChanged();
                   return engine::ValueOfObject(&g.items());
                 },
                 [](HandleObject& o, const Variant& v) {
                   auto& g = self<RadioGroup>(o);
                   const auto* source = dynamic_cast<LineList*>(engine::ObjectOfValue(v));
                   if (!source) engine::raise(engine::msg::kInvalidCast);
                   if (source != &g.items()) g.items().assignFrom(*source);
                   g.itemsChanged();
                 }});
    cls.publish(property<RadioGroup>(
        "ItemIndex", PropKind::Integer, "", [](RadioGroup& g) { return Variant(g.itemIndex()); },
        [](RadioGroup& g, const Variant& v) { g.setItemIndex(v.toInt()); }));
    cls.publish(property<RadioGroup>(
        "Columns", PropKind::Integer, "", [](RadioGroup& g) { return Variant(g.columns()); },
        [](RadioGroup& g, const Variant& v) { g.setColumns(v.toInt()); }));
    return cls;
  }();
  return c;
}

const HostClass& tRadioGroup() {
  static const HostClass c =
      HostClass::of<controls::RadioGroup>("TRadioGroup", &tCustomRadioGroup());
  return c;
}

// An integer member of the grid model through its getter and setter.
template <class Get, class Set>
PublishedProperty gridInteger(const char* name, Get get, Set set) {
  return property<lib::StringGrid>(
      name, PropKind::Integer, "", [get](lib::StringGrid& g) { return Variant((g.*get)()); },
      [set](lib::StringGrid& g, const Variant& v) { (g.*set)(v.toInt()); });
}

const HostClass& tCustomGrid() {
  static const HostClass c = [] {
    using G = lib::StringGrid;
    HostClass cls("TCustomGrid", &tWinControl(), {},
                  [](const HandleObject& o) { return dynamic_cast<const G*>(&o) != nullptr; });
    cls.publish(gridInteger("ColCount", &G::colCount, &G::setColCount));
    cls.publish(gridInteger("RowCount", &G::rowCount, &G::setRowCount));
    cls.publish(gridInteger("FixedCols", &G::fixedCols, &G::setFixedCols));
    cls.publish(gridInteger("FixedRows", &G::fixedRows, &G::setFixedRows));
    cls.publish(gridInteger("DefaultColWidth", &G::defaultColWidth, &G::setDefaultColWidth));
    cls.publish(gridInteger("DefaultRowHeight", &G::defaultRowHeight, &G::setDefaultRowHeight));
    cls.publish(gridInteger("Row", &G::row, &G::setRow));
    cls.publish(gridInteger("Col", &G::col, &G::setCol));
    cls.publish(property<G>(
        "Options", PropKind::Set, "TGridOptions", [](G& g) { return Variant(g.options()); },
        [](G& g, const Variant& v) { g.setOptions(v.toInt()); }));
    // A grid without a control (made by the library) is still shown or hidden by its model.
    cls.publish(property<G>(
        "Visible", PropKind::Enumeration, "Boolean", [](G& g) { return Variant(g.visible()); },
        [](G& g, const Variant& v) { g.setVisible(v.toBool()); }));
    return cls;
  }();
  return c;
}

const HostClass& tStringGrid() {
  static const HostClass c = [] {
    HostClass cls(
        "TStringGrid", &tCustomGrid(),
        [] { return std::unique_ptr<HandleObject>(std::make_unique<controls::GridControl>()); },
        [](const HandleObject& o) { return dynamic_cast<const lib::StringGrid*>(&o) != nullptr; });
    return cls;
  }();
  return c;
}

using Event = engine::TfsMethodCallEvent;

// A method of T: the action gets the object and the parameter array.
template <class T, class Do>
Event method(Do action) {
  return [action](HandleObject* i, const HostClass*, std::string_view, Variant& params) -> Variant {
    return action(self<T>(i), params);
  };
}

// An indexed grid property: Cells[c, r], ColWidths[c], RowHeights[r]; NAME.GET or NAME.SET.
template <class Read, class Write>
Event indexed(Read read, Write write) {
  return [read, write](HandleObject* i, const HostClass*, std::string_view name,
                       Variant& params) -> Variant {
    auto& g = self<lib::StringGrid>(i);
    if (name.ends_with(".SET")) {
      write(g, params);
      return Variant(0);
    }
    return read(g, params);
  };
}

int intAt(const Variant& params, int i) {
  return params.getElement(i).toInt();
}

void addControlMembers(engine::TfsClassVariable& c) {
  c.AddProperty(
      "Parent", "TWinControl",
      [](HandleObject* i, const HostClass*, std::string_view) {
        return engine::ValueOfObject(dynamic_cast<HandleObject*>(self<Control>(i).parent()));
      },
      [](HandleObject* i, const HostClass*, std::string_view, const Variant& v) {
        auto* parent = dynamic_cast<controls::WinControl*>(engine::ObjectOfValue(v));
        if (!parent && engine::ObjectOfValue(v)) engine::raise(engine::msg::kInvalidCast);
        self<Control>(i).setParent(parent);
      });
}

void addFormMembers(engine::TfsClassVariable& c) {
  using controls::Form;
  c.AddMethod("procedure Show", method<Form>([](Form& f, Variant&) {
                f.show();
                return Variant(0);
              }));
  c.AddMethod("function ShowModal: Integer",
              method<Form>([](Form& f, Variant&) { return Variant(f.showModal()); }));
  c.AddMethod("procedure Close", method<Form>([](Form& f, Variant&) {
                f.close();
                return Variant(0);
              }));
}

void addGridMembers(engine::TfsClassVariable& c) {
  using G = lib::StringGrid;
  c.AddIndexProperty(
      "Cells", "Integer, Integer", "String",
      indexed([](G& g, Variant& p) { return Variant(g.cell(intAt(p, 0), intAt(p, 1))); },
              [](G& g, Variant& p) {
                g.setCell(intAt(p, 0), intAt(p, 1), p.getElement(2).toString());
              }));
  c.AddIndexProperty("ColWidths", "Integer", "Integer",
                     indexed([](G& g, Variant& p) { return Variant(g.colWidth(intAt(p, 0))); },
                             [](G& g, Variant& p) { g.setColWidth(intAt(p, 0), intAt(p, 1)); }));
  c.AddIndexProperty("RowHeights", "Integer", "Integer",
                     indexed([](G& g, Variant& p) { return Variant(g.rowHeight(intAt(p, 0))); },
                             [](G& g, Variant& p) { g.setRowHeight(intAt(p, 0), intAt(p, 1)); }));
}

}  // namespace

const HostClass& controlHostClass() {
  return tControl();
}

const HostClass& scriptControlClass(std::string_view className) {
  return className == "TRadioGroup" ? tRadioGroup() : tStringGrid();
}

void registerControlClasses(engine::TfsScript& parent) {
  if (auto* c = parent.AddClass(tControl(), "TComponent")) addControlMembers(*c);
  parent.AddClass(tWinControl(), "TControl");
  if (auto* c = parent.AddClass(tForm(), "TWinControl")) addFormMembers(*c);
  parent.AddClass(tSplitter(), "TControl");
  parent.AddClass(tCustomRadioGroup(), "TWinControl");
  if (auto* c = parent.AddClass(tCustomGrid(), "TWinControl")) addGridMembers(*c);
}

}  // namespace kv::app
