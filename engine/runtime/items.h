// Items: everything a scope holds. A variable, a constant, a type name, a script routine, a
// host routine, a host class with its members, or a helper that gives access to part of a
// value. Every item is read and written through GetValue and SetValue; expressions,
// designators and statements see nothing else.
//
// Ownership: a scope (TfsScript) owns its items, an item owns its parameters, a script routine
// owns its private scope, a class item owns its members. RefItem, ParentRef and Program are
// plain links to items and scopes owned elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runtime/events.h"
#include "engine/runtime/host_class.h"
#include "engine/runtime/types.h"
#include "engine/runtime/values/variant.h"
#include "platform/handle_table.h"

namespace kv::engine {

class TfsScript;
class TfsParamItem;
class TfsLoweredBody;

// The registering module an item came from (AddedBy): any object used as a tag.
using TfsOwnerTag = const void*;

// The host callbacks. Instance is the object the member is used on (nullptr for global
// routines); ClassType the class that registered the member; names are upper-cased (ASCII).
// Params is the call parameter array: bounds 0..n-1, element i is parameter i in declaration
// order; the host may change elements, and by-reference parameters are copied back from it.
using TfsMethodCallEvent = std::function<Variant(HandleObject* instance, const HostClass* classType,
                                                 std::string_view methodName, Variant& params)>;
using TfsPropertyGetEvent = std::function<Variant(
    HandleObject* instance, const HostClass* classType, std::string_view propName)>;
using TfsPropertySetEvent = std::function<void(HandleObject* instance, const HostClass* classType,
                                               std::string_view propName, const Variant& value)>;

// A call event of a global host routine that reads its arguments by position: `function`
// receives `host` (the host's own data for the routine, not owned: which routine it is and
// whatever serves it), the upper-cased name and the parameter values in declaration order, and
// writes the by-reference results into them. Stored as a routine's CallEvent it is called with
// the elements of the call parameter array; the routine's run calls it with the values where
// they stand, without making the array. Two words, so that the event holds it in place.
struct TfsPositionalCall {
  using Function = Variant (*)(const void* host, std::string_view methodName,
                               std::span<Variant> params);
  Function function = nullptr;
  const void* host = nullptr;

