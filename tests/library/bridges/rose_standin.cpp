/*
 * Stands in for the Rose.Application server inside the test process: the constructor registers a
 * factory under the prog id, and each creation makes an App whose RecordingDispatch object opens
 * fixture text into a Model. parseFixture turns the text into Items, makeModel gives every item
 * and the model its own object, and collection builds a fresh list object at each call. State owns
 * every App and Model for its whole life, and member wraps each handler so that the gone flag and
 * the switches answer first. Handlers reach State only through a weak reference.
 */
#include "tests/library/bridges/rose_standin.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/runtime/values/ole_registry.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"

namespace kv::testing {

using engine::DispatchPtr;
using engine::IntrusivePtr;
using engine::kOleOk;
using engine::makeIntrusive;
using engine::OleStatus;
using engine::Variant;

namespace {

// The name the constructor registers and the destructor removes.
constexpr std::string_view kProgId = "Rose.Application";

// One fixture line: a category or a class, its id, its parent id as written, and its display name;
// object is set by makeModel after parsing.
struct Item {
  bool category = false;
  std::string id;
  std::string parent;  // the category of a class, the parent of a category ("-" for none)
  // Read from the fixture for categories only; classes keep false.
  bool topLevel = false;
  std::string name;
  DispatchPtr object;
};

// A loaded fixture: items stay in file order, which is the order select returns them in, and
// modifiable starts true until the Model object's Modifiable puts a value.
struct Model {
  std::string name;
  std::vector<Item> items;
  bool modifiable = true;
  DispatchPtr object;
};

// gone is set by Exit and turns every member of the app and its objects into kRoseGone; current is
// replaced by each successful open and cleared by UnLoad of that same model.
struct App {
  bool visible = false;
  bool gone = false;
  std::shared_ptr<Model> current;
};

// The next word of a line (blanks and tabs between words).
std::string_view nextWord(std::string_view& rest) {
  // Only space and tab separate words, so a '\r' would stay inside a word; parseFixture strips it
  // before splitting.
  const auto isGap = [](char c) { return c == ' ' || c == '\t'; };
  while (!rest.empty() && isGap(rest.front())) rest.remove_prefix(1);
  // Leading gaps are consumed first, then the word; rest keeps the gap after it. For "  c1 - 1"
  // the word is "c1" and rest becomes " - 1".
  std::size_t n = 0;
  while (n < rest.size() && !isGap(rest[n])) ++n;
  const std::string_view word = rest.substr(0, n);
  rest.remove_prefix(n);
  return word;
}

// Strips spaces and tabs from both ends; an all-blank input gives an empty string, and "  A B "
// gives "A B".
std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// The items of a fixture text; nothing for a line Rose would not read.
std::optional<std::vector<Item>> parseFixture(std::string_view text) {
  std::vector<Item> items;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no LF left, the last line is the whole rest and text becomes empty, which ends the
    // loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Drops the CR of a CR LF ending, so text made by fixture() parses line by line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    const std::string_view kind = nextWord(rest);
    // Blank lines and lines whose first word starts with '#' are skipped, even when '#' is glued
    // to the next word.
    if (kind.empty() || kind.front() == '#') continue;
    Item item;
    item.category = kind == "category";
    // Any other first word, such as "package", rejects the whole fixture, which open turns into
    // kOleException.
    if (!item.category && kind != "class") return std::nullopt;
    item.id = nextWord(rest);
    item.parent = nextWord(rest);
    if (item.category) {
      const std::string_view top = nextWord(rest);
      // Only the exact words "0" and "1" are accepted.
      if (top != "0" && top != "1") return std::nullopt;
      item.topLevel = top == "1";
    }
    // A line without an id or a parent rejects the fixture; the name may be empty. For "category
    // c3 -  1  Учет" the id is c3, the parent "-", TopLevel true, and the name the rest after
    // trimming.
    if (item.id.empty() || item.parent.empty()) return std::nullopt;
    item.name = trimmed(rest);
    items.push_back(std::move(item));
  }
  return items;
}

// The file's name without its folder and extension.
std::string modelNameOf(std::string_view file) {
  // Both slash kinds count as folder separators; a name without a dot makes rfind give npos, so
  // substr keeps it whole. "dir/shop.mdl" gives "shop".
  const auto slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return std::string(file.substr(0, file.rfind('.')));
}

}  // namespace

