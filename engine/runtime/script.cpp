/*
 * The item table of a script: a list of entries, each naming an item the script owns, one it only
 * lists, or a row of a deferred table that is made into an item at its first lookup. Up to 16
 * entries a lookup scans the list; beyond that an open-addressed hash index with linear probing
 * maps names to list positions, and it is rebuilt whenever positions shift. Lookups that go past
 * this script walk the Parent chain, at most kMaxChainLength scripts deep. The global script is
 * built the same way: its built-in types and constants are deferred rows, made only when a name is
 * looked up.
 */
#include "engine/runtime/script.h"

#include <algorithm>
#include <array>

#include "engine/runtime/engine_globals.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/finally.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// Up to this many items a lookup compares the stored hashes in list order; beyond, it uses the
// hash index.
constexpr std::size_t kLinearLookupLimit = 16;

}  // namespace

// While helpersPending_ is set, a lookup of either of these names first puts both helpers at the
// front of items_ (see probe).
constexpr std::string_view kStringHelperName = "__StringHelper";
constexpr std::string_view kArrayHelperName = "__ArrayHelper";

// A deferred row's hash folds its name the same way a listed item's is folded, so probe can
// compare stored hashes without making the row.
std::uint32_t TfsDeferredItems::Hash(std::size_t row) const {
  return FoldedHash(Name(row));
}

// The classes of AddClassLater: made with their ancestor's default property and their members
// when first used, as AddClass followed by the members would have made them.
class TfsScript::LaterClasses final : public TfsDeferredItems {
 public:
  // The row's index in rows is the row number its entry holds.
  struct Row {
    const HostClass* cls;
    std::string ancestor;
    ClassMembers members;
    std::size_t arg;
  };
  std::string_view Name(std::size_t row) const override { return rows[row].cls->name(); }
  TfsTypeCode TypeCode(std::size_t) const override { return tcClass; }
  const HostClass* ClassOf(std::size_t row) const override { return rows[row].cls; }
  // The ancestor is looked up at the time of making, so the default property copied is the one the
  // ancestor has at the class's first use.
  std::unique_ptr<TfsCustomVariable> Make(std::size_t row, const TfsScript& script) const override {
    const Row r = rows[row];  // a copy: the members may register more classes
    auto cls = std::make_unique<TfsClassVariable>(*r.cls, r.ancestor);
    if (const TfsClassVariable* ancestor = script.FindClass(r.ancestor))
      cls->DefaultProperty = ancestor->DefaultProperty;
    // A row without a members callback makes a class with no members.
    if (r.members) r.members(*cls, r.arg);
    return cls;
  }
  std::vector<Row> rows;
};

TfsScript::TfsScript() : mainBlock_(this, {}, {}) {}

// Runs once: builds the two helpers, places them at positions 0 and 1 ahead of every listed entry,
// and rebuilds the index, because each older entry has moved two places down.
void TfsScript::makeHelpers() const {
  if (!helpersPending_) return;
  // Cleared first, so that no probe made from here on comes back into makeHelpers.
  helpersPending_ = false;
  auto strings = std::make_unique<TfsStringHelper>();
  auto arrays = std::make_unique<TfsArrayHelper>(std::string(kArrayHelperName), -1, tcVariant, "");
  std::vector<Entry> front;
  front.reserve(items_.size() + 2);
  TfsCustomVariable* s = strings.get();
  TfsCustomVariable* a = arrays.get();
  front.push_back({s, nullptr, FoldedHash(s->Name), 0, 1});
  // Released only once its entry has been pushed, so the unique_ptr still frees the helper if the
  // push throws.
  strings.release();  // owned by the entry
  front.push_back({a, nullptr, FoldedHash(a->Name), 0, 1});
  arrays.release();
  front.insert(front.end(), items_.begin(), items_.end());
  items_ = std::move(front);
  rebuildIndex();
}

// Clearing helpersPending_ first keeps a lookup made by an item's destructor from inserting
// helpers into a list that is being torn down.
TfsScript::~TfsScript() {
  helpersPending_ = false;  // a lookup while the items go must not add to the list
  // The items go first to last, as Clear frees them; the statements after them.
  for (Entry& e : items_) e.take().reset();
  items_.clear();
  slots_.clear();
  mainBlock_.Clear();
}

