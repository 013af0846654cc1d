#include "engine/runtime/script.h"

#include <algorithm>

#include "engine/runtime/alloc_limits.h"
#include "engine/runtime/engine_globals.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/finally.h"
#include "engine/runtime/statements.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// Up to this many items a lookup compares the stored hashes in list order; beyond, it uses the
// hash index.
constexpr std::size_t kLinearLookupLimit = 16;

}  // namespace

constexpr std::string_view kStringHelperName = "__StringHelper";
constexpr std::string_view kArrayHelperName = "__ArrayHelper";

std::uint32_t TfsDeferredItems::Hash(std::size_t row) const {
  return FoldedHash(Name(row));
}

// The classes of AddClassLater: made with their ancestor's default property and their members
// when first used, as AddClass followed by the members would have made them.
class TfsScript::LaterClasses final : public TfsDeferredItems {
 public:
  struct Row {
    const HostClass* cls;
    std::string ancestor;
    ClassMembers members;
    std::size_t arg;
  };
  std::string_view Name(std::size_t row) const override { return rows[row].cls->name(); }
  TfsTypeCode TypeCode(std::size_t) const override { return tcClass; }
  const HostClass* ClassOf(std::size_t row) const override { return rows[row].cls; }
  std::unique_ptr<TfsCustomVariable> Make(std::size_t row, const TfsScript& script) const override {
    const Row r = rows[row];  // a copy: the members may register more classes
    auto cls = std::make_unique<TfsClassVariable>(*r.cls, r.ancestor);
    if (const TfsClassVariable* ancestor = script.FindClass(r.ancestor))
      cls->DefaultProperty = ancestor->DefaultProperty;
    if (r.members) r.members(*cls, r.arg);
    return cls;
  }
  std::vector<Row> rows;
};

TfsScript::TfsScript() : mainBlock_(this, {}, {}) {}

void TfsScript::makeHelpers() const {
  if (!helpersPending_) return;
  helpersPending_ = false;
  auto strings = std::make_unique<TfsStringHelper>();
  auto arrays = std::make_unique<TfsArrayHelper>(std::string(kArrayHelperName), -1, tcVariant, "");
  std::vector<Entry> front;
  front.reserve(items_.size() + 2);
  TfsCustomVariable* s = strings.get();
  TfsCustomVariable* a = arrays.get();
  front.push_back({s, std::move(strings), nullptr, FoldedHash(s->Name)});
  front.push_back({a, std::move(arrays), nullptr, FoldedHash(a->Name)});
  for (Entry& e : items_) front.push_back(std::move(e));
  items_ = std::move(front);
  rebuildIndex();
}

TfsScript::~TfsScript() {
  helpersPending_ = false;  // a lookup while the items go must not add to the list
  // The items go first to last, as Clear frees them; the statements after them.
  for (Entry& e : items_) e.owned.reset();
  items_.clear();
  slots_.clear();
  mainBlock_.Clear();
  laterClasses_.clear();
  deferredSets_.clear();
}

TfsCustomVariable* TfsScript::Add(std::unique_ptr<TfsCustomVariable> item) {
  TfsCustomVariable* raw = item.get();
  if (!raw) return nullptr;
  append(raw, std::move(item));
  return raw;
}

void TfsScript::AddShared(TfsCustomVariable* item) {
  if (!item) return;
  append(item, nullptr);
}

void TfsScript::append(TfsCustomVariable* item, std::unique_ptr<TfsCustomVariable> owned) {
  items_.push_back({item, std::move(owned), nullptr, FoldedHash(item->Name)});
  indexLast();
}

void TfsScript::indexLast() {
  if (slots_.empty()) {
    if (items_.size() > kLinearLookupLimit) rebuildIndex();
  } else if (items_.size() * 2 > slots_.size()) {
    rebuildIndex();
  } else {
    indexSlot(static_cast<std::uint32_t>(items_.size() - 1));
  }
}