// weak_from_this works here because every State is owned by the shared_ptr the RoseStandIn
// constructor makes.
struct RoseStandIn::State : std::enable_shared_from_this<State> {
  // Shared with every object made and with RoseStandIn::log.
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  RoseSwitches switches;
  // Everything made lives here until the stand-in goes; the objects' members reach it only
  // through a weak reference, so no object keeps another alive in a cycle.
  std::vector<std::shared_ptr<App>> apps;
  // Every model ever loaded is kept, replaced or unloaded ones too, so the raw Model pointers
  // captured by handlers stay valid while State lives.
  std::vector<std::shared_ptr<Model>> models;

  using Handler = std::function<OleStatus(std::span<Variant> args, Variant* result)>;

  // The label becomes the object part of each log entry.
  IntrusivePtr<RecordingDispatch> object(std::string label) {
    return makeIntrusive<RecordingDispatch>(log, std::move(label));
  }

  // Adds a member to an object of the application: the one place where a gone server and the
  // switches answer before the member itself.
  void member(RecordingDispatch& o, App* app, std::string name, Handler h) {
    o.on(name,
         [self = weak_from_this(), app, name, h = std::move(h)](std::span<Variant> a,
                                                                Variant* r) -> OleStatus {
           // The order is fixed: a destroyed State or an exited app gives kRoseGone, then a
           // failing name gives kOleException, then a canned answer replaces the handler; app is
           // read only after s is known to be alive.
           const auto s = self.lock();
           if (!s || app->gone) return kRoseGone;
           if (s->switches.failing.contains(name)) return engine::kOleException;
           if (const auto it = s->switches.answers.find(name); it != s->switches.answers.end()) {
             // A canned answer skips the member's own effect.
             if (r) *r = it->second;
             return kOleOk;
           }
           return h(a, r);
         });
  }
  void value(RecordingDispatch& o, App* app, std::string name, Variant v) {
    member(o, app, std::move(name), [v = std::move(v)](std::span<Variant>, Variant* r) {
      if (r) *r = v;
      return kOleOk;
    });
  }

  // A new collection of these objects: Count, GetAt(i) from 1, Remove(item).
  DispatchPtr collection(App* app, std::string label, std::vector<DispatchPtr> objects) {
    auto c = object(std::move(label));
    // The list is shared by the three members and owned by this collection alone, so Remove never
    // changes the model's items.
    auto items = std::make_shared<std::vector<DispatchPtr>>(std::move(objects));
    member(*c, app, "Count", [items](std::span<Variant>, Variant* r) {
      if (r) *r = Variant(static_cast<std::int32_t>(items->size()));
      return kOleOk;
    });
    member(*c, app, "GetAt", [items](std::span<Variant> a, Variant* r) {
      if (a.size() != 1) return engine::kOleBadParamCount;
      if (!a[0].isInteger()) return engine::kOleTypeMismatch;
      const std::int64_t i = a[0].toInt64();
      // Positions count from 1: with three items, 1 to 3 are valid, while 0 or 4 give
      // kOleException.
      if (i < 1 || i > static_cast<std::int64_t>(items->size())) return engine::kOleException;
      if (r) *r = Variant((*items)[static_cast<std::size_t>(i - 1)]);
      return kOleOk;
    });
    // Matches by object identity; removing an object that is absent, or already removed, still
    // answers success.
    member(*c, app, "Remove", [items, self = weak_from_this()](std::span<Variant> a, Variant*) {
      if (a.size() != 1) return engine::kOleBadParamCount;
      if (!a[0].isDispatch()) return engine::kOleTypeMismatch;
      const auto s = self.lock();
      // refuseRemove answers success and leaves the list untouched.
      if (s && s->switches.refuseRemove) return kOleOk;
      const auto it = std::find_if(items->begin(), items->end(), [&](const DispatchPtr& p) {
        return p.get() == a[0].dispatch();
      });
      if (it != items->end()) items->erase(it);
      return kOleOk;
    });
    return c;
  }