// A null item is not listed. Otherwise the entry owns the item and returns the raw pointer.
TfsCustomVariable* TfsScript::Add(std::unique_ptr<TfsCustomVariable> item) {
  TfsCustomVariable* raw = item.get();
  if (!raw) return nullptr;
  append(raw, std::move(item));
  return raw;
}

// Listed with owns 0: the script lists the item but does not own it.
void TfsScript::AddShared(TfsCustomVariable* item) {
  if (!item) return;
  append(item, nullptr);
}

// The index is left alone only while it is absent and the list is still within the linear limit.
void TfsScript::append(TfsCustomVariable* item, std::unique_ptr<TfsCustomVariable> owned) {
  items_.push_back({item, nullptr, FoldedHash(item->Name), 0, owned ? 1u : 0u});
  owned.release();  // owned by the entry now
  // A small script has no index to keep.
  if (!slots_.empty() || items_.size() > kLinearLookupLimit) indexLast();
}

// Keeps the index at most half full. Example: with no index, the 17th item builds one with 128
// slots (64 doubled until it is at least 17 × 4). With 128 slots, the 65th item makes 130 > 128
// and triggers a rebuild to 512 slots. Otherwise only the new entry is slotted.
void TfsScript::indexLast() {
  if (slots_.empty()) {
    if (items_.size() > kLinearLookupLimit) rebuildIndex();
  } else if (items_.size() * 2 > slots_.size()) {
    rebuildIndex();
  } else {
    indexSlot(static_cast<std::uint32_t>(items_.size() - 1));
  }
}

// Lists count rows of the table as entries that have no item yet. With unlessSeen set, a row whose
// name is already visible anywhere on the chain is skipped. Reserve sizes the index once, before
// the loop.
void TfsScript::AddDeferred(std::shared_ptr<const TfsDeferredItems> rows, std::size_t count,
                            bool unlessSeen) {
  if (!rows || count == 0) return;
  Reserve(count);
  // Taken before rows is moved away; the set's shared_ptr keeps the table alive.
  const TfsDeferredItems& table = *rows;
  const DeferredSet* set = &addDeferredSet(std::move(rows));
  for (std::size_t row = 0; row < count; ++row) {
    if (unlessSeen && Sees(table.Name(row))) continue;
    Entry& e = items_.emplace_back(Entry{nullptr, set, table.Hash(row)});
    e.row = static_cast<std::uint32_t>(row);
    indexLast();
  }
}

// Returns false, adding nothing, when the name is already visible on the chain. Otherwise it
// appends a row to this AddedBy's class table and lists an unmade entry for it.
bool TfsScript::AddClassLater(const HostClass& classRef, std::string_view ancestorName,
                              ClassMembers members, std::size_t arg) {
  if (Sees(classRef.name())) return false;
  // One set of class rows per AddedBy.
  DeferredSet* set = nullptr;
  // The loop does not stop at a match, so it settles on the last matching set.
  if (deferredSets_)
    for (const auto& s : *deferredSets_)
      if (s->classes && s->addedBy == AddedBy) set = s.get();
  if (!set) {
    auto classes = std::make_shared<LaterClasses>();
    LaterClasses* raw = classes.get();
    set = &addDeferredSet(std::move(classes));
    // Kept as a non-const pointer because the set's rows pointer is const, and later rows must
    // still be pushed onto this table.
    set->classes = raw;
  }
  LaterClasses& later = *set->classes;
  later.rows.push_back({&classRef, std::string(ancestorName), members, arg});
  Entry& e = items_.emplace_back(Entry{nullptr, set, FoldedHash(classRef.name())});
  e.row = static_cast<std::uint32_t>(later.rows.size() - 1);
  indexLast();
  return true;
}

TfsScript::DeferredSet& TfsScript::addDeferredSet(std::shared_ptr<const TfsDeferredItems> rows) {
  // The sets are held through unique_ptr, so the DeferredSet pointers stored in entries stay valid
  // when the vector grows.
  if (!deferredSets_) deferredSets_ = std::make_unique<std::vector<std::unique_ptr<DeferredSet>>>();
  deferredSets_->push_back(std::make_unique<DeferredSet>(DeferredSet{std::move(rows), AddedBy}));
  return *deferredSets_->back();
}

