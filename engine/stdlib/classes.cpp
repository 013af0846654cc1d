/*
 * Exposes a fixed set of host classes to scripts: objects, persistents, object and string lists,
 * streams, components and XML items and documents. Each class is a function-local static
 * HostClass, so any ancestor is built before the class that names it. Each script-visible member
 * is a BranchEntry keyed by class, handler kind and upper-cased name. classTable lists the members
 * as prototype text or property shapes, and TClassBindings registers every class lazily with
 * addMembers. When a script first uses a class, addMembers looks up the branches, wraps them as
 * events and defers parsing each method prototype to its first request.
 */
#include "engine/stdlib/classes.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/frontend/xml.h"
#include "engine/runtime/events.h"
#include "engine/runtime/prototype.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/binding.h"
#include "engine/runtime/values/errors.h"
#include "engine/stdlib/functions.h"
#include "platform/component.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "platform/line_list.h"
#include "platform/object_list.h"
#include "platform/streams.h"

namespace kv::engine {

// ---- the classes -------------------------------------------------------------------------

const HostClass& ObjectClass() {
  // Every object is one.
  static const HostClass c(
      "TObject", nullptr, [] { return std::make_unique<HandleObject>(); },
      [](const HandleObject&) { return true; });
  return c;
}
// Calling ObjectClass() inside the initializer builds the ancestor first, so the ancestor pointer
// always refers to a finished object.
const HostClass& PersistentClass() {
  static const HostClass c = HostClass::of<Persistent>("TPersistent", &ObjectClass());
  return c;
}
namespace {
const HostClass& listClass() {
  static const HostClass c = HostClass::of<ObjectList>("TList", &ObjectClass());
  return c;
}
// Abstract on the platform: Create raises "Cannot create an instance of class TStrings".
const HostClass& stringsClass() {
  // No factory is given, unlike ObjectClass's lambda, and the membership test accepts any
  // LineList, which is the type TStringList is built from.
  static const HostClass c("TStrings", &PersistentClass(), {}, [](const HandleObject& o) {
    return dynamic_cast<const LineList*>(&o) != nullptr;
  });
  return c;
}
}  // namespace
// The ancestor is stringsClass, the class that the TStrings rows of kBranches and classTable are
// keyed on.
const HostClass& StringListClass() {
  static const HostClass c = HostClass::of<LineList>("TStringList", &stringsClass());
  return c;
}
namespace {
const HostClass& streamClass() {
  static const HostClass c = HostClass::of<Stream>("TStream", &ObjectClass());
  return c;
}
const HostClass& fileStreamClass() {
  static const HostClass c = HostClass::of<FileStream>("TFileStream", &streamClass());
  return c;
}
const HostClass& memoryStreamClass() {
  static const HostClass c = HostClass::of<MemoryStream>("TMemoryStream", &streamClass());
  return c;
}
}  // namespace
const HostClass& ComponentClass() {
  // The immediately invoked lambda lets the two publish calls run inside the static's one-time
  // initialization, so the properties are added exactly once.
  static const HostClass c = [] {
    HostClass cls = HostClass::of<Component>("TComponent", &PersistentClass());
    // The getter and setter use a reference dynamic_cast, which throws std::bad_cast if the object
    // handed in is not a Component.
    cls.publish({"Name", PropKind::String, "",
                 [](HandleObject& o) { return Variant(dynamic_cast<Component&>(o).name); },
                 [](HandleObject& o, const Variant& v) {
                   dynamic_cast<Component&>(o).name = v.toString();
                 }});
    // The Tag setter converts the written value with toInt, so a non-integer value is converted
    // rather than rejected here.
    cls.publish(
        {"Tag", PropKind::Integer, "",
         [](HandleObject& o) { return Variant(dynamic_cast<Component&>(o).tag); },
         [](HandleObject& o, const Variant& v) { dynamic_cast<Component&>(o).tag = v.toInt(); }});
    return cls;
  }();
  return c;
}
namespace {
const HostClass& xmlItemClass() {
  static const HostClass c = HostClass::of<TfsXMLItem>("TfsXMLItem", &ObjectClass());
  return c;
}
const HostClass& xmlDocumentClass() {
  static const HostClass c = HostClass::of<TfsXMLDocument>("TfsXMLDocument", &ObjectClass());
  return c;
}

// ---- a call ---------------------------------------------------------------------------------

// What a branch sees: the object, the parameter array and, for a property write, the value.
struct Call {
  // This may be null, and FREE checks for that before using it.
  HandleObject* instance;
  // This is a reference to the caller's array, so out() can write var parameters back into it.
  Variant& params;
  // This is set only by setEvent's lambda. Method and get calls leave it null, so written() falls
  // back to the array.
  const Variant* value = nullptr;