  // Whether the item lies in the category (or below it); cycles in a fixture end the climb.
  static bool within(const Model& m, const Item& item, std::string_view category) {
    // The climb starts at the parent, so a category is never within itself: c1 asked about c1
    // checks "-" only and answers false. For class k2 (parent c2, whose parent is c1) asked about
    // c1, it checks c2, then c1, and answers true; at most items+1 steps end a parent cycle.
    std::string_view up = item.parent;
    for (std::size_t steps = 0; steps <= m.items.size(); ++steps) {
      if (up == category) return true;
      const auto parent = std::find_if(m.items.begin(), m.items.end(),
                                       [&](const Item& i) { return i.category && i.id == up; });
      if (parent == m.items.end()) return false;
      up = parent->parent;
    }
    return false;
  }

  // The objects of the model's classes or categories, those in `category` only when given.
  static std::vector<DispatchPtr> select(const Model& m, bool categories,
                                         const std::string* category) {
    // A null category takes every item of the asked kind.
    std::vector<DispatchPtr> out;
    for (const Item& i : m.items)
      if (i.category == categories && (!category || within(m, i, *category)))
        out.push_back(i.object);
    return out;
  }

  void addListMembers(RecordingDispatch& o, App* app, const Model* m,
                      std::optional<std::string> category) {
    // The list is rebuilt from the model at every call, so each call returns a new collection
    // object.
    member(o, app, "GetAllClasses", [this, app, m, category](std::span<Variant>, Variant* r) {
      if (r)
        *r =
            Variant(collection(app, "Classes", select(*m, false, category ? &*category : nullptr)));
      return kOleOk;
    });
    member(o, app, "GetAllCategories", [this, app, m, category](std::span<Variant>, Variant* r) {
      if (r)
        *r = Variant(
            collection(app, "Categories", select(*m, true, category ? &*category : nullptr)));
      return kOleOk;
    });
  }

  // Every item gets an object labelled Cat[id] or Class[id] answering Name and GetUniqueID;
  // categories also answer TopLevel and lists limited to what lies below them.
  std::shared_ptr<Model> makeModel(App* app, std::string name, std::vector<Item> items) {
    auto m = std::make_shared<Model>();
    m->name = std::move(name);
    m->items = std::move(items);
    const Model* model = m.get();
    for (Item& i : m->items) {
      auto o = object((i.category ? "Cat[" : "Class[") + i.id + "]");
      value(*o, app, "Name", Variant(i.name));
      value(*o, app, "GetUniqueID", Variant(i.id));
      if (i.category) {
        value(*o, app, "TopLevel", Variant(i.topLevel));
        addListMembers(*o, app, model, i.id);
      }
      i.object = o;
    }
    auto o = object("Model");
    Model* mm = m.get();
    value(*o, app, "Name", Variant(m->name));
    // No argument reads the flag, one boolean puts it, and any other count gives
    // kOleBadParamCount.
    member(*o, app, "Modifiable", [mm](std::span<Variant> a, Variant* r) {
      if (a.empty()) {
        if (r) *r = Variant(mm->modifiable);
        return kOleOk;
      }
      if (a.size() != 1) return engine::kOleBadParamCount;
      if (!a[0].isBoolean()) return engine::kOleTypeMismatch;
      mm->modifiable = a[0].toBool();
      return kOleOk;
    });
    member(*o, app, "UnLoad", [app, mm](std::span<Variant>, Variant*) {
      // Unloading a model that is no longer current leaves current as it is.
      if (app->current.get() == mm) app->current.reset();
      return kOleOk;
    });
    addListMembers(*o, app, model, std::nullopt);
    member(*o, app, "FindItemWithID", [mm](std::span<Variant> a, Variant* r) {
      if (a.size() != 1) return engine::kOleBadParamCount;
      if (!a[0].isString()) return engine::kOleTypeMismatch;
      const auto it = std::find_if(mm->items.begin(), mm->items.end(),
                                   [&](const Item& i) { return i.id == a[0].str(); });
      // An unknown id, or one differing only in case such as "C1", answers empty rather than an
      // error; classes and categories are searched alike.
      if (r) *r = it == mm->items.end() ? Variant() : Variant(it->object);
      return kOleOk;
    });
    m->object = o;
    models.push_back(m);
    return m;
  }

