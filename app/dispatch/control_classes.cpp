/*
 * Builds the script-visible control classes as function-local static HostClass objects: TControl,
 * TWinControl, TForm, TSplitter, TCustomRadioGroup, TRadioGroup, TCustomGrid and TStringGrid. Each
 * publishes properties and events, and registerControlClasses adds them, parent before child, to a
 * parent script. Property reads and writes reach either a library Control or a main-window
 * ScriptComponent through Face, which uses the Control whenever the dynamic_cast succeeds. Events
 * come from the single table kEvents, kept in ControlEvent order. Publishing an event installs a
 * handler on the control that forwards to the script's adapter only while that adapter is still in
 * the engine's global event list.
 */
#include "app/dispatch/control_classes.h"

#include <array>

#include "app/dispatch/components.h"
#include "app/dispatch/host_members.h"
#include "engine/runtime/events.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "engine/stdlib/classes.h"
#include "library/controls/controls.h"

namespace kv::app {
namespace {

using controls::Control;
using controls::ControlEvent;
using engine::HostClass;
using engine::PropKind;
using engine::PublishedProperty;
using engine::Variant;

using members::publishedProperty;
using members::self;

// True for any Control whose kind is neither plain Control nor Splitter. A ScriptComponent is
// never a TWinControl here, even when isControl answers true.
bool isWinControl(const HandleObject& o) {
  const auto* c = dynamic_cast<const Control*>(&o);
  return c && c->kind() != controls::ControlKind::Control &&
         c->kind() != controls::ControlKind::Splitter;
}

// A property of type T read and written through two functions.
template <class T, class Get, class Set>
PublishedProperty property(const char* name, PropKind kind, const char* typeName, Get get,
                           Set set) {
  // The stored lambdas cast the handle object to T with self<T>, so get and set are written
  // against T& and never see the HandleObject.
  return {name, kind, typeName, [get](HandleObject& o) { return get(self<T>(o)); },
          [set](HandleObject& o, const Variant& v) { set(self<T>(o), v); }};
}

// What TControl reads and writes, of a control scripts made or of a component of the main
// window.
struct Face {
  // o must stay declared before control, because control's initializer reads it. control is null
  // for a main-window component, and every call then goes to the ScriptComponent.
  HandleObject& o;
  Control* control = dynamic_cast<Control*>(&o);