void TfsScript::AddDeferred(std::shared_ptr<const TfsDeferredItems> rows, std::size_t count) {
  if (!rows || count == 0) return;
  Reserve(count);
  const TfsDeferredItems& table = *rows;
  deferredSets_.push_back(std::make_unique<DeferredSet>(DeferredSet{std::move(rows), AddedBy}));
  const DeferredSet* set = deferredSets_.back().get();
  for (std::size_t row = 0; row < count; ++row) {
    Entry& e = items_.emplace_back(Entry{nullptr, nullptr, set, table.Hash(row)});
    e.row = static_cast<std::uint32_t>(row);
    indexLast();
  }
}

bool TfsScript::AddClassLater(const HostClass& classRef, std::string_view ancestorName,
                              ClassMembers members, std::size_t arg) {
  if (Sees(classRef.name())) return false;
  auto it = std::find_if(laterClasses_.begin(), laterClasses_.end(),
                         [&](const auto& later) { return later.first == AddedBy; });
  if (it == laterClasses_.end()) {
    auto later = std::make_shared<LaterClasses>();
    laterClasses_.emplace_back(AddedBy, later);
    deferredSets_.push_back(std::make_unique<DeferredSet>(DeferredSet{later, AddedBy}));
    it = laterClasses_.end() - 1;
  }
  LaterClasses& later = *it->second;
  const DeferredSet* set = nullptr;
  for (const auto& s : deferredSets_)
    if (s->rows.get() == &later) set = s.get();
  later.rows.push_back({&classRef, std::string(ancestorName), members, arg});
  Entry& e = items_.emplace_back(Entry{nullptr, nullptr, set, FoldedHash(classRef.name())});
  e.row = static_cast<std::uint32_t>(later.rows.size() - 1);
  indexLast();
  return true;
}

TfsCustomVariable* TfsScript::make(std::size_t index) const {
  const auto find = [this](std::size_t at, const DeferredSet* set, std::uint32_t row) -> Entry* {
    // Making an item may have moved its entry (the helpers go in front).
    if (at < items_.size() && items_[at].deferred == set && items_[at].row == row)
      return &items_[at];
    for (Entry& e : items_)
      if (e.deferred == set && e.row == row) return &e;
    return nullptr;
  };
  Entry& entry = items_[index];
  if (entry.item) return entry.item;
  // A lookup of the name while its own item is being made sees nothing, as the item is not
  // listed yet while AddClass builds it.
  if (entry.making) return nullptr;
  const DeferredSet* set = entry.deferred;
  const std::uint32_t row = entry.row;
  entry.making = 1;
  std::unique_ptr<TfsCustomVariable> item;
  try {
    item = set->rows->Make(row, *this);
  } catch (...) {
    if (Entry* at = find(index, set, row)) at->making = 0;
    throw;
  }
  Entry* at = find(index, set, row);
  if (!at) return nullptr;  // removed while it was being made
  at->making = 0;
  if (!item) return nullptr;
  item->AddedBy = set->addedBy;
  at->item = item.get();
  at->owned = std::move(item);
  return at->item;
}

void TfsScript::Reserve(std::size_t more) {
  const std::size_t want = items_.size() + more;
  items_.reserve(want);
  if (want <= kLinearLookupLimit) return;
  std::size_t capacity = 64;
  while (capacity < want * 4) capacity *= 2;
  if (slots_.size() >= capacity) return;
  slots_.assign(capacity, 0);
  for (std::size_t i = 0; i < items_.size(); ++i) indexSlot(static_cast<std::uint32_t>(i));
}

void TfsScript::indexSlot(std::uint32_t position) const {
  const Entry& entry = items_[position];
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = entry.hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t taken = slots_[i];
    if (taken == 0) {
      slots_[i] = position + 1;
      return;
    }
    const Entry& other = items_[taken - 1];
    if (other.hash == entry.hash && SameName(other.name(), entry.name())) return;
  }
}

