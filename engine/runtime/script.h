// The script object: the unit of compilation, scope and execution. It holds an ordered list of
// named items, a main block of statements, the source lines and the language they are written
// in, and the result of the last compilation. Scripts form a chain of scopes through Parent;
// GlobalScript is the root of every chain.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/runtime/items.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/values/name_key.h"
#include "platform/line_list.h"

namespace kv::engine {

// The statement-progress event: Sender is the scope whose statement is about to run (perhaps
// a routine's private scope), UnitName the used file (empty for the script's own text),
// SourcePos "line:column".
//
// A function object that also counts, process-wide, the handlers that are set, so that the
// statements of a run with no handler anywhere skip the search for one.
class TfsRunLineEvent {
 public:
  using Function =
      std::function<void(TfsScript& sender, std::string_view unitName, std::string_view sourcePos)>;

  TfsRunLineEvent() = default;
  TfsRunLineEvent(std::nullptr_t) {}  // NOLINT: assigning nullptr clears the handler
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, TfsRunLineEvent> &&
           std::is_constructible_v<Function, F&&>) TfsRunLineEvent(F&& f)
      : fn_(std::forward<F>(f)) {  // NOLINT: a lambda is a handler
    sync();
  }
  TfsRunLineEvent(const TfsRunLineEvent& o) : fn_(o.fn_) { sync(); }
  TfsRunLineEvent(TfsRunLineEvent&& o) noexcept : fn_(std::move(o.fn_)) {
    o.fn_ = nullptr;
    o.sync();
    sync();
  }
  TfsRunLineEvent& operator=(const TfsRunLineEvent& o) {
    fn_ = o.fn_;
    sync();
    return *this;
  }
  TfsRunLineEvent& operator=(TfsRunLineEvent&& o) noexcept {
    if (this != &o) {
      fn_ = std::move(o.fn_);
      o.fn_ = nullptr;
      o.sync();
      sync();
    }
    return *this;
  }
  ~TfsRunLineEvent() {
    if (counted_) setCount().fetch_sub(1, std::memory_order_relaxed);
  }

  explicit operator bool() const noexcept { return static_cast<bool>(fn_); }
  void operator()(TfsScript& sender, std::string_view unitName, std::string_view sourcePos) const {
    fn_(sender, unitName, sourcePos);
  }
  // True while no handler is set on any script (or held anywhere else).
  static bool NoneSet() noexcept { return setCount().load(std::memory_order_relaxed) == 0; }

 private:
  static std::atomic<int>& setCount() noexcept {
    static std::atomic<int> count{0};
    return count;
  }
  void sync() noexcept {
    const bool set = static_cast<bool>(fn_);
    if (set != counted_) {
      setCount().fetch_add(set ? 1 : -1, std::memory_order_relaxed);
      counted_ = set;
    }
  }

  Function fn_;
  bool counted_ = false;
};

// Rows of a host's table that a script lists as items but makes only at their first use: a
// lookup that finds the row's name, a listing that reaches its place (Items). Until then the
// script keeps the row's place, name hash and source; what a run never names costs nothing but
// its place. Every answer about a row must be what its item would give.
class TfsDeferredItems {
 public:
  virtual ~TfsDeferredItems() = default;
  // The item's name; the text must live as long as the rows.
  virtual std::string_view Name(std::size_t row) const = 0;
  // FoldedHash of the name (a table may give it precomputed).
  virtual std::uint32_t Hash(std::size_t row) const;
  // The item's TypeCode (type lookups ask without making the item).
  virtual TfsTypeCode TypeCode(std::size_t row) const = 0;
  // The host class of a class item, nullptr for every other item.
  virtual const HostClass* ClassOf(std::size_t) const { return nullptr; }
  // The item of the row, made in and for script (a class takes its ancestor's default
  // property from there). The script stamps AddedBy.
  virtual std::unique_ptr<TfsCustomVariable> Make(std::size_t row,
                                                  const TfsScript& script) const = 0;
};

// The items of AddEnum and AddEnumSet as rows: a writable variable named after the type, then
// one read-only constant per name (comma text, blank-trimmed) with the values 0, 1, 2, ... or,
// for a set, 1, 2, 4, .... A host that registers the same set again and again keeps the rows.
class TfsEnumRows final : public TfsDeferredItems {
 public:
  TfsEnumRows(std::string_view typeName, std::string_view names, bool bitValues);
  std::size_t Count() const { return 1 + names_.size(); }
  std::string_view Name(std::size_t row) const override {
    return row == 0 ? std::string_view(typeName_) : std::string_view(names_[row - 1]);
  }
  TfsTypeCode TypeCode(std::size_t) const override { return tcEnum; }
  std::unique_ptr<TfsCustomVariable> Make(std::size_t row, const TfsScript&) const override;