  ScriptComponent& component() const { return self<ScriptComponent>(o); }
  controls::Bounds bounds() const { return control ? control->bounds() : component().bounds(); }
  void setBounds(const controls::Bounds& b) const {
    control ? control->setBounds(b) : component().setBounds(b);
  }
  bool visible() const { return control ? control->visible() : component().visible(); }
  void setVisible(bool v) const { control ? control->setVisible(v) : component().setVisible(v); }
  bool enabled() const { return control ? control->enabled() : component().enabled(); }
  void setEnabled(bool v) const { control ? control->setEnabled(v) : component().setEnabled(v); }
};

// One side of the bounds.
template <int controls::Bounds::*Side>
PublishedProperty side(const char* name) {
  // The pointer-to-member picks the side. The setter reads the whole bounds, changes one side and
  // writes all four back. For example, Width := 200 on {10, 20, 100, 50} gives {10, 20, 200, 50}.
  return {name, PropKind::Integer, "",
          [](HandleObject& o) { return Variant(Face{o}.bounds().*Side); },
          [](HandleObject& o, const Variant& v) {
            const Face face{o};
            controls::Bounds b = face.bounds();
            b.*Side = v.toInt();
            face.setBounds(b);
          }};
}

// The text a control shows: a control's caption, or the text of a main window's component.
Variant textOf(HandleObject& o) {
  // A library Control answers its caption; anything else must be a ScriptComponent and answers its
  // text().
  if (auto* c = dynamic_cast<Control*>(&o)) return Variant(c->caption());
  return Variant(self<ScriptComponent>(o).text());
}
void setTextOf(HandleObject& o, const Variant& v) {
  if (auto* c = dynamic_cast<Control*>(&o))
    c->setCaption(v.toString());
  else
    self<ScriptComponent>(o).setText(v.toString());
}

// ---- events

// The class that publishes an event, as the platform's classes do.
enum class EventClass : std::uint8_t { Control, WinControl, Form };

// Hands the control's event to the script's adapter of its signature.
using Deliver = void (*)(engine::TfsCustomEvent& adapter, HandleObject* sender,
                         controls::EventArgs& args);

// The downcast is unchecked. It matches because each row pairs its deliver function with the
// adapter class that the same row registers through addEvents.
template <class Adapter>
Adapter& as(engine::TfsCustomEvent& a) {
  return static_cast<Adapter&>(a);
}

// Notify events carry only the sender, so the event arguments are ignored.
void notify(engine::TfsCustomEvent& a, HandleObject* sender, controls::EventArgs&) {
  as<engine::TfsNotifyEvent>(a).DoEvent(sender);
}
void mouse(engine::TfsCustomEvent& a, HandleObject* sender, controls::EventArgs& e) {
  as<engine::TfsMouseEvent>(a).DoEvent(sender, e.button, e.shift, e.x, e.y);
}
void mouseMove(engine::TfsCustomEvent& a, HandleObject* sender, controls::EventArgs& e) {
  as<engine::TfsMouseMoveEvent>(a).DoEvent(sender, e.shift, e.x, e.y);
}
void key(engine::TfsCustomEvent& a, HandleObject* sender, controls::EventArgs& e) {
  as<engine::TfsKeyEvent>(a).DoEvent(sender, e.key, e.shift);
}
void keyPress(engine::TfsCustomEvent& a, HandleObject* sender, controls::EventArgs& e) {
  as<engine::TfsKeyPressEvent>(a).DoEvent(sender, e.keyChar);
}
void closing(engine::TfsCustomEvent& a, HandleObject* sender, controls::EventArgs& e) {
  as<engine::TfsCloseEvent>(a).DoEvent(sender, e.action);
}
void closeQuery(engine::TfsCustomEvent& a, HandleObject* sender, controls::EventArgs& e) {
  as<engine::TfsCloseQueryEvent>(a).DoEvent(sender, e.canClose);
}
void canResize(engine::TfsCustomEvent& a, HandleObject* sender, controls::EventArgs& e) {
  as<engine::TfsCanResizeEvent>(a).DoEvent(sender, e.newWidth, e.newHeight, e.resize);
}

// One row per ControlEvent: which class publishes it, the adapter class the script side creates
// for it, and the function that unpacks EventArgs into that adapter's DoEvent.
struct EventRow {
  ControlEvent event;
  EventClass publisher;
  engine::TfsEventAdapterClass (*adapterClass)();
  Deliver deliver;
};

// ORDER: ControlEvent.
constexpr std::array<EventRow, controls::kControlEventCount> kEvents = {{
    {ControlEvent::OnClick, EventClass::Control, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnDblClick, EventClass::Control, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnMouseDown, EventClass::Control, engine::AdapterClassOf<engine::TfsMouseEvent>,
     mouse},
    {ControlEvent::OnMouseMove, EventClass::Control,
     engine::AdapterClassOf<engine::TfsMouseMoveEvent>, mouseMove},
    {ControlEvent::OnMouseUp, EventClass::Control, engine::AdapterClassOf<engine::TfsMouseEvent>,
     mouse},
    {ControlEvent::OnResize, EventClass::Control, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnCanResize, EventClass::Control,
     engine::AdapterClassOf<engine::TfsCanResizeEvent>, canResize},
    {ControlEvent::OnEnter, EventClass::WinControl, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnExit, EventClass::WinControl, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnKeyDown, EventClass::WinControl, engine::AdapterClassOf<engine::TfsKeyEvent>,
     key},
    {ControlEvent::OnKeyPress, EventClass::WinControl,
     engine::AdapterClassOf<engine::TfsKeyPressEvent>, keyPress},
    {ControlEvent::OnKeyUp, EventClass::WinControl, engine::AdapterClassOf<engine::TfsKeyEvent>,
     key},
    {ControlEvent::OnShow, EventClass::Form, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnHide, EventClass::Form, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnActivate, EventClass::Form, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnDeactivate, EventClass::Form, engine::AdapterClassOf<engine::TfsNotifyEvent>,
     notify},
    {ControlEvent::OnClose, EventClass::Form, engine::AdapterClassOf<engine::TfsCloseEvent>,
     closing},
    {ControlEvent::OnCloseQuery, EventClass::Form,
     engine::AdapterClassOf<engine::TfsCloseQueryEvent>, closeQuery},
}};
// Checks that each row sits at the index of its own event. Moving a row out of enum order then
// fails the build through the static_assert below.
constexpr bool inEventOrder() {
  for (std::size_t i = 0; i < kEvents.size(); ++i)
    if (static_cast<std::size_t>(kEvents[i].event) != i) return false;
  return true;
}
static_assert(inEventOrder());

// An adapter lives in the global event list until its object dies or the engine shuts down;
// a control that outlives the engine (a form left open at exit) holds adapters that are gone.
bool adapterLives(const engine::TfsCustomEvent* adapter) {
  // With no list (the engine has shut down), every adapter counts as gone and the handler does
  // nothing.
  const engine::TfsEventList* list = engine::GlobalEventList();
  if (!list) return false;
  for (int i = 0; i < list->Count(); ++i)
    if (list->Item(i) == adapter) return true;
  return false;
}

// Installs the adapter as the control's handler of the event, or clears it (nullptr).
void setEvent(HandleObject& o, const EventRow& row, engine::TfsCustomEvent* adapter) {
  // Only library controls take handlers, so assigning an event on a main-window component raises
  // an invalid-cast error.
  Control* control = dynamic_cast<Control*>(&o);
  // The main window's components raise no script events.
  if (!control) engine::raise(engine::msg::kInvalidCast);
  // A nil adapter from the script removes the handler instead of installing one.
  if (!adapter) {
    control->setHandler(row.event, nullptr);
    return;
  }
  // The handler captures the adapter pointer and re-checks it on every event, so a control that
  // outlives the engine never calls into a freed adapter. The sender passed on is the control's
  // component object.
  control->setHandler(row.event,
                      [adapter, deliver = row.deliver](Control& sender, controls::EventArgs& args) {
                        if (adapterLives(adapter)) deliver(*adapter, &sender.component(), args);
                      });
}

// The lambda captures row by reference; that is sound because it refers to an element of the
// namespace-scope constexpr kEvents, which lives for the whole program.
void publishEvents(HostClass& cls, EventClass publisher) {
  for (const EventRow& row : kEvents)
    if (row.publisher == publisher)
      cls.publishEvent({std::string(controls::eventName(row.event)),
                        [&row](HandleObject& o, engine::TfsCustomEvent* adapter) {
                          setEvent(o, row, adapter);
                        }});
}

// The script-side twin of publishEvents: it declares each event of this publisher on the class
// variable, with the adapter class that the script creates for it.
void addEvents(engine::TfsClassVariable& c, EventClass publisher) {
  for (const EventRow& row : kEvents)
    if (row.publisher == publisher)
      c.AddEvent(std::string(controls::eventName(row.event)), row.adapterClass());
}

// ---- the classes

const HostClass& tControl() {
  // Built once, on first call, as a function-local static. It matches any library Control, or any
  // ScriptComponent whose isControl is true; main-window actions and timers therefore fall outside
  // TControl.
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
    cls.publish({"Visible", PropKind::Enumeration, "Boolean",
                 [](HandleObject& o) { return Variant(Face{o}.visible()); },
                 [](HandleObject& o, const Variant& v) { Face{o}.setVisible(v.toBool()); }});
    cls.publish({"Enabled", PropKind::Enumeration, "Boolean",
                 [](HandleObject& o) { return Variant(Face{o}.enabled()); },
                 [](HandleObject& o, const Variant& v) { Face{o}.setEnabled(v.toBool()); }});
    // Text and Caption share one getter and setter, so writing either changes what both read.
    for (const char* name : {"Text", "Caption"})
      cls.publish({name, PropKind::String, "", textOf, setTextOf});
    publishEvents(cls, EventClass::Control);
    return cls;
  }();
  return c;
}

const HostClass& tWinControl() {
  static const HostClass c = [] {
    // No factory is given; membership is decided by isWinControl.
    HostClass cls("TWinControl", &tControl(), {}, isWinControl);
    publishEvents(cls, EventClass::WinControl);
    return cls;
  }();
  return c;
}

const HostClass& tForm() {
  static const HostClass c = [] {
    using controls::Form;
    HostClass cls = HostClass::of<Form>("TForm", &tWinControl());
    cls.publish(publishedProperty<&Form::modalResult, &Form::setModalResult>("ModalResult",
                                                                             PropKind::Integer));
    publishEvents(cls, EventClass::Form);
    return cls;
  }();
  return c;
}

const HostClass& tSplitter() {
  // Published with TControl as its parent, so a splitter gets only TControl's properties and
  // events.
  static const HostClass c = HostClass::of<controls::Splitter>("TSplitter", &tControl());
  return c;
}

const HostClass& tCustomRadioGroup() {
  static const HostClass c = [] {
    using controls::RadioGroup;
    // Membership is a plain dynamic_cast to RadioGroup.
    HostClass cls("TCustomRadioGroup", &tWinControl(), {}, [](const HandleObject& o) {
      return dynamic_cast<const RadioGroup*>(&o) != nullptr;
    });
    // The list is named for as long as the group lives; edits through it are shown later.
    cls.publish({"Items", PropKind::Class, "TStrings",
                 [](HandleObject& o) {
                   // Reading Items calls itemsChanged before handing out the list, since the
                   // script may edit the list it receives.
                   auto& g = self<RadioGroup>(o);
                   g.itemsChanged();
                   return engine::ValueOfObject(&g.items());
                 },
                 [](HandleObject& o, const Variant& v) {
                   auto& g = self<RadioGroup>(o);
                   // Anything but a line list raises invalid cast. Assigning the group's own list
                   // skips the copy but still calls itemsChanged.
                   const auto* source = dynamic_cast<LineList*>(engine::ObjectOfValue(v));
                   if (!source) engine::raise(engine::msg::kInvalidCast);
                   if (source != &g.items()) g.items().assignFrom(*source);
                   g.itemsChanged();
                 }});
    cls.publish(publishedProperty<&RadioGroup::itemIndex, &RadioGroup::setItemIndex>(
        "ItemIndex", PropKind::Integer));
    cls.publish(publishedProperty<&RadioGroup::columns, &RadioGroup::setColumns>(
        "Columns", PropKind::Integer));
    return cls;
  }();
  return c;
}

const HostClass& tRadioGroup() {
  static const HostClass c =
      HostClass::of<controls::RadioGroup>("TRadioGroup", &tCustomRadioGroup());
  return c;
}

const HostClass& tCustomGrid() {
  static const HostClass c = [] {
    using G = lib::StringGrid;
    HostClass cls("TCustomGrid", &tWinControl(), {},
                  [](const HandleObject& o) { return dynamic_cast<const G*>(&o) != nullptr; });
    constexpr auto kInteger = PropKind::Integer;
    cls.publish(publishedProperty<&G::colCount, &G::setColCount>("ColCount", kInteger));
    cls.publish(publishedProperty<&G::rowCount, &G::setRowCount>("RowCount", kInteger));
    cls.publish(publishedProperty<&G::fixedCols, &G::setFixedCols>("FixedCols", kInteger));
    cls.publish(publishedProperty<&G::fixedRows, &G::setFixedRows>("FixedRows", kInteger));
    cls.publish(publishedProperty<&G::defaultColWidth, &G::setDefaultColWidth>("DefaultColWidth",
                                                                               kInteger));
    cls.publish(publishedProperty<&G::defaultRowHeight, &G::setDefaultRowHeight>("DefaultRowHeight",
                                                                                 kInteger));
    // On a grid control a new current cell raises OnClick, as the user's choice does.
    cls.publish(property<G>(
        "Row", PropKind::Integer, "", [](G& g) { return Variant(g.row()); },
        [](G& g, const Variant& v) {
          // On a GridControl, a new row goes through moveTo with the current column, which raises
          // OnClick. A grid made by the library, with no control, just stores the row.
          if (auto* c = dynamic_cast<controls::GridControl*>(&g))
            c->moveTo(c->col(), v.toInt());
          else
            g.setRow(v.toInt());
        }));
    cls.publish(property<G>(
        "Col", PropKind::Integer, "", [](G& g) { return Variant(g.col()); },
        [](G& g, const Variant& v) {
          // Same as Row with the roles swapped: the current row is kept and only the column moves.
          if (auto* c = dynamic_cast<controls::GridControl*>(&g))
            c->moveTo(v.toInt(), c->row());
          else
            g.setCol(v.toInt());
        }));
    cls.publish(
        publishedProperty<&G::options, &G::setOptions>("Options", PropKind::Set, "TGridOptions"));
    // A grid without a control (made by the library) is still shown or hidden by its model.
    cls.publish(publishedProperty<&G::visible, &G::setVisible>("Visible", PropKind::Enumeration,
                                                               "Boolean"));
    return cls;
  }();
  return c;
}

const HostClass& tStringGrid() {
  static const HostClass c = [] {
    // The factory makes a GridControl, so a script that creates a TStringGrid gets a shown
    // control. The predicate still accepts any StringGrid, including those made by the library.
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
  // The host class and the member name are ignored. The action receives the object cast to T and
  // the parameter array.
  return [action](HandleObject* i, const HostClass*, std::string_view, Variant& params) -> Variant {
    return action(self<T>(i), params);
  };
}

// An indexed grid property: Cells[c, r], ColWidths[c], RowHeights[r]; NAME.GET or NAME.SET.
template <class Read, class Write>
Event indexed(Read read, Write write) {
  // One event serves both directions. A name ending in ".SET" writes and answers 0; any other name
  // reads. The index arguments come first in params, and for a write the new value follows them.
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

// Reads element i of the script's parameter array as an integer.
int intAt(const Variant& params, int i) {
  return params.getElement(i).toInt();
}

void addControlMembers(engine::TfsClassVariable& c) {
  c.AddProperty(
      "Parent", "TWinControl",
      [](HandleObject* i, const HostClass*, std::string_view) {
        // The getter answers the control's parent as an object value. The setter accepts nil,
        // which removes the parent, or a WinControl; any other object raises invalid cast.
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
  // Show and Close are procedures and answer 0; ShowModal answers what showModal returns.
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
                // Cells takes column, then row, then the text in the third parameter; ColWidths
                // and RowHeights take the index, then the value.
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

// Gives components.cpp the TControl host class without exposing the rest of this file.
const HostClass& controlHostClass() {
  return tControl();
}

// "TRadioGroup" selects the radio-group class; every other name selects the string-grid class.
const HostClass& scriptControlClass(std::string_view className) {
  return className == "TRadioGroup" ? tRadioGroup() : tStringGrid();
}

// Each class is added after the class it names as its parent. The callback fills methods, indexed
// properties and events when a script first uses the class.
void registerControlClasses(engine::TfsScript& parent) {
  // Each class item is made, with its members, when a script first uses it.
  using engine::TfsClassVariable;
  parent.AddClassLater(tControl(), "TComponent", [](TfsClassVariable& c, std::size_t) {
    addControlMembers(c);
    addEvents(c, EventClass::Control);
  });
  parent.AddClassLater(tWinControl(), "TControl", [](TfsClassVariable& c, std::size_t) {
    addEvents(c, EventClass::WinControl);
  });
  parent.AddClassLater(tForm(), "TWinControl", [](TfsClassVariable& c, std::size_t) {
    addFormMembers(c);
    addEvents(c, EventClass::Form);
  });
  // TSplitter and TCustomRadioGroup get no member callback, so they carry only what their host
  // classes publish.
  parent.AddClassLater(tSplitter(), "TControl");
  parent.AddClassLater(tCustomRadioGroup(), "TWinControl");
  parent.AddClassLater(tCustomGrid(), "TWinControl",
                       [](TfsClassVariable& c, std::size_t) { addGridMembers(c); });
}

}  // namespace kv::app