  // Reads the fixture the argument names and makes it the application's current model.
  OleStatus open(App* app, const Variant& file, Variant* r) {
    if (!file.isString()) return engine::kOleTypeMismatch;
    // A failed read or parse gives kOleException and leaves the current model as it was.
    const auto bytes = kv::readFileBytes(kv::osPath(file.str()));
    if (!bytes) return engine::kOleException;
    auto items = parseFixture(*bytes);
    if (!items) return engine::kOleException;
    // The model is named after the file as passed, so "…/shop.mdl" becomes "shop".
    app->current = makeModel(app, modelNameOf(file.str()), std::move(*items));
    if (r) *r = Variant(app->current->object);
    return kOleOk;
  }

  DispatchPtr makeApplication() {
    auto app = std::make_shared<App>();
    // Each creation adds an App, so applications() counts every one ever made.
    apps.push_back(app);
    App* a = app.get();
    auto o = object("Rose");
    member(*o, a, "OpenRoseModel", [this, a](std::span<Variant> args, Variant* r) {
      if (args.size() != 2) return engine::kOleBadParamCount;
      // The second argument must be a boolean, but its value is not used.
      if (!args[1].isBoolean()) return engine::kOleTypeMismatch;
      return open(a, args[0], r);
    });
    member(*o, a, "OpenModel", [this, a](std::span<Variant> args, Variant* r) {
      if (args.size() != 1) return engine::kOleBadParamCount;
      return open(a, args[0], r);
    });
    member(*o, a, "CurrentModel", [a](std::span<Variant>, Variant* r) {
      if (r) *r = a->current ? Variant(a->current->object) : Variant();
      return kOleOk;
    });
    member(*o, a, "Visible", [a](std::span<Variant> args, Variant* r) {
      if (args.empty()) {
        if (r) *r = Variant(a->visible);
        return kOleOk;
      }
      // A put takes the last argument as the new value.
      a->visible = args.back().toBool();
      return kOleOk;
    });
    member(*o, a, "Exit", [a](std::span<Variant>, Variant*) {
      // Only sets the flag; the App and its objects stay in place and answer kRoseGone from then
      // on.
      a->gone = true;
      return kOleOk;
    });
    return o;
  }
};

RoseStandIn::RoseStandIn()
    : state_(std::make_shared<State>()), log(state_->log), switches(state_->switches) {
  // The factory holds only a weak reference, so it yields an empty DispatchPtr rather than touch a
  // destroyed State.
  engine::RegisterProgId(kProgId, [w = std::weak_ptr<State>(state_)]() -> DispatchPtr {
    const auto s = w.lock();
    return s ? s->makeApplication() : DispatchPtr();
  });
}

RoseStandIn::~RoseStandIn() {
  engine::UnregisterProgId(kProgId);
}

int RoseStandIn::applications() const {
  return static_cast<int>(state_->apps.size());
}

RoseAppState RoseStandIn::app(int index) const {
  const auto& apps = state_->apps;
  // A negative index picks the last app; no apps or an index out of range gives a default
  // RoseAppState.
  if (index < 0) index = static_cast<int>(apps.size()) - 1;
  if (index < 0 || index >= static_cast<int>(apps.size())) return {};
  const App& a = *apps[static_cast<std::size_t>(index)];
  // modifiable and modelName are filled only while a model is current.
  RoseAppState out{a.visible, a.gone, a.current != nullptr, false, {}};
  if (a.current) {
    out.modifiable = a.current->modifiable;
    out.modelName = a.current->name;
  }
  return out;
}

std::string RoseStandIn::fixture(std::initializer_list<std::string_view> utf8Lines) {
  std::string out;
  // Every line, the last included, ends in CR LF after its CP1251 conversion.
  for (std::string_view l : utf8Lines) out += cp1251::fromUtf8(l) + "\r\n";
  return out;
}

}  // namespace kv::testing