 private:
  std::string typeName_;
  std::vector<std::string> names_;
  bool bitValues_;
};

class TfsScript {
 public:
  // An empty script holding only the string helper "__StringHelper" and the array helper
  // "__ArrayHelper"; SyntaxType "PascalScript".
  TfsScript();
  ~TfsScript();
  TfsScript(const TfsScript&) = delete;
  TfsScript& operator=(const TfsScript&) = delete;

  // Appends an item (owned); no name check, no AddedBy stamp. Returns it.
  TfsCustomVariable* Add(std::unique_ptr<TfsCustomVariable> item);
  // Room for that many more items, list and index, so that a registration of hundreds does
  // not grow them step by step.
  void Reserve(std::size_t more);
  template <class T>
  T* Add(std::unique_ptr<T> item) {
    T* raw = item.get();
    Add(std::unique_ptr<TfsCustomVariable>(std::move(item)));
    return raw;
  }
  // Lists an item owned elsewhere (a routine's parameter in its private scope).
  void AddShared(TfsCustomVariable* item);
  // Appends rows 0..count-1 of rows, in order, as items made at their first use; each carries
  // the current AddedBy. No name check; with unlessSeen, as AddConst, a row whose name Find
  // already sees (an earlier row's included) is left out.
  void AddDeferred(std::shared_ptr<const TfsDeferredItems> rows, std::size_t count,
                   bool unlessSeen = false);
  // AddClass for a class whose item (with its members, which members adds) is made at its
  // first use. False and nothing added when Find already sees the class's name.
  using ClassMembers = void (*)(TfsClassVariable& item, std::size_t arg);
  bool AddClassLater(const HostClass& classRef, std::string_view ancestorName,
                     ClassMembers members = nullptr, std::size_t arg = 0);
  // Number of the script's own items (never the parent's).
  int Count() const { return static_cast<int>(items_.size()) + (helpersPending_ ? 2 : 0); }
  // Takes the item out without freeing it: the caller receives it when the script owned it.
  std::unique_ptr<TfsCustomVariable> Remove(TfsCustomVariable* item);
  // Frees every item, first to last, and empties the main block. Lines, SyntaxType, Parent,
  // OnRunLine, AddedBy, the error fields and the run flags keep their values. Refused with a
  // ScriptError while the script or one of its routines runs.
  void Clear();
  // Frees and removes, last to first, every item whose AddedBy is owner.
  void RemoveItems(TfsOwnerTag owner);
  // The item at 0..Count-1; another index raises "List index out of bounds (%d)".
  TfsCustomVariable* Items(int index) const;

  // The first own item of that name, compared case-blind (Latin and Cyrillic letters alike).
  TfsCustomVariable* FindLocal(std::string_view name) const;
  // FindLocal here, then up the Parent chain.
  TfsCustomVariable* Find(std::string_view name) const;
  // Find, accepted only when the item is a host class.
  TfsClassVariable* FindClass(std::string_view name) const;
  // Whether Find sees the name, and the TypeCode of what it finds: neither makes a deferred
  // item.
  bool Sees(std::string_view name) const;
  std::optional<TfsTypeCode> FindTypeCode(std::string_view name) const;
  // The host class of the item at index when it is a class item, else nullptr; makes nothing.
  const HostClass* ClassAt(int index) const;