void TfsScript::rebuildIndex() const {
  slots_.clear();
  if (items_.size() <= kLinearLookupLimit) return;
  std::size_t capacity = 64;
  while (capacity < items_.size() * 4) capacity *= 2;
  slots_.assign(capacity, 0);
  for (std::size_t i = 0; i < items_.size(); ++i) indexSlot(static_cast<std::uint32_t>(i));
}

const TfsScript::Entry* TfsScript::lookupEntry(const NameKey& key) const {
  if (helpersPending_ &&
      (SameName(key.name, kStringHelperName) || SameName(key.name, kArrayHelperName)))
    makeHelpers();
  if (slots_.empty()) {
    for (const Entry& e : items_)
      if (e.hash == key.hash && SameName(e.name(), key.name)) return &e;
    return nullptr;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t taken = slots_[i];
    if (taken == 0) return nullptr;
    const Entry& e = items_[taken - 1];
    if (e.hash == key.hash && SameName(e.name(), key.name)) return &e;
  }
}

std::unique_ptr<TfsCustomVariable> TfsScript::Remove(TfsCustomVariable* item) {
  if (!item) return nullptr;
  auto it =
      std::find_if(items_.begin(), items_.end(), [&](const Entry& e) { return e.item == item; });
  if (it == items_.end()) return nullptr;
  std::unique_ptr<TfsCustomVariable> owned = std::move(it->owned);
  items_.erase(it);
  rebuildIndex();
  return owned;
}

bool TfsScript::anyRoutineExecuting() const {
  for (const Entry& e : items_)
    if (e.item && e.item->HasKind(TfsCustomVariable::kRoutineKind) &&
        static_cast<const TfsProcVariable*>(e.item)->IsExecuting)
      return true;
  return false;
}

void TfsScript::Clear() {
  // Freeing what runs would pull the statements and scopes from under the run.
  if (IsRunning || anyRoutineExecuting()) raise(msg::kScriptBusy);
  std::vector<Entry> doomed = std::exchange(items_, {});
  auto doomedSets = std::exchange(deferredSets_, {});
  auto doomedClasses = std::exchange(laterClasses_, {});
  slots_.clear();
  helpersPending_ = false;
  for (Entry& e : doomed) e.owned.reset();
  mainBlock_.Clear();
}

void TfsScript::RemoveItems(TfsOwnerTag owner) {
  if (owner == nullptr) makeHelpers();                     // they carry no stamp
  std::vector<std::unique_ptr<TfsCustomVariable>> doomed;  // last to first
  std::vector<Entry> kept;
  bool removed = false;
  for (std::size_t i = items_.size(); i-- > 0;)
    if (items_[i].addedBy() == owner) {
      // A deferred item that was never made has nothing to free.
      if (items_[i].owned) doomed.push_back(std::move(items_[i].owned));
      removed = true;
    }
  if (!removed) return;
  kept.reserve(items_.size());
  for (Entry& e : items_)
    if (e.addedBy() != owner) kept.push_back(std::move(e));
  items_ = std::move(kept);
  rebuildIndex();
  for (auto& item : doomed) item.reset();
}

TfsCustomVariable* TfsScript::Items(int index) const {
  if (index < 0 || index >= Count()) raise(msg::kListIndex, std::to_string(index));
  makeHelpers();
  const Entry& e = items_[static_cast<std::size_t>(index)];
  return e.item ? e.item : make(static_cast<std::size_t>(index));
}

const HostClass* TfsScript::ClassAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  if (helpersPending_) {
    if (index < 2) return nullptr;
    index -= 2;
  }
  const Entry& e = items_[static_cast<std::size_t>(index)];
  if (!e.item) return e.deferred->rows->ClassOf(e.row);
  const auto* cls = e.item->HasKind(TfsCustomVariable::kClassKind)
                        ? static_cast<const TfsClassVariable*>(e.item)
                        : nullptr;
  return cls ? cls->ClassRef : nullptr;
}