  template <class T>
  T& self() const {
    return binding::self<T>(instance);
  }
  // A non-array params or an index outside its bounds yields null instead of raising. For example,
  // with bounds 0..1, arg(2) is null, so an omitted trailing argument reads as nil.
  Variant arg(int i) const {
    if (!params.isArray() || i < params.arrayLowBound() || i > params.arrayHighBound())
      return Variant::null();
    return params.getElement(i);
  }
  std::int32_t intArg(int i) const { return arg(i).toInt(); }
  std::string text(int i) const { return arg(i).toString(); }
  // An object argument: nullptr for nil; a dead id raises.
  template <class T>
  T* object(int i) const {
    // A nil argument gives nullptr. An object of the wrong type raises kInvalidCast.
    HandleObject* o = ObjectOfValue(arg(i));
    if (!o) return nullptr;
    T* typed = dynamic_cast<T*>(o);
    if (!typed) raise(msg::kInvalidCast);
    return typed;
  }
  template <class T>
  T& required(int i) const {
    // This works like object(), but nil raises kNilObject, so branches that need a stream or item
    // can dereference the result directly.
    T* o = object<T>(i);
    if (!o) raise(msg::kNilObject);
    return *o;
  }
  // An object argument kept as its id (0 for nil); a dead id raises.
  HandleTable::Id id(int i) const {
    // Lists store ids, not pointers, so the entry does not keep a raw address.
    HandleObject* o = ObjectOfValue(arg(i));
    return o ? HandleTable::instance().idOf(o) : 0;
  }
  // A write outside the array's bounds is dropped silently, just as arg() reads null there.
  void out(int i, const Variant& v) const {
    if (params.isArray() && i >= params.arrayLowBound() && i <= params.arrayHighBound())
      params.putElement(i, v);
  }
  // The property write's value, or for an indexed write the last element of the array.
  Variant written() const {
    // For an indexed write such as Strings[3] := 'x', params holds [3, 'x']. The value is the
    // element at the high bound, 'x', and the branch reads the index with intArg(0).
    if (value) return *value;
    return params.isArray() ? params.getElement(params.arrayHighBound()) : Variant::null();
  }
};

using Branch = Variant (*)(const Call& call);

// Procedures answer integer 0, the same value an event returns when no branch exists.
Variant none() {
  return Variant(0);
}
Variant object(HandleObject* o) {
  return ValueOfObject(o);
}
// Stream sizes and positions are int64 and are narrowed with static_cast to the 32-bit Longint
// that the prototypes declare.
Variant int32(std::int64_t v) {
  return Variant(static_cast<std::int32_t>(v));
}

// The answer is "nil" for a null object, and TObject when ClassOfObject finds no host class.
std::string className(const HandleObject* o) {
  if (!o) return "nil";
  const HostClass* c = ClassOfObject(*o);
  return c ? c->name() : std::string("TObject");
}

void raiseFile(std::string_view pattern, const std::string& name) {
  raise(pattern, name);
}

// ---- XML through a stream --------------------------------------------------------------------

void loadXml(TfsXMLDocument& doc, Stream& stream) {
  // The rest of the stream is read into memory and parsed. The stream is then moved back to just
  // past what the parser consumed, so trailing bytes stay for the next reader. For example, a
  // start of 10 and 200 bytes consumed leave the position at 210.
  const std::int64_t start = stream.position();
  std::istringstream in(stream.readRest());
  doc.LoadFromStream(in);
  // The parse may leave eofbit or failbit set, and tellg returns -1 whenever fail() is true, so
  // the flags are cleared before asking.
  in.clear();
  const auto consumed = static_cast<std::int64_t>(in.tellg());
  // If the consumed count is still negative, the stream stays where readRest left it.
  if (consumed >= 0) stream.setPosition(start + consumed);
}

// The whole document text is written at the stream's current position.
void saveXml(const TfsXMLDocument& doc, Stream& stream) {
  stream.writeAll(doc.SaveToText());
}

// An item to be added into target: never target itself or one of its ancestors.
std::unique_ptr<TfsXMLItem> takeXmlItem(TfsXMLItem& target, TfsXMLItem& item) {
  // The loop walks from target up through its parents. Finding item there means the add would make
  // item its own descendant, for example adding a root into one of its children.
  for (const TfsXMLItem* p = &target; p; p = p->Parent())
    if (p == &item) raise(msg::kXmlItemCycle);
  // An item that already sits in a tree is detached, and ownership passes from its old parent to
  // the caller.
  if (item.Parent()) return item.Detach();
  HandleTable& table = HandleTable::instance();
  // A parentless item must be owned by the handle table. If takeOwnership returns null, some other
  // holder keeps it, and the add is refused.
  std::unique_ptr<HandleObject> owned = table.takeOwnership(&item);
  if (!owned) raise(msg::kXmlItemHeld);
  // The released pointer is the same item passed in, so casting it back restores its TfsXMLItem
  // type.
  return std::unique_ptr<TfsXMLItem>(static_cast<TfsXMLItem*>(owned.release()));
}

// ---- the branch table ------------------------------------------------------------------------

enum class Handler : std::uint8_t { Method, Get, Set };

// cls is a function pointer because the classes exist only once their functions are called.
// branches() calls it when building the maps.
struct BranchEntry {
  const HostClass& (*cls)();
  Handler handler;
  // This must match upperNameOf's result exactly, or with .GET/.SET appended for indexed
  // properties. A mismatch leaves the member with no branch, and its event returns 0.
  std::string_view name;  // upper-cased
  Branch run;
};

// Indexed properties are entered as Method rows named NAME.GET and NAME.SET, because addMembers
// routes both directions through one method event.
const BranchEntry kBranches[] = {
    // TObject
    {ObjectClass, Handler::Method, "CREATE",
     [](const Call& c) { return object(&c.self<HandleObject>()); }},
    {ObjectClass, Handler::Method, "FREE",
     [](const Call& c) {
       // A null instance returns 0 without raising.
       if (c.instance) FreeObject(*c.instance);
       return none();
     }},
    {ObjectClass, Handler::Method, "CLASSNAME",
     [](const Call& c) { return Variant(className(&c.self<HandleObject>())); }},
    // TPersistent
    {PersistentClass, Handler::Method, "ASSIGN",
     [](const Call& c) {
       Persistent& self = c.self<Persistent>();
       HandleObject* source = ObjectOfValue(c.arg(0));
       // A nil source, or an assignFrom that refuses, raises with both class names.
       // className(nullptr) supplies "nil" for the source.
       if (!source || !self.assignFrom(*source))
         raise(msg::kCannotAssign, className(source), className(&self));
       return none();
     }},
    // TList
    {listClass, Handler::Method, "ADD",
     [](const Call& c) { return Variant(c.self<ObjectList>().add(c.id(0))); }},
    {listClass, Handler::Method, "CLEAR",
     [](const Call& c) {
       c.self<ObjectList>().clear();
       return none();
     }},
    {listClass, Handler::Method, "DELETE",
     [](const Call& c) {
       c.self<ObjectList>().remove(c.intArg(0));
       return none();
     }},
    {listClass, Handler::Method, "INDEXOF",
     [](const Call& c) { return Variant(c.self<ObjectList>().indexOf(c.id(0))); }},
    {listClass, Handler::Method, "INSERT",
     [](const Call& c) {
       ObjectList& self = c.self<ObjectList>();
       self.insert(c.intArg(0), c.id(1));
       return none();
     }},
    {listClass, Handler::Method, "REMOVE",
     [](const Call& c) { return Variant(c.self<ObjectList>().removeItem(c.id(0))); }},
    {listClass, Handler::Get, "COUNT",
     [](const Call& c) { return Variant(c.self<ObjectList>().count()); }},
    {listClass, Handler::Method, "ITEMS.GET",
     [](const Call& c) { return Variant(c.self<ObjectList>().at(c.intArg(0))); }},
    {listClass, Handler::Method, "ITEMS.SET",
     [](const Call& c) {
       ObjectList& self = c.self<ObjectList>();
       // The new item comes from written() and the index from intArg(0). Nil is stored as id 0.
       HandleObject* item = ObjectOfValue(c.written());
       self.set(c.intArg(0), item ? HandleTable::instance().idOf(item) : 0);
       return none();
     }},
    // TStrings
    {stringsClass, Handler::Method, "ADD",
     [](const Call& c) { return Variant(c.self<LineList>().add(c.text(0))); }},
    {stringsClass, Handler::Method, "ADDOBJECT",
     [](const Call& c) {
       LineList& self = c.self<LineList>();
       return Variant(self.addObject(c.text(0), c.id(1)));
     }},
    {stringsClass, Handler::Method, "CLEAR",
     [](const Call& c) {
       c.self<LineList>().clear();
       return none();
     }},
    {stringsClass, Handler::Method, "DELETE",
     [](const Call& c) {
       c.self<LineList>().remove(c.intArg(0));
       return none();
     }},
    {stringsClass, Handler::Method, "INDEXOF",
     [](const Call& c) { return Variant(c.self<LineList>().indexOf(c.text(0))); }},
    {stringsClass, Handler::Method, "INDEXOFNAME",
     [](const Call& c) { return Variant(c.self<LineList>().indexOfName(c.text(0))); }},
    {stringsClass, Handler::Method, "INDEXOFOBJECT",
     [](const Call& c) { return Variant(c.self<LineList>().indexOfObject(c.id(0))); }},
    {stringsClass, Handler::Method, "INSERT",
     [](const Call& c) {
       c.self<LineList>().insert(c.intArg(0), c.text(1));
       return none();
     }},
    {stringsClass, Handler::Method, "INSERTOBJECT",
     [](const Call& c) {
       LineList& self = c.self<LineList>();
       self.insertObject(c.intArg(0), c.text(1), c.id(2));
       return none();
     }},
    {stringsClass, Handler::Method, "LOADFROMFILE",
     [](const Call& c) {
       LineList& self = c.self<LineList>();
       const std::string name = c.text(0);
       // The whole file's bytes replace the list's text. A file that cannot be read raises
       // kCannotOpenFile with the script's name for it, not the OS path.
       const std::optional<std::string> bytes = readFileBytes(osPath(name));
       if (!bytes) raiseFile(msg::kCannotOpenFile, name);
       self.setText(*bytes);
       return none();
     }},
    {stringsClass, Handler::Method, "LOADFROMSTREAM",
     [](const Call& c) {
       LineList& self = c.self<LineList>();
       // Reading takes everything from the source stream's current position to its end.
       self.setText(c.required<Stream>(0).readRest());
       return none();
     }},
    {stringsClass, Handler::Method, "SAVETOFILE",
     [](const Call& c) {
       const LineList& self = c.self<LineList>();
       const std::string name = c.text(0);
       // saveToFile reports failure by returning false, which becomes kCannotCreateFile with the
       // script's name.
       if (!self.saveToFile(osPath(name))) raiseFile(msg::kCannotCreateFile, name);
       return none();
     }},
    {stringsClass, Handler::Method, "SAVETOSTREAM",
     [](const Call& c) {
       const LineList& self = c.self<LineList>();
       c.required<Stream>(0).writeAll(self.text());
       return none();
     }},
    {stringsClass, Handler::Get, "COMMATEXT",
     [](const Call& c) { return Variant(c.self<LineList>().commaText()); }},
    {stringsClass, Handler::Set, "COMMATEXT",
     [](const Call& c) {
       c.self<LineList>().setCommaText(c.written().toString());
       return none();
     }},
    {stringsClass, Handler::Get, "COUNT",
     [](const Call& c) { return Variant(c.self<LineList>().count()); }},
    {stringsClass, Handler::Method, "NAMES.GET",
     [](const Call& c) {
       // The name is the text before the first '=': "a=b=c" gives "a", and a line with no '='
       // gives an empty string.
       const std::string& line = c.self<LineList>().at(c.intArg(0));
       const auto eq = line.find('=');
       return Variant(eq == std::string::npos ? std::string() : line.substr(0, eq));
     }},
    {stringsClass, Handler::Method, "OBJECTS.GET",
     [](const Call& c) { return Variant(c.self<LineList>().object(c.intArg(0))); }},
    {stringsClass, Handler::Method, "OBJECTS.SET",
     [](const Call& c) {
       LineList& self = c.self<LineList>();
       HandleObject* item = ObjectOfValue(c.written());
       self.setObject(c.intArg(0), item ? HandleTable::instance().idOf(item) : 0);
       return none();
     }},
    {stringsClass, Handler::Method, "VALUES.GET",
     [](const Call& c) { return Variant(c.self<LineList>().value(c.text(0))); }},
    {stringsClass, Handler::Method, "VALUES.SET",
     [](const Call& c) {
       c.self<LineList>().setValue(c.text(0), c.written().toString());
       return none();
     }},
    {stringsClass, Handler::Method, "STRINGS.GET",
     [](const Call& c) { return Variant(c.self<LineList>().at(c.intArg(0))); }},
    {stringsClass, Handler::Method, "STRINGS.SET",
     [](const Call& c) {
       c.self<LineList>().set(c.intArg(0), c.written().toString());
       return none();
     }},
    {stringsClass, Handler::Get, "TEXT",
     [](const Call& c) { return Variant(c.self<LineList>().text()); }},
    {stringsClass, Handler::Set, "TEXT",
     [](const Call& c) {
       c.self<LineList>().setText(c.written().toString());
       return none();
     }},
    // TStringList
    {StringListClass, Handler::Method, "FIND",
     [](const Call& c) {
       // The index is written back into the var parameter whether or not the string was found, and
       // the boolean result says which.
       int index = 0;
       const bool found = c.self<LineList>().find(c.text(0), index);
       c.out(1, Variant(index));
       return Variant(found);
     }},
    {StringListClass, Handler::Method, "SORT",
     [](const Call& c) {
       c.self<LineList>().sort();
       return none();
     }},
    {StringListClass, Handler::Get, "DUPLICATES",
     [](const Call& c) { return Variant(c.self<LineList>().duplicates()); }},
    {StringListClass, Handler::Set, "DUPLICATES",
     [](const Call& c) {
       c.self<LineList>().setDuplicates(c.written().toInt());
       return none();
     }},
    {StringListClass, Handler::Get, "SORTED",
     [](const Call& c) { return Variant(c.self<LineList>().sorted()); }},
    {StringListClass, Handler::Set, "SORTED",
     [](const Call& c) {
       c.self<LineList>().setSorted(c.written().toBool());
       return none();
     }},
    // TStream
    {streamClass, Handler::Method, "READ",
     [](const Call& c) {
       Stream& self = c.self<Stream>();
       // Up to Count bytes are read. The text goes back through the var Buffer parameter, and the
       // result is the real length, which is shorter near the end of the stream.
       std::string buffer = self.readText(c.intArg(1));
       const auto n = static_cast<std::int32_t>(buffer.size());
       c.out(0, Variant(std::move(buffer)));
       return Variant(n);
     }},
    {streamClass, Handler::Method, "WRITE",
     [](const Call& c) {
       Stream& self = c.self<Stream>();
       const std::string buffer = c.text(0);
       // The count is capped at the buffer's length, so Write('abc', 10) writes 3 bytes. A zero or
       // negative count writes nothing and answers 0.
       const std::int64_t count =
           std::min<std::int64_t>(c.intArg(1), static_cast<std::int64_t>(buffer.size()));
       return int32(count <= 0 ? 0 : self.write(buffer.data(), count));
     }},
    {streamClass, Handler::Method, "SEEK",
     [](const Call& c) {
       // The Origin argument is cast straight to SeekOrigin. The soFrom constants registered below
       // supply 0, 1 and 2.
       return int32(c.self<Stream>().seek(c.intArg(0), static_cast<SeekOrigin>(c.intArg(1))));
     }},
    {streamClass, Handler::Method, "COPYFROM",
     [](const Call& c) {
       Stream& self = c.self<Stream>();
       // A nil source raises before any copying starts.
       return int32(self.copyFrom(c.required<Stream>(0), c.intArg(1)));
     }},
    {streamClass, Handler::Get, "POSITION",
     [](const Call& c) { return int32(c.self<Stream>().position()); }},
    {streamClass, Handler::Set, "POSITION",
     [](const Call& c) {
       c.self<Stream>().setPosition(c.written().toInt());
       return none();
     }},
    {streamClass, Handler::Get, "SIZE",
     [](const Call& c) { return int32(c.self<Stream>().size()); }},
    // TFileStream
    {fileStreamClass, Handler::Method, "CREATE",
     [](const Call& c) {
       FileStream& self = c.self<FileStream>();
       const std::string name = c.text(0);
       try {
         // The script's file name is passed alongside the OS path.
         self.open(osPath(name), c.intArg(1), name);
       } catch (...) {
         // A constructor that fails frees its object.
         HandleTable& table = HandleTable::instance();
         // Releasing the object's id when the table owns it means a failed open leaves no live
         // object behind. The exception is then rethrown unchanged.
         if (table.owns(&self)) table.release(table.idOf(&self));
         throw;
       }
       // The constructor answers the same object it initialised.
       return object(&self);
     }},
    // TMemoryStream
    {memoryStreamClass, Handler::Method, "CLEAR",
     [](const Call& c) {
       c.self<MemoryStream>().clear();
       return none();
     }},
    {memoryStreamClass, Handler::Method, "LOADFROMSTREAM",
     [](const Call& c) {
       MemoryStream& self = c.self<MemoryStream>();
       self.loadFrom(c.required<Stream>(0));
       return none();
     }},
    {memoryStreamClass, Handler::Method, "LOADFROMFILE",
     [](const Call& c) {
       MemoryStream& self = c.self<MemoryStream>();
       const std::string name = c.text(0);
       if (!self.loadFromFile(osPath(name))) raiseFile(msg::kCannotOpenFile, name);
       return none();
     }},
    {memoryStreamClass, Handler::Method, "SAVETOSTREAM",
     [](const Call& c) {
       const MemoryStream& self = c.self<MemoryStream>();
       self.saveTo(c.required<Stream>(0));
       return none();
     }},
    {memoryStreamClass, Handler::Method, "SAVETOFILE",
     [](const Call& c) {
       const MemoryStream& self = c.self<MemoryStream>();
       const std::string name = c.text(0);
       if (!self.saveToFile(osPath(name))) raiseFile(msg::kCannotCreateFile, name);
       return none();
     }},
    // TComponent
    {ComponentClass, Handler::Method, "CREATE",
     [](const Call& c) {
       Component& self = c.self<Component>();
       // The owner argument may be nil, while a non-Component argument raises kInvalidCast.
       self.construct(c.object<Component>(0));
       return object(&self);
     }},
    {ComponentClass, Handler::Get, "OWNER",
     [](const Call& c) { return object(c.self<Component>().owner()); }},
    // TfsXMLItem
    {xmlItemClass, Handler::Method, "CREATE",
     [](const Call& c) { return object(&c.self<TfsXMLItem>()); }},
    {xmlItemClass, Handler::Method, "ADDITEM",
     [](const Call& c) {
       TfsXMLItem& self = c.self<TfsXMLItem>();
       // takeXmlItem runs first, so a cyclic or foreign item raises before the tree changes.
       self.AddItem(takeXmlItem(self, c.required<TfsXMLItem>(0)));
       return none();
     }},
    {xmlItemClass, Handler::Method, "CLEAR",
     [](const Call& c) {
       c.self<TfsXMLItem>().Clear();
       return none();
     }},
    {xmlItemClass, Handler::Method, "INSERTITEM",
     [](const Call& c) {
       TfsXMLItem& self = c.self<TfsXMLItem>();
       const int index = c.intArg(0);
       TfsXMLItem& item = c.required<TfsXMLItem>(1);
       // An item that is already a child of this node moves within it by reference, with no detach
       // and no range check here.
       if (item.Parent() == &self) {
         self.InsertItem(index, item);
         return none();
       }
       // The valid range is 0..Count inclusive, where Count appends. It is checked before
       // takeXmlItem so that a bad index raises before the item is detached from its old parent.
       if (index < 0 || index > self.Count()) raise(msg::kListIndex, std::to_string(index));
       self.InsertItem(index, takeXmlItem(self, item));
       return none();
     }},
    {xmlItemClass, Handler::Method, "ADD",
     [](const Call& c) { return object(&c.self<TfsXMLItem>().Add()); }},
    {xmlItemClass, Handler::Method, "FIND",
     [](const Call& c) { return Variant(c.self<TfsXMLItem>().Find(c.text(0))); }},
    {xmlItemClass, Handler::Method, "FINDITEM",
     [](const Call& c) {
       TfsXMLItem& self = c.self<TfsXMLItem>();
       return object(&self.FindItem(c.text(0)));
     }},
    {xmlItemClass, Handler::Method, "PROP",
     [](const Call& c) {
       const TfsXMLItem& self = c.self<TfsXMLItem>();
       return Variant(self.Prop(c.text(0)));
     }},
    {xmlItemClass, Handler::Method, "ROOT",
     [](const Call& c) { return object(&c.self<TfsXMLItem>().Root()); }},
    {xmlItemClass, Handler::Get, "DATA",
     [](const Call& c) { return Variant(c.self<TfsXMLItem>().Data); }},
    {xmlItemClass, Handler::Set, "DATA",
     [](const Call& c) {
       // The written value is converted with toInt.
       c.self<TfsXMLItem>().Data = c.written().toInt();
       return none();
     }},
    {xmlItemClass, Handler::Get, "COUNT",
     [](const Call& c) { return Variant(c.self<TfsXMLItem>().Count()); }},
    {xmlItemClass, Handler::Method, "ITEMS.GET",
     [](const Call& c) {
       const TfsXMLItem& self = c.self<TfsXMLItem>();
       return object(&self.Items(c.intArg(0)));
     }},
    {xmlItemClass, Handler::Get, "NAME",
     [](const Call& c) { return Variant(c.self<TfsXMLItem>().Name.str()); }},
    {xmlItemClass, Handler::Set, "NAME",
     [](const Call& c) {
       // The written value is converted to a string and assigned to Name.
       c.self<TfsXMLItem>().Name = c.written().toString();
       return none();
     }},
    {xmlItemClass, Handler::Get, "PARENT",
     [](const Call& c) { return object(c.self<TfsXMLItem>().Parent()); }},
    {xmlItemClass, Handler::Get, "TEXT",
     [](const Call& c) { return Variant(c.self<TfsXMLItem>().Text()); }},
    {xmlItemClass, Handler::Set, "TEXT",
     [](const Call& c) {
       c.self<TfsXMLItem>().SetText(c.written().toString());
       return none();
     }},
    // TfsXMLDocument
    {xmlDocumentClass, Handler::Method, "CREATE",
     [](const Call& c) { return object(&c.self<TfsXMLDocument>()); }},
    {xmlDocumentClass, Handler::Method, "SAVETOSTREAM",
     [](const Call& c) {
       const TfsXMLDocument& self = c.self<TfsXMLDocument>();
       saveXml(self, c.required<Stream>(0));
       return none();
     }},
    {xmlDocumentClass, Handler::Method, "LOADFROMSTREAM",
     [](const Call& c) {
       TfsXMLDocument& self = c.self<TfsXMLDocument>();
       loadXml(self, c.required<Stream>(0));
       return none();
     }},
    {xmlDocumentClass, Handler::Method, "SAVETOFILE",
     [](const Call& c) {
       const TfsXMLDocument& self = c.self<TfsXMLDocument>();
       const std::string name = c.text(0);
       if (!writeFileAtomic(osPath(name), self.SaveToText()))
         raiseFile(msg::kCannotCreateFile, name);
       return none();
     }},
    {xmlDocumentClass, Handler::Method, "LOADFROMFILE",
     [](const Call& c) {
       TfsXMLDocument& self = c.self<TfsXMLDocument>();
       const std::string name = c.text(0);
       const std::optional<std::string> bytes = readFileBytes(osPath(name));
       if (!bytes) raiseFile(msg::kCannotOpenFile, name);
       self.LoadFromText(*bytes);
       return none();
     }},
    {xmlDocumentClass, Handler::Get, "ROOT",
     [](const Call& c) { return object(&c.self<TfsXMLDocument>().Root()); }},
};

using BranchKey = std::pair<const HostClass*, std::string_view>;

// The three maps are built once, on the first call, and indexed by the handler's numeric value:
// Method 0, Get 1, Set 2. The keys keep string_views into kBranches, whose literals live for the
// whole process. If a key repeats, emplace keeps the first row.
const std::map<BranchKey, Branch>& branches(Handler handler) {
  static const auto tables = [] {
    std::array<std::map<BranchKey, Branch>, 3> t;
    for (const BranchEntry& e : kBranches)
      t[static_cast<std::size_t>(e.handler)].emplace(BranchKey{&e.cls(), e.name}, e.run);
    return t;
  }();
  return tables[static_cast<std::size_t>(handler)];
}

// The answer is nullptr when no row matches, and every event wrapper below then returns 0.
Branch branchOf(Handler handler, const HostClass* classType, std::string_view upperName) {
  const auto& table = branches(handler);
  auto it = table.find(BranchKey{classType, upperName});
  return it == table.end() ? nullptr : it->second;
}

// The handler of a member, its branch found once at registration.
TfsMethodCallEvent methodEvent(const HostClass& cls, std::string_view upperName) {
  // The lookup happens once, at registration. The lambda keeps only the function pointer and
  // ignores the class and name it is called with.
  const Branch run = branchOf(Handler::Method, &cls, upperName);
  return [run](HandleObject* instance, const HostClass*, std::string_view, Variant& params) {
    return run ? run(Call{instance, params}) : Variant(0);
  };
}
TfsPropertyGetEvent getEvent(const HostClass& cls, std::string_view upperName) {
  const Branch run = branchOf(Handler::Get, &cls, upperName);
  return [run](HandleObject* instance, const HostClass*, std::string_view) {
    // A getter receives a null params, so every arg() it might read is null.
    Variant params = Variant::null();
    return run ? run(Call{instance, params}) : Variant(0);
  };
}
TfsPropertySetEvent setEvent(const HostClass& cls, std::string_view upperName) {
  const Branch run = branchOf(Handler::Set, &cls, upperName);
  return [run](HandleObject* instance, const HostClass*, std::string_view, const Variant& value) {
    Variant params = Variant::null();
    // The branch's result is discarded, because a setter event returns nothing.
    if (run) run(Call{instance, params, &value});
  };
}

// ---- the registration table ---------------------------------------------------------------

enum class MemberKind : std::uint8_t {
  Method,           // text: the prototype
  Constructor,      // text: the prototype
  Property,         // text: the name; type; readOnly
  IndexProperty,    // text: the name; indexTypes; type; readOnly
  DefaultProperty,  // as IndexProperty, and the class's default
};

// Defaults cover methods and constructors, which use only kind and text.
struct Member {
  MemberKind kind;
  std::string_view text;
  std::string_view type = {};
  std::string_view indexTypes = {};
  bool readOnly = false;
};

// The ancestor is given by name, and the root class uses an empty string.
struct ClassEntry {
  const HostClass& (*cls)();
  std::string_view ancestor;
  std::vector<Member> members;
};

using K = MemberKind;

// Entry order matters: firstMethods and MethodPrototypes derive their indices from it, and the
// constructor passes each entry's position to AddClassLater.
const std::vector<ClassEntry>& classTable() {
  static const std::vector<ClassEntry> table = {
      {ObjectClass,
       "",
       {{K::Constructor, "constructor Create"},
        {K::Method, "procedure Free"},
        {K::Method, "function ClassName: String"}}},
      {PersistentClass, "TObject", {{K::Method, "procedure Assign(Source: TPersistent)"}}},
      {listClass,
       "TObject",
       {{K::Method, "function Add(Item: TObject): Integer"},
        {K::Method, "procedure Clear"},
        {K::Method, "procedure Delete(Index: Integer)"},
        {K::Method, "function IndexOf(Item: TObject): Integer"},
        {K::Method, "procedure Insert(Index: Integer; Item: TObject)"},
        {K::Method, "function Remove(Item: TObject): Integer"},
        {K::Property, "Count", "Integer", "", true},
        {K::DefaultProperty, "Items", "TObject", "Integer"}}},
      {stringsClass,
       "TPersistent",
       {{K::Method, "function Add(const S: string): Integer"},
        {K::Method, "function AddObject(const S: string; AObject: TObject): Integer"},
        {K::Method, "procedure Clear"},
        {K::Method, "procedure Delete(Index: Integer)"},
        {K::Method, "function IndexOf(const S: string): Integer"},
        {K::Method, "function IndexOfName(const Name: string): Integer"},
        {K::Method, "function IndexOfObject(AObject: TObject): Integer"},
        {K::Method, "procedure Insert(Index: Integer; const S: string)"},
        {K::Method, "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)"},
        {K::Method, "procedure LoadFromFile(const FileName: string)"},
        {K::Method, "procedure LoadFromStream(Stream: TStream)"},
        {K::Method, "procedure SaveToFile(const FileName: string)"},
        {K::Method, "procedure SaveToStream(Stream: TStream)"},
        {K::Property, "CommaText", "string"},
        {K::Property, "Count", "Integer", "", true},
        {K::IndexProperty, "Names", "string", "Integer", true},
        {K::IndexProperty, "Objects", "TObject", "Integer"},
        {K::IndexProperty, "Values", "string", "String"},
        {K::DefaultProperty, "Strings", "string", "Integer"},
        {K::Property, "Text", "string"}}},
      {StringListClass,
       "TStrings",
       {{K::Method, "function Find(s: String; var Index: Integer): Boolean"},
        {K::Method, "procedure Sort"},
        {K::Property, "Duplicates", "TDuplicates"},
        {K::Property, "Sorted", "Boolean"}}},
      {streamClass,
       "TObject",
       {{K::Method, "function Read(var Buffer: string; Count: Longint): Longint"},
        {K::Method, "function Write(Buffer: string; Count: Longint): Longint"},
        {K::Method, "function Seek(Offset: Longint; Origin: Word): Longint"},
        {K::Method, "function CopyFrom(Source: TStream; Count: Longint): Longint"},
        {K::Property, "Position", "Longint"},
        {K::Property, "Size", "Longint", "", true}}},
      {fileStreamClass,
       "TStream",
       {{K::Constructor, "constructor Create(Filename: String; Mode: Word)"}}},
      {memoryStreamClass,
       "TStream",
       {{K::Method, "procedure Clear"},
        {K::Method, "procedure LoadFromStream(Stream: TStream)"},
        {K::Method, "procedure LoadFromFile(Filename: String)"},
        {K::Method, "procedure SaveToStream(Stream: TStream)"},
        {K::Method, "procedure SaveToFile(Filename: String)"}}},
      {ComponentClass,
       "TPersistent",
       {{K::Constructor, "constructor Create(AOwner: TComponent)"},
        {K::Property, "Owner", "TComponent", "", true}}},
      {xmlItemClass,
       "TObject",
       {{K::Constructor, "constructor Create"},
        {K::Method, "procedure AddItem(Item: TfsXMLItem)"},
        {K::Method, "procedure Clear"},
        {K::Method, "procedure InsertItem(Index: Integer; Item: TfsXMLItem)"},
        {K::Method, "function Add: TfsXMLItem"},
        {K::Method, "function Find(const Name: String): Integer"},
        {K::Method, "function FindItem(const Name: String): TfsXMLItem"},
        {K::Method, "function Prop(const Name: String): String"},
        {K::Method, "function Root: TfsXMLItem"},
        {K::Property, "Data", "Integer"},
        {K::Property, "Count", "Integer", "", true},
        {K::DefaultProperty, "Items", "TfsXMLItem", "Integer", true},
        {K::Property, "Name", "String"},
        {K::Property, "Parent", "TfsXMLItem", "", true},
        {K::Property, "Text", "String"}}},
      {xmlDocumentClass,
       "TObject",
       {{K::Constructor, "constructor Create"},
        {K::Method, "procedure SaveToStream(Stream: TStream)"},
        {K::Method, "procedure LoadFromStream(Stream: TStream)"},
        {K::Method, "procedure SaveToFile(const FileName: String)"},
        {K::Method, "procedure LoadFromFile(const FileName: String)"},
        {K::Property, "Root", "TfsXMLItem", "", true}}},
  };
  return table;
}

// fmCreate and the mode and share flags feed TFileStream.Create's Mode, and the soFrom values feed
// Seek's Origin.
constexpr IntegerConstant kConstants[] = {
    {"fmCreate", 65535},     {"fmOpenRead", 0},        {"fmOpenWrite", 1},
    {"fmOpenReadWrite", 2},  {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32},
    {"fmShareDenyNone", 64}, {"soFromBeginning", 0},   {"soFromCurrent", 1},
    {"soFromEnd", 2},
};
// The assertion fixes the count that the constructor passes to AddDeferred.
static_assert(std::size(kConstants) == 10);

// The member's name as its handler receives it.
std::string upperNameOf(const Member& m) {
  // For "function ClassName: String", dropping through the first space leaves "ClassName: String",
  // which is cut at ':' to give CLASSNAME. "procedure Free" finds no delimiter and keeps "Free".
  // With no space at all, npos + 1 wraps to 0, so nothing is removed.
  if (m.kind == K::Method || m.kind == K::Constructor) {
    std::string_view s = m.text;
    s.remove_prefix(std::min(s.find(' ') + 1, s.size()));
    const std::size_t end = s.find_first_of("(:; ");
    return cp1251::upperAscii(s.substr(0, end));
  }
  // For properties, the text is the bare name.
  return cp1251::upperAscii(m.text);
}

bool isRoutine(const Member& m) {
  return m.kind == K::Method || m.kind == K::Constructor;
}

// The prototypes of the classes' methods and constructors (a constructor's as the class item
// reads it), in table order, and their descriptions, each read at its first request, once per
// process: a start reads only the prototypes of the members its scripts use.
struct MethodPrototypes {
  // Prototypes are collected for every class in table order. Constructor prototypes are rewritten
  // by ConstructorPrototype, and parsed gets one empty slot per text.
  MethodPrototypes() {
    for (const ClassEntry& entry : classTable())
      for (const Member& m : entry.members)
        if (isRoutine(m))
          texts.push_back(m.kind == K::Constructor ? TfsClassVariable::ConstructorPrototype(m.text)
                                                   : std::string(m.text));
    parsed.resize(texts.size());
  }
  std::vector<std::string> texts;
  // The mutex guards parsed, whose slots are filled on demand and possibly from several threads.
  std::mutex mutex;
  std::vector<std::unique_ptr<TfsCustomVariable>> parsed;
};

MethodPrototypes& methodPrototypes() {
  static MethodPrototypes prototypes;
  return prototypes;
}

// Each call takes the lock, parses the slot on its first request, and later returns the same
// object. The reference stays valid for the process because the slots are never reset. at() throws
// std::out_of_range for a bad index.
const TfsCustomVariable& describedMethod(std::size_t index) {
  MethodPrototypes& prototypes = methodPrototypes();
  const std::lock_guard lock(prototypes.mutex);
  std::unique_ptr<TfsCustomVariable>& slot = prototypes.parsed.at(index);
  if (!slot) slot = ParseRoutinePrototype(prototypes.texts.at(index));
  return *slot;
}

// The index of each class's first method or constructor among all the table's
// (methodPrototypes).
const std::vector<std::size_t>& firstMethods() {
  // Each value is the running count of routines in earlier entries. TObject has 3 and TPersistent
  // 1, so the list starts 0, 3, 4, and TList's 6 routines put TStrings at 10.
  static const std::vector<std::size_t> starts = [] {
    std::vector<std::size_t> v;
    std::size_t next = 0;
    for (const ClassEntry& entry : classTable()) {
      v.push_back(next);
      next += static_cast<std::size_t>(
          std::count_if(entry.members.begin(), entry.members.end(), isRoutine));
    }
    return v;
  }();
  return starts;
}

// The members of the class of classTable()[index], added when its item is made.
void addMembers(TfsClassVariable& item, std::size_t index) {
  const ClassEntry& entry = classTable()[index];
  const HostClass& cls = entry.cls();
  // next advances through the members in the same order MethodPrototypes used, so at is always
  // this routine's slot.
  std::size_t next = firstMethods()[index];
  const MethodPrototypes& prototypes = methodPrototypes();
  for (const Member& m : entry.members) {
    const std::string upper = upperNameOf(m);
    switch (m.kind) {
      case K::Method:
      case K::Constructor: {
        // The name and result type come from the prototype's head now, the parameters from
        // the description at their first use.
        const std::size_t at = next++;
        const std::string& text = prototypes.texts.at(at);
        // Only the head is read now. If it cannot be read, the method is added from its whole text
        // with just the handler, without the lazy description.
        std::optional<TfsRoutineHeader> header = ReadRoutineHeader(text);
        if (header)
          item.AddMethod(std::move(header->Name), std::move(header->TypeName), text,
                         methodEvent(cls, upper), &describedMethod, at);
        else
          item.AddMethod(text, methodEvent(cls, upper));
        break;
      }
      case K::Property:
        // Read-only properties get an empty set event.
        item.AddProperty(std::string(m.text), m.type, getEvent(cls, upper),
                         m.readOnly ? TfsPropertySetEvent() : setEvent(cls, upper));
        break;
      case K::IndexProperty:
      case K::DefaultProperty: {
        // Both directions reach the one method handler, as NAME.GET and NAME.SET.
        const Branch get = branchOf(Handler::Method, &cls, upper + ".GET");
        const Branch set = branchOf(Handler::Method, &cls, upper + ".SET");
        TfsMethodCallEvent event = [get, set](HandleObject* instance, const HostClass*,
                                              std::string_view name, Variant& params) {
          // The direction is chosen from the name the event receives: any name ending in ".SET"
          // writes, and everything else reads.
          const Branch run = name.ends_with(".SET") ? set : get;
          return run ? run(Call{instance, params}) : Variant(0);
        };
        if (m.kind == K::DefaultProperty)
          item.AddDefaultProperty(m.text, m.indexTypes, m.type, std::move(event), m.readOnly);
        else
          item.AddIndexProperty(m.text, m.indexTypes, m.type, std::move(event), m.readOnly);
        break;
      }
    }
  }
}

}  // namespace

// ---- Free ------------------------------------------------------------------------------------

void FreeObject(HandleObject& object) {
  // The instance's event handlers are removed first, so none can fire for an object that is going
  // away.
  if (TfsEventList* events = GlobalEventList()) events->RemoveInstanceEvents(&object);
  HandleTable& table = HandleTable::instance();
  const HandleTable::Id id = table.idOf(&object);
  // When the table owns the object, releasing its id ends the object, and nothing else is needed.
  if (table.owns(&object)) {
    table.release(id);
    return;
  }
  // An XML item inside a tree is detached from its parent, and the returned owner is reset, which
  // destroys it.
  if (auto* item = dynamic_cast<TfsXMLItem*>(&object); item && item->Parent()) {
    item->Detach().reset();
    return;
  }
  // Held by its owner outside scripts (a document's root, a host's list): the id goes, the
  // object stays with its owner.
  if (id) table.release(id);
}

// Without a global script, nothing is registered. AddedBy is set to this while adding, the same
// pointer the destructor later passes to RemoveItems, and it is cleared afterwards.
TClassBindings::TClassBindings() {
  TfsScript* g = GlobalScript();
  if (!g) return;
  g->AddedBy = this;
  // As AddConst: a name the chain already knows is not added.
  g->AddDeferred(std::make_shared<IntegerConstantRows>(kConstants), std::size(kConstants), true);
  // The three names are the values of the Duplicates property's TDuplicates type.
  g->AddEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
  // Each class becomes its item, with its members, when a script first uses it.
  const std::vector<ClassEntry>& table = classTable();
  // Passing i lets addMembers find classTable()[i] and its firstMethods start when the class is
  // first used.
  for (std::size_t i = 0; i < table.size(); ++i)
    g->AddClassLater(table[i].cls(), table[i].ancestor, &addMembers, i);
  g->AddedBy = nullptr;
}

// The destructor removes what the constructor added to the global script, if one still exists.
TClassBindings::~TClassBindings() {
  if (TfsScript* g = GlobalScript()) g->RemoveItems(this);
}

std::unique_ptr<EngineService> StartClassBindings() {
  return std::make_unique<TClassBindings>();
}

}  // namespace kv::engine