  // Registration. Every item registered here carries AddedBy.
  void AddType(std::string_view name, TfsTypeCode typeCode);
  // nullptr and nothing added when Find already sees the class's name.
  TfsClassVariable* AddClass(const HostClass& classRef, std::string_view ancestorName);
  void AddConst(std::string_view name, std::string_view typeName, const Variant& value);
  // AddConst with the type code that TypeCodeOfName gives for typeName already known (a caller
  // adding many constants of a few types asks once per type).
  void AddConst(std::string_view name, std::string_view typeName, TfsTypeCode typeCode,
                Variant value);
  // names: comma text. A writable variable named after the type, then one read-only constant
  // per name with the values 0, 1, 2, ... (AddEnumSet: 1, 2, 4, ...).
  void AddEnum(std::string_view typeName, std::string_view names);
  void AddEnumSet(std::string_view typeName, std::string_view names);
  // A host routine read from its prototype; Description defaults to the routine's name.
  TfsMethodHelper* AddMethod(std::string_view syntax, TfsMethodCallEvent callEvent,
                             std::string_view category = {}, std::string_view description = {});
  // The same from the routine description that ParseRoutinePrototype gave for syntax.
  TfsMethodHelper* AddMethod(const TfsCustomVariable& parsed, std::string_view syntax,
                             TfsMethodCallEvent callEvent, std::string_view category = {},
                             std::string_view description = {});
  // The same with the parameters read at their first use from source(index), the
  // description of syntax (TfsMethodHelper's deferred form); name and result type are given.
  TfsMethodHelper* AddMethod(std::string name, std::string typeName, std::string_view syntax,
                             TfsMethodCallEvent callEvent,
                             TfsMethodHelper::DescriptionSource source, std::size_t index);
  // The same with the result type's code given (TfsMethodHelper's shared-text form).
  TfsMethodHelper* AddMethod(ItemText name, ItemText typeName, TfsTypeCode typeCode,
                             std::string_view syntax, TfsMethodCallEvent callEvent,
                             TfsMethodHelper::DescriptionSource source, std::size_t index);

  // Compiles Lines in the language SyntaxType into items and MainBlock; false with ErrorMsg,
  // ErrorPos and ErrorUnit set on a syntax or build error. An unregistered language raises.
  bool Compile();
  // Runs the main block; run-time errors leave as ScriptError.
  void Execute();
  // Runs the script routine called name (own items only) with the elements of params (an
  // array; read from its low bound) as its first arguments and the declared defaults (null
  // where none) for the rest. Null when there is no such routine.
  Variant CallFunction(std::string_view name, const Variant& params);
  // The value of a Pascal expression evaluated in this scope; a compile error's text as the
  // result (never raised); run-time errors raise.
  Variant Evaluate(std::string_view expression);
  // The same; compiled tells whether the expression compiled (false: the result is the error).
  Variant Evaluate(std::string_view expression, bool& compiled);
  // Reports a statement's position to the first script of the Parent chain that has an
  // OnRunLine handler, with this script as Sender. Runs before every statement, so the search
  // for the handler is inline and the call happens only when there is one.
  void RunLine(std::string_view unitName, std::string_view sourcePos) {
    if (TfsScript* reporter = LineReporter()) reporter->reportLine(*this, unitName, sourcePos);
  }
  // The first script of the Parent chain (this one included) that has an OnRunLine handler;
  // nullptr when none does.
  TfsScript* LineReporter() {
    if (TfsRunLineEvent::NoneSet()) return nullptr;
    int depth = 0;
    for (TfsScript* s = this; s && depth < kMaxChainLength; s = s->Parent, ++depth)
      if (s->OnRunLine) return s;
    return nullptr;
  }
  // Scope chains are a few levels deep; the bound only keeps a host mistake (a Parent cycle)
  // from hanging a walk up the chain.
  static constexpr int kMaxChainLength = 10000;

  // Run control (run_poll.h). OnPoll is called about every 20 ms of run time while a
  // statement of this script or of a scope under it runs (not again from inside itself).
  // RequestStop makes the next statement under this script raise TfsStopError, once: the
  // request is taken when it raises, so the finally blocks it passes through run.
  std::function<void()> OnPoll;
  void RequestStop() {
    stopRequested_ = true;
    run_poll::LookSoon();
  }
  bool StopRequested() const { return stopRequested_; }
  void ClearStopRequest() { stopRequested_ = false; }
  // Clears the request and answers whether there was one.
  bool TakeStopRequest() { return std::exchange(stopRequested_, false); }

  // The main program's statement list; always present.
  TfsStatement& MainBlock() const { return mainBlock_; }

  TfsOwnerTag AddedBy = nullptr;
  bool BreakFlag = false;
  bool ContinueFlag = false;
  bool ExitFlag = false;
  std::string ErrorMsg;
  std::string ErrorPos;
  bool IsRunning = false;
  kv::LineList Lines;
  TfsRunLineEvent OnRunLine;
  TfsScript* Parent = nullptr;
  // The private scope of the script routine running now; kept only on a script that has an
  // OnRunLine handler.
  TfsScript* RunningScope = nullptr;
  std::string SyntaxType = "PascalScript";
  std::string ErrorUnit;