bool TfsScript::Sees(std::string_view name) const {
  const NameKey key(name);
  int depth = 0;
  for (const TfsScript* s = this; s && depth < kMaxChainLength; s = s->Parent, ++depth)
    if (s->lookupEntry(key)) return true;
  return false;
}

std::optional<TfsTypeCode> TfsScript::FindTypeCode(std::string_view name) const {
  const NameKey key(name);
  int depth = 0;
  for (const TfsScript* s = this; s && depth < kMaxChainLength; s = s->Parent, ++depth)
    if (const Entry* e = s->lookupEntry(key))
      return e->item ? e->item->TypeCode : e->deferred->rows->TypeCode(e->row);
  return std::nullopt;
}

TfsCustomVariable* TfsScript::FindLocal(std::string_view name) const {
  return lookup(NameKey(name));
}

TfsCustomVariable* TfsScript::Find(std::string_view name) const {
  const NameKey key(name);
  int depth = 0;
  for (const TfsScript* s = this; s && depth < kMaxChainLength; s = s->Parent, ++depth)
    if (TfsCustomVariable* item = s->lookup(key)) return item;
  return nullptr;
}

TfsClassVariable* TfsScript::FindClass(std::string_view name) const {
  return dynamic_cast<TfsClassVariable*>(Find(name));
}

template <class T>
T* TfsScript::addStamped(std::unique_ptr<T> item) {
  item->AddedBy = AddedBy;
  return Add(std::move(item));
}

void TfsScript::AddType(std::string_view name, TfsTypeCode typeCode) {
  if (Sees(name)) return;
  addStamped(std::make_unique<TfsTypeVariable>(std::string(name), typeCode, ""));
}

TfsClassVariable* TfsScript::AddClass(const HostClass& classRef, std::string_view ancestorName) {
  if (Sees(classRef.name())) return nullptr;
  auto* cls = addStamped(std::make_unique<TfsClassVariable>(classRef, std::string(ancestorName)));
  if (const TfsClassVariable* ancestor = FindClass(ancestorName); ancestor && ancestor != cls)
    cls->DefaultProperty = ancestor->DefaultProperty;
  return cls;
}

void TfsScript::AddConst(std::string_view name, std::string_view typeName, const Variant& value) {
  if (Sees(name)) return;
  auto item = std::make_unique<TfsVariable>(std::string(name), TypeCodeOfName(typeName),
                                            std::string(typeName));
  item->Value = value;
  item->IsReadOnly = true;
  addStamped(std::move(item));
}

void TfsScript::AddConst(std::string_view name, std::string_view typeName, TfsTypeCode typeCode,
                         Variant value) {
  if (Sees(name)) return;
  auto item = std::make_unique<TfsVariable>(std::string(name), typeCode, std::string(typeName));
  item->Value = std::move(value);
  item->IsReadOnly = true;
  addStamped(std::move(item));
}

void TfsScript::addEnumItems(std::string_view typeName, std::string_view names, bool bitValues) {
  addStamped(std::make_unique<TfsVariable>(std::string(typeName), tcEnum, std::string(typeName)));
  std::int32_t n = 0;
  for (std::string element : LineList::splitCommaText(names)) {
    const auto first = element.find_first_not_of(' ');
    element = first == std::string::npos ? std::string() : element.substr(first);
    element.erase(element.find_last_not_of(' ') + 1);
    auto item = std::make_unique<TfsVariable>(std::move(element), tcEnum, std::string(typeName));
    // Bit n of a 32-bit set; elements past bit 31 wrap around rather than shift out of range.
    item->Value = Variant(bitValues ? static_cast<std::int32_t>(1u << (n & 31)) : n);
    item->IsReadOnly = true;
    addStamped(std::move(item));
    ++n;
  }
}

void TfsScript::AddEnum(std::string_view typeName, std::string_view names) {
  addEnumItems(typeName, names, false);
}