// Makes the item of an unmade entry and stores it in the entry, which then owns it. Make may run
// script code that adds or removes entries, so the entry is found again afterwards by its set and
// row, not by reference. If Make throws, the making mark is cleared and the exception passes on. A
// null from Make leaves the entry unmade, so a later lookup tries again.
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
  // The freshly made item is freed here when item goes out of scope.
  if (!at) return nullptr;  // removed while it was being made
  at->making = 0;
  if (!item) return nullptr;
  item->AddedBy = set->addedBy;
  at->item = item.release();
  at->owns = 1;
  return at->item;
}

// Only grows: it reserves list room and, past the linear limit, sizes the index to at least four
// slots per item. Example: 10 items plus 10 more gives want 20, so capacity goes 64 → 128, since
// 64 < 80. An index already that large is kept.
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

// Slot values are list positions plus one, so 0 marks an empty slot. The mask works because every
// size is 64 times a power of two. A name already slotted keeps its earlier entry, so a probe
// finds the first entry of a name. The load limits leave an empty slot for the loop to reach.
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

// Drops the index at 16 items or fewer, so probe scans the list. Above that, it builds an index
// with at least four slots per item.
void TfsScript::rebuildIndex() const {
  slots_.clear();
  if (items_.size() <= kLinearLookupLimit) return;
  std::size_t capacity = 64;
  while (capacity < items_.size() * 4) capacity *= 2;
  slots_.assign(capacity, 0);
  for (std::size_t i = 0; i < items_.size(); ++i) indexSlot(static_cast<std::uint32_t>(i));
}