 private:
  // The main block's statements, by the lowering choice: defined beside the routine body's run,
  // in lowered_body.cpp.
  void runMainBlock();
  // The rows of one AddDeferred (or the classes of AddClassLater under one AddedBy).
  class LaterClasses;
  struct DeferredSet {
    std::shared_ptr<const TfsDeferredItems> rows;
    TfsOwnerTag addedBy;
    LaterClasses* classes = nullptr;  // rows, when they are AddClassLater's
  };
  // An entry of the list: plain data, so that the list moves as bytes; the item it owns is
  // freed through take() wherever an entry leaves the list.
  struct Entry {
    TfsCustomVariable* item;                // nullptr while deferred
    const DeferredSet* deferred = nullptr;  // where a deferred item is made
    std::uint32_t hash;                     // FoldedHash of the item's name
    std::uint32_t row : 30 = 0;             // the deferred item's row
    std::uint32_t owns : 1 = 0;             // the script owns item (not a shared item)
    std::uint32_t making : 1 = 0;           // the deferred item is being made
    std::string_view name() const {
      return item ? std::string_view(item->Name) : deferred->rows->Name(row);
    }
    TfsOwnerTag addedBy() const { return item ? item->AddedBy : deferred->addedBy; }
    // The owned item handed over (nullptr for a shared one); the entry keeps its pointer.
    std::unique_ptr<TfsCustomVariable> take() {
      const bool owned = owns;
      owns = 0;
      return std::unique_ptr<TfsCustomVariable>(owned ? item : nullptr);
    }
  };
  template <class T>
  T* addStamped(std::unique_ptr<T> item);
  friend class TfsStatement;
  void reportLine(TfsScript& sender, std::string_view unitName, std::string_view sourcePos);
  void addEnumItems(std::string_view typeName, std::string_view names, bool bitValues);
  void append(TfsCustomVariable* item, std::unique_ptr<TfsCustomVariable> owned);
  // Files the last entry in the index (growing or building it when due).
  void indexLast();
  // The first own item of that name, in list order.
  TfsCustomVariable* lookup(const NameKey& key) const;
  // The entry of that item, made or not; nullptr when none.
  const Entry* lookupEntry(const NameKey& key) const;
  std::ptrdiff_t probe(const NameKey& key) const;
  // The item of items_[index], made now if it was deferred (nullptr while it is being made).
  TfsCustomVariable* make(std::size_t index) const;
  // Creates the two helpers at the front of the list if they are still owed.
  void makeHelpers() const;
  // Files items_[position] in slots_ unless an earlier item of that name holds the slot.
  void indexSlot(std::uint32_t position) const;
  // Rebuilds slots_ for the current items_ (none for a small script).
  void rebuildIndex() const;
  bool anyRoutineExecuting() const;
  // Compile of the given text (Lines joined when null).
  bool compileSource(const std::string_view* text);

  // Every script starts with the string and the array helper, but most never use them: they
  // are made on the first look at the list or at a helper's name (helpersPending_ until then;
  // Count already counts them). The list and its index are therefore mutable.
  mutable std::vector<Entry> items_;
  mutable bool helpersPending_ = true;
  // Hash index over items_ for a script of many items (GlobalScript): open addressing, each
  // slot the position in items_ plus one (0 = free), one slot per folded name, holding the
  // first item of that name. Empty while the script is small enough to scan its hashes.
  mutable std::vector<std::uint32_t> slots_;
  // The sources of the deferred entries (none in most scripts).
  std::unique_ptr<std::vector<std::unique_ptr<DeferredSet>>> deferredSets_;
  DeferredSet& addDeferredSet(std::shared_ptr<const TfsDeferredItems> rows);
  // In place: every script has one, and most scripts are short-lived.
  mutable TfsStatement mainBlock_;
  bool stopRequested_ = false;
};

inline std::span<const TfsProcVariable::LocalSlot> TfsProcVariable::LocalSlots() const {
  const int count = LocalScript->Count();
  if (slotsForCount_ != count) findLocalSlots(count);
  return localSlots_;
}

// The one global script: created with the built-in types and constants at the first request,
// nullptr after engine shutdown.
TfsScript* GlobalScript();

// The most derived host class registered in GlobalScript of which the object is an instance;
// nullptr when none.
const HostClass* ClassOfObject(const HandleObject& object);

}  // namespace kv::engine