void TfsScript::AddEnumSet(std::string_view typeName, std::string_view names) {
  addEnumItems(typeName, names, true);
}

TfsMethodHelper* TfsScript::AddMethod(std::string_view syntax, TfsMethodCallEvent callEvent,
                                      std::string_view category, std::string_view description) {
  auto helper = std::make_unique<TfsMethodHelper>(syntax, std::move(callEvent));
  helper->Description = description.empty() ? helper->Name.str() : std::string(description);
  helper->Category = std::string(category);
  return addStamped(std::move(helper));
}

TfsMethodHelper* TfsScript::AddMethod(const TfsCustomVariable& parsed, std::string_view syntax,
                                      TfsMethodCallEvent callEvent, std::string_view category,
                                      std::string_view description) {
  auto helper = std::make_unique<TfsMethodHelper>(parsed, syntax, std::move(callEvent));
  helper->Description = description.empty() ? helper->Name.str() : std::string(description);
  helper->Category = std::string(category);
  return addStamped(std::move(helper));
}

TfsMethodHelper* TfsScript::AddMethod(std::string name, std::string typeName,
                                      std::string_view syntax, TfsMethodCallEvent callEvent,
                                      TfsMethodHelper::DescriptionSource source,
                                      std::size_t index) {
  auto helper = std::make_unique<TfsMethodHelper>(std::move(name), std::move(typeName), syntax,
                                                  std::move(callEvent), source, index);
  helper->Description = helper->Name;
  return addStamped(std::move(helper));
}

TfsMethodHelper* TfsScript::AddMethod(ItemText name, ItemText typeName, TfsTypeCode typeCode,
                                      std::string_view syntax, TfsMethodCallEvent callEvent,
                                      TfsMethodHelper::DescriptionSource source,
                                      std::size_t index) {
  auto helper = std::make_unique<TfsMethodHelper>(std::move(name), std::move(typeName), typeCode,
                                                  syntax, std::move(callEvent), source, index);
  helper->Description = helper->Name;
  return addStamped(std::move(helper));
}

void TfsScript::Execute() {
  BreakFlag = ContinueFlag = ExitFlag = false;
  IsRunning = true;
  Finally end([this] {
    ExitFlag = false;
    IsRunning = false;
  });
  OutOfMemoryAsError([this] { mainBlock_.Execute(); });
}

Variant TfsScript::CallFunction(std::string_view name, const Variant& params) {
  auto* routine = dynamic_cast<TfsProcVariable*>(FindLocal(name));
  if (!routine) return Variant::null();

  std::vector<Variant> args;
  if (params.isArray()) {
    const int low = params.arrayLowBound();
    const int high = params.arrayHighBound();
    if (high - low + 1 > routine->Count()) raise(msg::kListIndex, std::to_string(routine->Count()));
    for (int i = low; i <= high; ++i) args.push_back(params.getElement(i));
  }
  // A call that arrives while the routine runs (an event between two statements) keeps the
  // running call's values.
  std::vector<Variant> saved;
  const bool reentrant = routine->IsExecuting;
  if (reentrant) saved = routine->SaveLocals();
  Finally restore([&] {
    if (reentrant) routine->RestoreLocals(saved);
  });
  for (int i = 0; i < routine->Count(); ++i) {
    TfsParamItem* param = routine->Param(i);
    param->SetValue(static_cast<std::size_t>(i) < args.size() ? args[static_cast<std::size_t>(i)]
                                                              : param->DefValue);
  }
  return OutOfMemoryAsError([routine] { return routine->GetValue(); });
}

void TfsScript::reportLine(TfsScript& sender, std::string_view unitName,
                           std::string_view sourcePos) {
  // A copy: the handler may replace itself while it runs.
  TfsRunLineEvent handler = OnRunLine;
  handler(sender, unitName, sourcePos);
}

// ---- GlobalScript