// The position of the first entry of that name in items_, or -1; the one probe of lookup and
// lookupEntry.
inline std::ptrdiff_t TfsScript::probe(const NameKey& key) const {
  // The helpers are made before the search, so their positions are already in place when a hit is
  // returned.
  if (helpersPending_ &&
      (SameName(key.name, kStringHelperName) || SameName(key.name, kArrayHelperName)))
    makeHelpers();
  if (slots_.empty()) {
    // The scan returns the first matching entry, the same entry the index keeps for a duplicated
    // name.
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Entry& e = items_[i];
      if (e.hash == key.hash && SameName(e.name(), key.name)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t taken = slots_[i];
    if (taken == 0) return -1;
    const Entry& e = items_[taken - 1];
    if (e.hash == key.hash && SameName(e.name(), key.name)) return taken - 1;
  }
}

// Returns null also when make gives nothing: the item is being made, was removed while being made,
// or its row made no item. Find then goes on to the parent.
TfsCustomVariable* TfsScript::lookup(const NameKey& key) const {
  const std::ptrdiff_t at = probe(key);
  if (at < 0) return nullptr;
  TfsCustomVariable* item = items_[static_cast<std::size_t>(at)].item;
  return item ? item : make(static_cast<std::size_t>(at));
}

// Does not make a deferred item. Sees and FindTypeCode use it so that a visibility check or a type
// query builds nothing.
const TfsScript::Entry* TfsScript::lookupEntry(const NameKey& key) const {
  const std::ptrdiff_t at = probe(key);
  return at < 0 ? nullptr : &items_[static_cast<std::size_t>(at)];
}

// Only an entry with a made item can match this pointer. The index is rebuilt because every later
// position moves up by one.
std::unique_ptr<TfsCustomVariable> TfsScript::Remove(TfsCustomVariable* item) {
  if (!item) return nullptr;
  auto it =
      std::find_if(items_.begin(), items_.end(), [&](const Entry& e) { return e.item == item; });
  if (it == items_.end()) return nullptr;
  std::unique_ptr<TfsCustomVariable> owned = it->take();
  items_.erase(it);
  rebuildIndex();
  return owned;
}

bool TfsScript::anyRoutineExecuting() const {
  // Only made items are checked; a deferred row is never running.
  for (const Entry& e : items_)
    if (e.item && e.item->HasKind(TfsCustomVariable::kRoutineKind) &&
        static_cast<const TfsProcVariable*>(e.item)->IsExecuting)
      return true;
  return false;
}

// Raises kScriptBusy while the script or any of its routines runs.
void TfsScript::Clear() {
  // Freeing what runs would pull the statements and scopes from under the run.
  if (IsRunning || anyRoutineExecuting()) raise(msg::kScriptBusy);
  // The entries are detached before anything is freed, so a destructor that looks something up
  // sees an empty script.
  std::vector<Entry> doomed = std::exchange(items_, {});
  // The deferred tables stay alive until return, after the items made from them are gone.
  auto doomedSets = std::move(deferredSets_);
  slots_.clear();
  helpersPending_ = false;
  for (Entry& e : doomed) e.take().reset();
  mainBlock_.Clear();
}

void TfsScript::RemoveItems(TfsOwnerTag owner) {
  // Making the pending helpers first lists them, with no stamp, so they go with the other
  // unstamped items and are not added again later.
  if (owner == nullptr) makeHelpers();                     // they carry no stamp
  std::vector<std::unique_ptr<TfsCustomVariable>> doomed;  // last to first
  std::vector<Entry> kept;
  bool removed = false;
  // Walks last to first, so that items are freed in reverse order of addition. The objects are
  // freed only after items_ and the index no longer name them.
  for (std::size_t i = items_.size(); i-- > 0;)
    if (items_[i].addedBy() == owner) {
      // A deferred item that was never made has nothing to free.
      if (items_[i].owns) doomed.push_back(items_[i].take());
      removed = true;
    }
  if (!removed) return;
  kept.reserve(items_.size());
  for (const Entry& e : items_)
    if (e.addedBy() != owner) kept.push_back(e);
  items_ = std::move(kept);
  rebuildIndex();
  for (auto& item : doomed) item.reset();
}

// Raises kListIndex with the index when it is out of range. Pending helpers are made first, so
// that index addresses items_ directly, and a deferred entry is made.
TfsCustomVariable* TfsScript::Items(int index) const {
  if (index < 0 || index >= Count()) raise(msg::kListIndex, std::to_string(index));
  makeHelpers();
  const Entry& e = items_[static_cast<std::size_t>(index)];
  return e.item ? e.item : make(static_cast<std::size_t>(index));
}

// Makes nothing: an unmade entry answers through its row's ClassOf. While the helpers are pending,
// indices 0 and 1 stand for them and give null, and later indices shift down by two.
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
  // The depth bound ends the walk on a Parent chain that is too long or loops.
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

// Searches this script only, and makes a deferred item it finds.
TfsCustomVariable* TfsScript::FindLocal(std::string_view name) const {
  return lookup(NameKey(name));
}

TfsCustomVariable* TfsScript::Find(std::string_view name) const {
  const NameKey key(name);
  int depth = 0;
  // The first script on the chain with a made or makeable item wins.
  for (const TfsScript* s = this; s && depth < kMaxChainLength; s = s->Parent, ++depth)
    if (TfsCustomVariable* item = s->lookup(key)) return item;
  return nullptr;
}

TfsClassVariable* TfsScript::FindClass(std::string_view name) const {
  // Null when the name is unknown or its item is not a class.
  return dynamic_cast<TfsClassVariable*>(Find(name));
}

template <class T>
T* TfsScript::addStamped(std::unique_ptr<T> item) {
  // The stamp is the AddedBy current at the time of adding, which RemoveItems later matches.
  item->AddedBy = AddedBy;
  return Add(std::move(item));
}

void TfsScript::AddType(std::string_view name, TfsTypeCode typeCode) {
  // A name already visible on the chain wins; nothing is added.
  if (Sees(name)) return;
  addStamped(std::make_unique<TfsTypeVariable>(std::string(name), typeCode, ""));
}

TfsClassVariable* TfsScript::AddClass(const HostClass& classRef, std::string_view ancestorName) {
  if (Sees(classRef.name())) return nullptr;
  auto* cls = addStamped(std::make_unique<TfsClassVariable>(classRef, std::string(ancestorName)));
  // The second test skips a class that names itself as its ancestor.
  if (const TfsClassVariable* ancestor = FindClass(ancestorName); ancestor && ancestor != cls)
    cls->DefaultProperty = ancestor->DefaultProperty;
  return cls;
}

void TfsScript::AddConst(std::string_view name, std::string_view typeName, const Variant& value) {
  if (Sees(name)) return;
  // The type code is taken from the type's name, looked up at this point.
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

TfsEnumRows::TfsEnumRows(std::string_view typeName, std::string_view names, bool bitValues)
    : typeName_(typeName), bitValues_(bitValues) {
  // Each comma-separated element is trimmed of spaces on both sides; " Red , Green" gives "Red"
  // and "Green".
  for (std::string element : LineList::splitCommaText(names)) {
    const auto first = element.find_first_not_of(' ');
    element = first == std::string::npos ? std::string() : element.substr(first);
    element.erase(element.find_last_not_of(' ') + 1);
    names_.push_back(std::move(element));
  }
}

std::unique_ptr<TfsCustomVariable> TfsEnumRows::Make(std::size_t row, const TfsScript&) const {
  // Row 0 is the type itself, and row k is element k - 1.
  if (row == 0) return std::make_unique<TfsVariable>(typeName_, tcEnum, typeName_);
  auto item = std::make_unique<TfsVariable>(names_[row - 1], tcEnum, typeName_);
  // Bit n of a 32-bit set; elements past bit 31 wrap around rather than shift out of range.
  const auto n = static_cast<std::int32_t>(row - 1);
  // Example: the third element, row 3, has value 2 in an enum and 4 (1 << 2) in a set.
  item->Value = Variant(bitValues_ ? static_cast<std::int32_t>(1u << (n & 31)) : n);
  item->IsReadOnly = true;
  return item;
}

void TfsScript::addEnumItems(std::string_view typeName, std::string_view names, bool bitValues) {
  auto rows = std::make_shared<TfsEnumRows>(typeName, names, bitValues);
  const std::size_t count = rows->Count();
  // No element is made until its name is looked up.
  AddDeferred(std::move(rows), count);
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
  // An empty description falls back to the method's name.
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
  // The description is the name here; source and index are passed to the helper.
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
  // The flags start clear. The Finally clears ExitFlag and IsRunning also when the run ends by an
  // exception, such as TfsStopError.
  BreakFlag = ContinueFlag = ExitFlag = false;
  IsRunning = true;
  Finally end([this] {
    ExitFlag = false;
    IsRunning = false;
  });
  OutOfMemoryAsError([this] { runMainBlock(); });
}

Variant TfsScript::CallFunction(std::string_view name, const Variant& params) {
  // Only this script is searched. A name that is not a routine gives a null Variant.
  auto* routine = dynamic_cast<TfsProcVariable*>(FindLocal(name));
  if (!routine) return Variant::null();

  std::vector<Variant> args;
  // Array elements are passed in order from the low bound. More elements than parameters raise
  // kListIndex with the parameter count. Example: three parameters and an array of two set the
  // first two and give the third its DefValue. A non-array params gives every parameter its
  // default.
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
  // GetValue runs the routine and gives its result.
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
  // creating marks a global script being built, and shutdown a freed one that must not be made
  // again.
  bool creating = false;
  bool shutdown = false;
};

EngineGlobals& globals() {
  static EngineGlobals g;
  return g;
}

struct BuiltinType {
  std::string_view name;
  TfsTypeCode code;
};

// A type's row number is its index here, and the constants' rows follow these.
constexpr BuiltinType kBuiltinTypes[] = {
    {"Byte", tcInteger},    {"Word", tcInteger},     {"Integer", tcInteger},
    {"Longint", tcInteger}, {"Cardinal", tcInteger}, {"TColor", tcInteger},
    {"Boolean", tcBoolean}, {"Real", tcFloat},       {"Single", tcFloat},
    {"Double", tcFloat},    {"Extended", tcFloat},   {"Currency", tcFloat},
    {"TDate", tcFloat},     {"TTime", tcFloat},      {"TDateTime", tcFloat},
    {"Char", tcChar},       {"String", tcString},    {"Variant", tcVariant},
    {"Pointer", tcVariant}, {"Array", tcArray},      {"Constructor", tcConstructor},
};

struct BuiltinConstant {
  std::string_view name;
  std::string_view typeName;
  TfsTypeCode code;
};

// Make picks each value by its index in this list, so the order of these entries matters.
constexpr BuiltinConstant kBuiltinConstants[] = {
    {"True", "Boolean", tcBoolean},
    {"False", "Boolean", tcBoolean},
    {"nil", "Variant", tcVariant},
    {"Null", "Variant", tcVariant},
};

constexpr std::size_t kTypeCount = std::size(kBuiltinTypes);

// The built-in types, then the constants, as rows of the global script: every process asks for
// a few of them only.
class BuiltinRows final : public TfsDeferredItems {
 public:
  static constexpr std::size_t kCount = kTypeCount + std::size(kBuiltinConstants);
  std::string_view Name(std::size_t row) const override {
    return row < kTypeCount ? kBuiltinTypes[row].name : kBuiltinConstants[row - kTypeCount].name;
  }
  // Folded at compile time by FoldedHashAscii; probe compares this with the lookup key's hash.
  std::uint32_t Hash(std::size_t row) const override { return kHashes[row]; }
  TfsTypeCode TypeCode(std::size_t row) const override {
    return row < kTypeCount ? kBuiltinTypes[row].code : kBuiltinConstants[row - kTypeCount].code;
  }
  std::unique_ptr<TfsCustomVariable> Make(std::size_t row, const TfsScript&) const override {
    if (row < kTypeCount)
      return std::make_unique<TfsTypeVariable>(std::string(kBuiltinTypes[row].name),
                                               kBuiltinTypes[row].code, "");
    // The constants are made with their codes: TypeCodeOfName would ask for the global script
    // being built.
    const BuiltinConstant& c = kBuiltinConstants[row - kTypeCount];
    auto item = std::make_unique<TfsVariable>(std::string(c.name), c.code, std::string(c.typeName));
    static constexpr std::size_t kTrue = 0, kFalse = 1, kNil = 2;
    const std::size_t k = row - kTypeCount;
    // nil is the integer 0; Null is the null Variant.
    item->Value = k == kTrue    ? Variant(true)
                  : k == kFalse ? Variant(false)
                  : k == kNil   ? Variant(0)
                                : Variant::null();
    item->IsReadOnly = true;
    return item;
  }

 private:
  static constexpr auto kHashes = [] {
    std::array<std::uint32_t, kCount> hashes{};
    for (std::size_t i = 0; i < kCount; ++i)
      hashes[i] = FoldedHashAscii(i < kTypeCount ? kBuiltinTypes[i].name
                                                 : kBuiltinConstants[i - kTypeCount].name);
    return hashes;
  }();
};

std::unique_ptr<TfsScript> makeGlobalScript() {
  auto script = std::make_unique<TfsScript>();
  // Every row is deferred, so a process makes only the built-ins it names.
  script->AddDeferred(std::make_shared<BuiltinRows>(), BuiltinRows::kCount);
  return script;
}

}  // namespace

void CreateEngineGlobals() {
  EngineGlobals& g = globals();
  // Does nothing after FreeEngineGlobals, until the mark is cleared, or while the global script is
  // being built. A GlobalScript() call made during that build therefore returns null.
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
  // Marked first, so that calls made from the destructors get null instead of new globals.
  g.shutdown = true;
  g.script.reset();
  g.events.reset();
}

bool EngineShutdownMarked() {
  return globals().shutdown;
}

void ClearEngineShutdownMark() {
  // Lets the next call of CreateEngineGlobals build the globals again.
  globals().shutdown = false;
}

TfsEventList* ExistingEventList() {
  return globals().events.get();
}

TfsScript* GlobalScript() {
  EngineGlobals& g = globals();
  // Null after shutdown or while the global script is being built.
  if (!g.script) CreateEngineGlobals();
  return g.script.get();
}

TfsEventList* GlobalEventList() {
  EngineGlobals& g = globals();
  if (!g.events) CreateEngineGlobals();
  return g.events.get();
}

const HostClass* ClassOfObject(const HandleObject& object) {
  // ClassAt makes no deferred item, so scanning every entry builds nothing.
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
    // c replaces best when it derives from best, or when neither derives from the other and c is
    // at least as deep. Example: two unrelated classes at depth 1 leave the later one.
    if (!best || c->inheritsFrom(*best) || (!best->inheritsFrom(*c) && depth(c) >= depth(best)))
      best = c;
  }
  return best;
}

}  // namespace kv::engine