  Variant operator()(HandleObject*, const HostClass*, std::string_view methodName,
                     Variant& params) const {
    return function(host, methodName, params.mutableArrayElements());
  }
};

// The object a script value names: nullptr for null, empty and 0; otherwise the live object of
// that handle id. An id that names no live object raises a run-time error.
HandleObject* ObjectOfValue(const Variant& value);
// The script value of an object: its handle id, 0 for nullptr. An object the handle table does
// not know yet is named there as borrowed: whoever owns it must release that id before the
// object goes (HandleTable::release), or a later use of the id would reach a freed object.
Variant ValueOfObject(HandleObject* object);

// The name and type name of an item: one pointer, nothing at all for the empty text, and a
// copy shares the text (expression nodes and paths take the type name of the item they stand
// for). Reads as a std::string; assigning replaces the text.
class ItemText {
 public:
  ItemText() noexcept = default;
  ItemText(std::string_view text) { set(text); }    // NOLINT: texts convert implicitly
  ItemText(const std::string& text) { set(text); }  // NOLINT
  ItemText(const char* text) { set(text); }         // NOLINT
  ItemText(const ItemText& other) noexcept : block_(other.block_) {
    if (block_) ++block_->refs;
  }
  ItemText(ItemText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  ItemText& operator=(ItemText other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~ItemText() { drop(); }

  const std::string& str() const noexcept { return block_ ? block_->text : emptyText(); }
  operator const std::string&() const noexcept { return str(); }  // NOLINT
  operator std::string_view() const noexcept { return str(); }    // NOLINT

  bool empty() const noexcept { return block_ == nullptr; }
  std::size_t size() const noexcept { return str().size(); }
  const char* data() const noexcept { return str().data(); }
  const char* c_str() const noexcept { return str().c_str(); }
  char operator[](std::size_t i) const noexcept { return str()[i]; }
  std::string::const_iterator begin() const noexcept { return str().begin(); }
  std::string::const_iterator end() const noexcept { return str().end(); }
  std::string substr(std::size_t pos, std::size_t n = std::string::npos) const {
    return str().substr(pos, n);
  }
  bool starts_with(std::string_view prefix) const noexcept { return str().starts_with(prefix); }
  std::size_t find(std::string_view what, std::size_t pos = 0) const noexcept {
    return str().find(what, pos);
  }
  std::size_t find(char c, std::size_t pos = 0) const noexcept { return str().find(c, pos); }
  void clear() noexcept {
    drop();
    block_ = nullptr;
  }
  ItemText& operator+=(std::string_view more) {
    return *this = ItemText(str() + std::string(more));
  }

  friend bool operator==(const ItemText& a, const ItemText& b) noexcept {
    return a.block_ == b.block_ || a.str() == b.str();
  }
  friend bool operator==(const ItemText& a, std::string_view b) noexcept { return a.str() == b; }
  friend bool operator==(const ItemText& a, const std::string& b) noexcept { return a.str() == b; }
  friend bool operator==(const ItemText& a, const char* b) noexcept { return a.str() == b; }
  template <class Stream>
  friend Stream& operator<<(Stream& out, const ItemText& text) {
    out << text.str();
    return out;
  }
  friend std::string operator+(const ItemText& a, std::string_view b) {
    return a.str() + std::string(b);
  }
  friend std::string operator+(const ItemText& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const ItemText& a, char b) { return a.str() + b; }
  friend std::string operator+(std::string a, const ItemText& b) { return a.append(b.str()); }
  friend std::string operator+(const char* a, const ItemText& b) { return a + b.str(); }

 private:
  struct Block {
    std::uint32_t refs;
    std::string text;
  };
  static const std::string& emptyText() noexcept {
    static const std::string empty;
    return empty;
  }
  void set(std::string_view text) {
    if (!text.empty()) block_ = new Block{1, std::string(text)};  // owned through refs
  }
  void drop() noexcept {
    if (block_ && --block_->refs == 0) delete block_;
  }
  Block* block_ = nullptr;
};

// Where an item was declared or used: "line:column" kept as numbers (0 and 0 for none).
struct TfsSourcePlace {
  TfsSourcePlace() = default;
  // A text of another shape than "line:column" gives no place.
  TfsSourcePlace(std::string_view text);  // NOLINT: positions are assigned as texts
  TfsSourcePlace(const std::string& text) : TfsSourcePlace(std::string_view(text)) {}  // NOLINT
  TfsSourcePlace(const char* text) : TfsSourcePlace(std::string_view(text)) {}         // NOLINT
  // "line:column", '' for no place.
  std::string Text() const;
  // "line:column" of any two numbers appended to out (no check for the empty place).
  static void AppendText(std::string& out, std::int32_t line, std::int32_t column);
  bool empty() const { return line == 0 && column == 0; }
  friend bool operator==(const TfsSourcePlace&, const TfsSourcePlace&) = default;

  std::int32_t line = 0;
  std::int32_t column = 0;
};

class TfsCustomVariable {
 public:
  // The texts are shared with whoever gave them as ItemText (a type item's name, a routine's
  // type name), copied from any other text.
  TfsCustomVariable(ItemText name, TfsTypeCode typeCode, ItemText typeName);
  // An unnamed item with an empty type name (expression parts, paths).
  explicit TfsCustomVariable(TfsTypeCode typeCode) : TypeCode(typeCode) {}
  virtual ~TfsCustomVariable();
  TfsCustomVariable(const TfsCustomVariable&) = delete;
  TfsCustomVariable& operator=(const TfsCustomVariable&) = delete;

  // Frees the parameters.
  virtual void Clear();
  // Default: stores into Value unless IsReadOnly (then nothing happens).
  virtual void SetValue(const Variant& value);
  // Default: a copy of Value.
  virtual Variant GetValue();

  // Parameters, in declaration order.
  int Count() const {
    if (paramsPending_) [[unlikely]]
      loadParams();
    return paramCount_;
  }
  TfsParamItem* Param(int i) const {
    if (paramsPending_) [[unlikely]]
      loadParams();
    return params_[static_cast<std::size_t>(i)].get();
  }
  TfsParamItem* AddParam(std::unique_ptr<TfsParamItem> param);
  // Hands the parameters over (a routine description passes them to its helper).
  std::vector<std::unique_ptr<TfsParamItem>> TakeParams();
  int RequiredParamCount() const;
  // The type text of item listings: "Integer", "Class TStringList", the enumeration's name...
  std::string DisplayTypeName() const;

  // The fields, largest first so that an item packs tightly (expression nodes and paths are
  // items too, and a long script holds millions of them).
  TfsOwnerTag AddedBy = nullptr;
  TfsCustomVariable* RefItem = nullptr;
  ItemText Name;
  ItemText TypeName;
  TfsSourcePlace SourcePos;
  Variant Value = Variant::null();
  TfsTypeCode TypeCode;
  bool IsReadOnly = false;
  bool NeedResult = true;

  // The item classes an access path must tell apart, marked by their constructors so that a
  // path's first run needs no dynamic_cast.
  enum KindBit : std::uint16_t {
    kDesignatorKind = 1,
    kRoutineKind = 2,
    kHelperKind = 4,
    kArrayHelperKind = 8,
    kVariableKind = 16,        // TfsVariable and its subclasses
    kStringVariableKind = 32,  // TfsstringVariable
    kParamKind = 64,           // TfsParamItem
    kVariableDesignatorKind = 128,
    kMethodHelperKind = 256,
    kClassKind = 512,
  };
  bool HasKind(KindBit bit) const { return (kinds_ & bit) != 0; }

 protected:
  void AddKind(KindBit bit) { kinds_ = static_cast<std::uint16_t>(kinds_ | bit); }
  // The parameters are made by ReadParams at their first use rather than now.
  void DeferParams() { paramsPending_ = true; }
  // Appends the deferred parameters (AddParam); called once, at the first use.
  virtual void ReadParams() {}

 private:
  void loadParams() const;
  // The parameters as a count beside an array with room for the count's next power of two:
  // most items (expression parts, paths, variables) have none, and a long script holds
  // millions of them. The count fits the padding after the kinds.
  bool paramsPending_ = false;
  std::uint16_t kinds_ = 0;
  std::uint16_t paramCount_ = 0;
  std::unique_ptr<std::unique_ptr<TfsParamItem>[]> params_;
};

// A script variable; a constant when IsReadOnly.
class TfsVariable : public TfsCustomVariable {
 public:
  TfsVariable(ItemText name, TfsTypeCode typeCode, ItemText typeName)
      : TfsCustomVariable(std::move(name), typeCode, std::move(typeName)) {
    AddKind(kVariableKind);
  }
};

// A type name with its code.
class TfsTypeVariable : public TfsCustomVariable {
 public:
  using TfsCustomVariable::TfsCustomVariable;
};

// A variable of type Char or String: holds a native text. Assigning converts to text (a null
// value raises "Invalid variant type conversion"); it does not look at IsReadOnly.
class TfsstringVariable : public TfsVariable {
 public:
  TfsstringVariable(ItemText name, TfsTypeCode typeCode, ItemText typeName)
      : TfsVariable(std::move(name), typeCode, std::move(typeName)) {
    AddKind(kStringVariableKind);
  }
  void SetValue(const Variant& value) override;
  Variant GetValue() override;

  std::string Str;
};

// One parameter of a routine, helper or class cast.
class TfsParamItem final : public TfsCustomVariable {
 public:
  TfsParamItem(std::string name, TfsTypeCode typeCode, std::string typeName, bool isOptional,
               bool isVarParam);
  // SetValue for a value the caller no longer needs: moved in, not copied.
  void Take(Variant&& value) {
    if (!IsReadOnly) Value = std::move(value);
  }
  // Take of an integer, inline in the call paths: the old value goes once the new one is in.
  [[gnu::always_inline]] void TakeInt(std::int32_t value) {
    if (IsReadOnly) [[unlikely]]
      return;
    Variant old(value);
    Value.swap(old);
  }

  Variant DefValue = Variant::null();
  // The static type the default was written with (the nil constant is a Variant though its
  // value is the Integer 0); a left-out argument takes it for the argument check. Unset: the
  // type of DefValue's kind.
  std::optional<TfsTypeCode> DefTypeCode;
  bool IsOptional;
  bool IsVarParam;
};

// True for a writable variable or parameter of the plain kinds, which keep a written value in
// Value as it is and give it back unchanged: hot paths read and write Value directly.
bool StoresValueAsIs(const TfsCustomVariable& item);
// True for the plain kinds of variable and parameter, whose GetValue is a copy of Value (a
// constant included).
bool ReadsValueAsIs(const TfsCustomVariable& item);

// A script procedure or function. Its parameters are listed in its own parameter list (which
// owns them) and among the items of its private scope (AddParameter does both).
class TfsProcVariable : public TfsCustomVariable {
 public:
  TfsProcVariable(ItemText name, TfsTypeCode typeCode, ItemText typeName,
                  TfsScript* declaringScript, bool isFunction);
  ~TfsProcVariable() override;

  // Runs the body with the parameters as the caller wrote them; the value of "Result" for a
  // function, null for a procedure. Too deep a nesting of routine runs raises "Stack overflow".
  Variant GetValue() override;
  // A routine is read-only: writes are ignored.
  void SetValue(const Variant&) override {}
  // GetValue in parts, for a caller that has just checked the native stack (a lowered call):
  // the run of the body, then its result, as a Variant or read as an integer. Defined beside
  // those calls, in lowered_body.cpp, and used only there.
  void RunBody();
  Variant ResultValue();
  std::int32_t ResultInt();

  // Appends a parameter and lists it in the private scope.
  TfsParamItem* AddParameter(std::unique_ptr<TfsParamItem> param);

  // The values of the private scope's variables and parameters ("Result" included), in item
  // order, and their restore: a recursive call keeps the caller's values with these.
  std::vector<Variant> SaveLocals() const;
  void RestoreLocals(const std::vector<Variant>& saved);
  // The private scope's variables and parameters, found once rather than on every recursive
  // call (the scope only grows while the routine is built). A recursive call saves their
  // values into storage of the caller's, in slot order, so that it need not allocate.
  // Two words, so that a frame's count of slots is a shift of its size.
  struct LocalSlot {
    TfsCustomVariable* item;
    std::uint32_t index;
    // A variable or parameter that keeps its value in Value as it is (no conversion on
    // either side): saved and restored without the virtual accessors.
    bool plain;
  };
  // Inline (defined in script.h, which needs this header): a recursive call asks every time.
  inline std::span<const LocalSlot> LocalSlots() const;
  // Every slot of the last LocalSlots() is plain.
  bool LocalSlotsPlain() const { return allSlotsPlain_; }
  static Variant SavedValue(const LocalSlot& slot) {
    return slot.plain ? slot.item->Value : slot.item->GetValue();
  }
  // Moves the saved values back; `saved` is left with moved-from values.
  static void RestoreSlots(std::span<const LocalSlot> locals, Variant* saved) {
    for (const LocalSlot& slot : locals) {
      if (slot.plain)
        slot.item->Value = std::move(*saved);
      else
        slot.item->SetValue(*saved);
      ++saved;
    }
  }

  bool IsExecuting = false;
  bool IsFunction;
  std::unique_ptr<TfsScript> LocalScript;

 private:
  void findLocalSlots(int count) const;
  // The body lowered when the lowering choice says (lowered_body.h), after as many runs as
  // runsBeforeLowering_ counts; the routine's statements stay the model, built and inspected
  // as before.
  std::unique_ptr<TfsLoweredBody> lowered_;
  std::uint8_t runsBeforeLowering_ = 0;
  TfsVariable* resultVariable_ = nullptr;
  mutable std::vector<LocalSlot> localSlots_;
  mutable int slotsForCount_ = -1;
  mutable bool allSlotsPlain_ = true;
};

// Base of the expression nodes and trees.
class TfsCustomExpression : public TfsCustomVariable {
 public:
  using TfsCustomVariable::TfsCustomVariable;
};

// An item bound to the value of the preceding step of an access path; the path writes
// ParentRef, ParentValue and Program right before each use.
class TfsCustomHelper : public TfsCustomVariable {
 public:
  TfsCustomHelper(std::string name, TfsTypeCode typeCode, std::string typeName)
      : TfsCustomVariable(std::move(name), typeCode, std::move(typeName)) {
    AddKind(kHelperKind);
  }

  TfsCustomVariable* ParentRef = nullptr;
  Variant ParentValue = Variant::null();
  TfsScript* Program = nullptr;
};

// An element of the array stored in ParentRef's Value; the indexes are parameters 0..2.
class TfsArrayHelper : public TfsCustomHelper {
 public:
  // dimCount -1: three index parameters, the first required and the other two optional;
  // otherwise that many required ones.
  TfsArrayHelper(std::string name, int dimCount, TfsTypeCode typeCode, std::string typeName);
  void SetValue(const Variant& value) override;
  Variant GetValue() override;
};

// A character of ParentValue's text at the 1-based position of parameter 0. A position outside
// the text, or writing the empty text, raises "Range check error".
class TfsStringHelper : public TfsCustomHelper {
 public:
  TfsStringHelper();
  void SetValue(const Variant& value) override;
  Variant GetValue() override;
};

// A property of a host object: published (read and written through the class's published
// property list) or answered by the get and set events.
class TfsPropertyHelper : public TfsCustomHelper {
 public:
  using TfsCustomHelper::TfsCustomHelper;
  void SetValue(const Variant& value) override;
  Variant GetValue() override;

  const HostClass* ClassRef = nullptr;
  bool IsPublished = false;
  TfsPropertyGetEvent GetEvent;
  TfsPropertySetEvent SetEvent;

 private:
  // The upper-cased name the events receive, built at the first use.
  const std::string& upperName() const;
  mutable std::string upperName_;
};

// A registered host routine, class method or indexed property. GetValue hands the parameter
// values to CallEvent as the call parameter array and copies the by-reference ones back.
class TfsMethodHelper : public TfsCustomHelper {
 public:
  // Reads the prototype (raises on a malformed one) and takes its name, result type and
  // parameters.
  TfsMethodHelper(std::string_view syntax, TfsMethodCallEvent callEvent);
  // The same from a description that ParseRoutinePrototype already gave for syntax (hosts
  // that register the same prototypes again and again read them once); copies its parameters.
  TfsMethodHelper(const TfsCustomVariable& description, std::string_view syntax,
                  TfsMethodCallEvent callEvent);
  // The same with only the name and result type known now: the parameters are copied from
  // source(index) at their first use (a host that registers hundreds of routines at every
  // start reads the prototypes of the routines a script uses only). source gives the
  // description ParseRoutinePrototype gives for syntax, and must stay valid.
  using DescriptionSource = const TfsCustomVariable& (*)(std::size_t index);
  TfsMethodHelper(std::string name, std::string typeName, std::string_view syntax,
                  TfsMethodCallEvent callEvent, DescriptionSource source, std::size_t index);
  // The same with the result type's code known too (a host registering hundreds of routines
  // shares one text per result type and asks for its code once).
  TfsMethodHelper(ItemText name, ItemText typeName, TfsTypeCode typeCode, std::string_view syntax,
                  TfsMethodCallEvent callEvent, DescriptionSource source, std::size_t index);
  // A member of a host class read from its prototype, its parameters from that same text at
  // their first use when the head is plain (the class bindings' hundreds of members are
  // registered at every start, and a run calls few of them); otherwise read whole now.
  struct OwnSyntaxLater {};
  TfsMethodHelper(OwnSyntaxLater, std::string_view syntax, TfsMethodCallEvent callEvent);
  void SetValue(const Variant& value) override;
  Variant GetValue() override;

  // A routine that reads its arguments by position (TfsPositionalCall) and has no
  // by-reference parameter: a caller that has the argument values, one per parameter in
  // declaration order, hands them to CallByPosition rather than writing the parameters for
  // GetValue to read back.
  bool TakesValuesByPosition() const;
  Variant CallByPosition(std::span<Variant> values);

  std::string Category;
  const HostClass* ClassRef = nullptr;
  std::string Description;
  bool IsIndexedProperty = false;
  TfsMethodCallEvent CallEvent;
  std::string Syntax;
  // The routine's work on one plain number, for the lowered form (lowered_body.h): its result
  // as a plain number, or false where the call would raise (the call itself then runs and
  // raises). The library sets it for its numeric routines of one argument.
  using NumericForm = bool (*)(const QuickResult& x, QuickResult& out);
  NumericForm Numeric = nullptr;
  // The routine's work on texts, for the lowered form: its Integer result for its arguments,
  // one text each, read where they stand. The library sets it for its routines of text
  // arguments and an Integer result, which never raise.
  using TextForm = std::int32_t (*)(std::span<const std::string_view> texts);
  TextForm Texts = nullptr;

 protected:
  void ReadParams() override;

 private:
  DescriptionSource source_ = nullptr;
  std::size_t sourceIndex_ = 0;
  bool ownSyntaxLater_ = false;
  // The upper-cased names the host receives ("NAME", or "NAME.GET" and "NAME.SET"), built at
  // the first call rather than on every one.
  const std::string& callName() const;
  const std::string& setName() const;
  mutable std::string callName_;
  mutable std::string setName_;
  // The call parameter array, made once and filled anew for every call (a library routine
  // called in a loop would otherwise make and free an array per call).
  Variant takeParamArray();
  Variant callByPosition(const TfsPositionalCall& call);
  void keepParamArray(Variant& params);
  Variant spareParams_;
};

// An event property of a host object: assigning a script procedure's name binds it through an
// adapter; assigning 0 or nil clears the event.
class TfsEventHelper : public TfsCustomHelper {
 public:
  TfsEventHelper(std::string name, TfsEventAdapterClass eventAdapterClass);
  void SetValue(const Variant& value) override;
  Variant GetValue() override;  // the empty text

  const HostClass* ClassRef = nullptr;
  TfsEventAdapterClass EventAdapterClass;
};

// A member of an automation object, late bound through its dispatch interface.
class TfsOLEHelper : public TfsCustomHelper {
 public:
  explicit TfsOLEHelper(std::string name);
  void SetValue(const Variant& value) override;
  Variant GetValue() override;
};

// A registered host class with its members. Used with one argument it returns the argument
// (a cast); without, a new object of the class that the constructor member then completes.
class TfsClassVariable : public TfsCustomVariable {
 public:
  TfsClassVariable(const HostClass& classRef, std::string ancestorName);
  ~TfsClassVariable() override;
  Variant GetValue() override;

  // A member read from its prototype; the parameters are read at their first use (see
  // TfsMethodHelper::OwnSyntaxLater).
  TfsMethodHelper* AddMethod(std::string_view syntax, TfsMethodCallEvent callEvent);
  // The same with the parameters read at their first use from source(index), the description
  // of syntax (TfsMethodHelper's deferred form); name and result type are given.
  TfsMethodHelper* AddMethod(std::string name, std::string typeName, std::string_view syntax,
                             TfsMethodCallEvent callEvent,
                             TfsMethodHelper::DescriptionSource source, std::size_t index);
  // syntax starts with a word and a blank, as "constructor Create(AOwner: TComponent)".
  TfsMethodHelper* AddConstructor(std::string_view syntax, TfsMethodCallEvent callEvent);
  // The prototype a constructor is read from: "function Create(AOwner: TComponent):
  // Constructor" for the syntax above.
  static std::string ConstructorPrototype(std::string_view syntax);
  TfsEventHelper* AddEvent(std::string name, TfsEventAdapterClass eventAdapterClass);
  TfsPropertyHelper* AddProperty(std::string name, std::string_view typeName,
                                 TfsPropertyGetEvent getEvent, TfsPropertySetEvent setEvent);
  // indexTypes: comma text of the index type names.
  TfsMethodHelper* AddIndexProperty(std::string_view name, std::string_view indexTypes,
                                    std::string_view typeName, TfsMethodCallEvent callEvent,
                                    bool isReadOnly = false);
  TfsMethodHelper* AddDefaultProperty(std::string_view name, std::string_view indexTypes,
                                      std::string_view typeName, TfsMethodCallEvent callEvent,
                                      bool isReadOnly = false);
  // One property helper per published property of the class (run once by the constructor).
  void AddPublishedProperties();

  int MemberCount() const { return static_cast<int>(members_.size()); }
  TfsCustomHelper* Member(int i) const { return members_[static_cast<std::size_t>(i)].get(); }
  // The first member of that name (ASCII case-blind), then the ancestors' through the class
  // items of GlobalScript; nullptr when none has it.
  TfsCustomHelper* FindMember(std::string_view name) const;

  std::string AncestorName;
  const HostClass* ClassRef;
  TfsMethodHelper* DefaultProperty = nullptr;

 private:
  template <class T>
  T* addMember(std::unique_ptr<T> member);
  std::vector<std::unique_ptr<TfsCustomHelper>> members_;
};

}  // namespace kv::engine