namespace {

struct EngineGlobals {
  // Declared in this order so that, at exit, the script goes before the event list that its
  // routines unhook from.
  std::unique_ptr<TfsEventList> events;
  std::unique_ptr<TfsScript> script;
  bool creating = false;
  bool shutdown = false;
};

EngineGlobals& globals() {
  static EngineGlobals g;
  return g;
}

struct BuiltinType {
  const char* name;
  TfsTypeCode code;
};

constexpr BuiltinType kBuiltinTypes[] = {
    {"Byte", tcInteger},    {"Word", tcInteger},     {"Integer", tcInteger},
    {"Longint", tcInteger}, {"Cardinal", tcInteger}, {"TColor", tcInteger},
    {"Boolean", tcBoolean}, {"Real", tcFloat},       {"Single", tcFloat},
    {"Double", tcFloat},    {"Extended", tcFloat},   {"Currency", tcFloat},
    {"TDate", tcFloat},     {"TTime", tcFloat},      {"TDateTime", tcFloat},
    {"Char", tcChar},       {"String", tcString},    {"Variant", tcVariant},
    {"Pointer", tcVariant}, {"Array", tcArray},      {"Constructor", tcConstructor},
};

std::unique_ptr<TfsScript> makeGlobalScript() {
  auto script = std::make_unique<TfsScript>();
  for (const BuiltinType& t : kBuiltinTypes) script->AddType(t.name, t.code);
  // The constants are made here with their codes: TypeCodeOfName would ask for the global
  // script being built.
  const auto constant = [&](const char* name, const char* typeName, TfsTypeCode code,
                            const Variant& value) {
    auto item = std::make_unique<TfsVariable>(name, code, typeName);
    item->Value = value;
    item->IsReadOnly = true;
    script->Add(std::move(item));
  };
  constant("True", "Boolean", tcBoolean, Variant(true));
  constant("False", "Boolean", tcBoolean, Variant(false));
  constant("nil", "Variant", tcVariant, Variant(0));
  constant("Null", "Variant", tcVariant, Variant::null());
  return script;
}

}  // namespace

void CreateEngineGlobals() {
  EngineGlobals& g = globals();
  if (g.shutdown || g.creating) return;
  if (!g.events) g.events = std::make_unique<TfsEventList>();
  if (!g.script) {
    g.creating = true;
    Finally done([&] { g.creating = false; });
    g.script = makeGlobalScript();
  }
}

void FreeEngineGlobals() {
  EngineGlobals& g = globals();
  g.shutdown = true;
  g.script.reset();
  g.events.reset();
}

bool EngineShutdownMarked() {
  return globals().shutdown;
}

void ClearEngineShutdownMark() {
  globals().shutdown = false;
}

TfsEventList* ExistingEventList() {
  return globals().events.get();
}

TfsScript* GlobalScript() {
  EngineGlobals& g = globals();
  if (!g.script) CreateEngineGlobals();
  return g.script.get();
}

TfsEventList* GlobalEventList() {
  EngineGlobals& g = globals();
  if (!g.events) CreateEngineGlobals();
  return g.events.get();
}

const HostClass* ClassOfObject(const HandleObject& object) {
  const TfsScript* global = GlobalScript();
  if (!global) return nullptr;
  // The most derived class that claims the object. Of two unrelated claimants (a host's
  // class without an ancestor beside the root object class) the deeper one wins, and on a
  // tie the later registered, which is the more specific.
  const auto depth = [](const HostClass* c) {
    int d = 0;
    for (; c->parent(); c = c->parent()) ++d;
    return d;
  };
  const HostClass* best = nullptr;
  for (int i = 0; i < global->Count(); ++i) {
    const HostClass* c = global->ClassAt(i);
    if (!c || !c->isInstance(object)) continue;
    if (!best || c->inheritsFrom(*best) || (!best->inheritsFrom(*c) && depth(c) >= depth(best)))
      best = c;
  }
  return best;
}

}  // namespace kv::engine
