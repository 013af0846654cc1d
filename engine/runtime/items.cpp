/*
 * Implements the engine's item classes: source places, variables, parameters, routines with their
 * private scope and local slots, and the helpers that read or write an array element, a string
 * character, a host property, a host method, an event or an automation member. Host objects cross
 * into script values as handle-table ids through ObjectOfValue and ValueOfObject. A parameter list
 * may be deferred, and it is filled by ReadParams on first access through loadParams. Helpers act
 * on the value in ParentValue or on the item in ParentRef. A class variable owns its member
 * helpers and finds them through its ancestors by name.
 */
#include "engine/runtime/items.h"

#include <typeinfo>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "engine/runtime/engine_globals.h"
#include "engine/runtime/lowered_body.h"
#include "engine/runtime/prototype.h"
#include "engine/runtime/script.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/arg_values.h"
#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/finally.h"
#include "engine/runtime/values/owned_array.h"
#include "platform/cp1251.h"
#include "platform/line_list.h"

namespace kv::engine {

namespace {

// Packs the item's parameter values, in order, into one array and appends extra when it is given.
// For two index parameters and a new value, the array holds three values.
Variant paramArray(const TfsCustomVariable& item, const Variant* extra) {
  std::vector<Variant> values;
  values.reserve(static_cast<std::size_t>(item.Count()) + (extra ? 1 : 0));
  for (int i = 0; i < item.Count(); ++i) values.push_back(item.Param(i)->GetValue());
  if (extra) values.push_back(*extra);
  return Variant::arrayOf(std::move(values));
}

}  // namespace

// Null, Empty and the id 0 all mean no object and give nullptr. Any other id must be found in the
// handle table, or kInvalidObject is raised with the id as text.
HandleObject* ObjectOfValue(const Variant& value) {
  if (value.isNull() || value.isEmpty()) return nullptr;
  const std::int32_t id = value.toInt();
  if (id == 0) return nullptr;
  HandleObject* object = HandleTable::instance().find(id);
  if (!object) raise(msg::kInvalidObject, std::to_string(id));
  return object;
}

// nullptr becomes 0, the value that ObjectOfValue reads back as no object. An object already in
// the table keeps its id, so one object always gives one id. An object that is not yet in the
// table is added with addBorrowed.
Variant ValueOfObject(HandleObject* object) {
  if (!object) return Variant(0);
  HandleTable& table = HandleTable::instance();
  HandleTable::Id id = table.idOf(object);
  return Variant(id ? id : table.addBorrowed(object));
}

// ---- TfsCustomVariable

namespace {

// Reads the digits at `p` up to `end` as a non-negative 32-bit number; false when there are
// none or they overflow. Positions are read back for every item built, so no locale or sign
// handling is wanted here.
bool readPlaceNumber(const char*& p, const char* end, std::int32_t& out) {
  const char* const first = p;
  std::int64_t n = 0;
  while (p != end && *p >= '0' && *p <= '9') {
    n = n * 10 + (*p - '0');
    // The check runs at every digit, so the 64-bit accumulator never grows past INT32_MAX * 10 + 9
    // and cannot overflow itself.
    if (n > INT32_MAX) return false;
    ++p;
  }
  out = static_cast<std::int32_t>(n);
  // p stops at the first non-digit. When no digit was read the call fails, although out has been
  // set to 0.
  return p != first;
}

}  // namespace

TfsSourcePlace::TfsSourcePlace(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::int32_t l = 0, c = 0;
  if (!readPlaceNumber(p, end, l) || p == end || *p != ':') return;
  ++p;
  if (!readPlaceNumber(p, end, c) || p != end) return;
  // Both fields are written only after the whole text has parsed, so a failure halfway never
  // leaves the place half set.
  line = l;
  column = c;
}

void TfsSourcePlace::AppendText(std::string& out, std::int32_t line, std::int32_t column) {
  // Written in place: the builder asks for the text of every argument it checks.
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  const auto digits = [&p](std::int32_t n) {
    // The value is negated in 64 bits, so the magnitude of INT32_MIN, 2147483648, fits before it
    // is narrowed to unsigned.
    auto u = static_cast<std::uint32_t>(n < 0 ? -static_cast<std::int64_t>(n) : n);
    // A do-while loop, so a value of 0 still writes one digit.
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (n < 0) *--p = '-';
  };
  digits(column);
  *--p = ':';
  digits(line);
  out.append(p, end);
}

std::string TfsSourcePlace::Text() const {
  std::string text;
  // An empty place gives an empty string rather than a line:column text.
  if (!empty()) AppendText(text, line, column);
  return text;
}

TfsCustomVariable::TfsCustomVariable(ItemText name, TfsTypeCode typeCode, ItemText typeName)
    : Name(std::move(name)), TypeName(std::move(typeName)), TypeCode(typeCode) {}

TfsCustomVariable::~TfsCustomVariable() = default;

void TfsCustomVariable::Clear() {
  // Once the pending mark is cleared, a later access does not call ReadParams to refill the list
  // that was just cleared.
  paramsPending_ = false;
  ClearOwned(params_, paramCount_);
}

void TfsCustomVariable::loadParams() const {
  // Items are never made const: the deferred list is completed in place.
  auto& self = const_cast<TfsCustomVariable&>(*this);
  // The flag is cleared before ReadParams runs, so the AddParam calls made from ReadParams do not
  // enter loadParams again and recurse.
  self.paramsPending_ = false;
  self.ReadParams();
}

void TfsCustomVariable::SetValue(const Variant& value) {
  // A read-only item drops the write silently instead of raising.
  if (!IsReadOnly) Value = value;
}

Variant TfsCustomVariable::GetValue() {
  return Value;
}

TfsParamItem* TfsCustomVariable::AddParam(std::unique_ptr<TfsParamItem> param) {
  // A pending list is loaded first, so the new parameter lands after the deferred ones. The lambda
  // that raises kTooManyParameters is passed to AppendOwned as its failure action.
  if (paramsPending_) loadParams();
  return AppendOwned(params_, paramCount_, std::move(param),
                     [] { raise(msg::kTooManyParameters); });
}

std::vector<std::unique_ptr<TfsParamItem>> TfsCustomVariable::TakeParams() {
  // Every parameter is moved out and the item is left with none. A helper takes a parsed
  // prototype's parameters this way.
  if (paramsPending_) loadParams();
  std::vector<std::unique_ptr<TfsParamItem>> taken;
  taken.reserve(paramCount_);
  for (std::uint16_t i = 0; i < paramCount_; ++i) taken.push_back(std::move(params_[i]));
  params_.reset();
  paramCount_ = 0;
  return taken;
}

int TfsCustomVariable::RequiredParamCount() const {
  if (paramsPending_) loadParams();
  int n = 0;
  // Counts every non-optional parameter anywhere in the list, not only a leading run of them.
  for (std::uint16_t i = 0; i < paramCount_; ++i) n += params_[i]->IsOptional ? 0 : 1;
  return n;
}

std::string TfsCustomVariable::DisplayTypeName() const {
  // Float shows as "Extended", a class type shows as "Class " followed by its name, and an
  // enumeration shows its bare type name. tcVariant, tcConstructor and any other code give
  // "Variant".
  switch (TypeCode) {
    case tcInteger:
      return "Integer";
    case tcBoolean:
      return "Boolean";
    case tcFloat:
      return "Extended";
    case tcChar:
      return "Char";
    case tcString:
      return "String";
    case tcClass:
      return "Class " + TypeName;
    case tcArray:
      return "Array";
    case tcEnum:
      return TypeName;
    case tcVariant:
    case tcConstructor:
      return "Variant";
  }
  return "Variant";
}

// ---- TfsstringVariable

void TfsstringVariable::SetValue(const Variant& value) {
  // Null cannot become a text: kInvalidVarCast is raised and Str keeps its old text.
  if (value.isNull()) raise(msg::kInvalidVarCast);
  Str = value.toString();
}

Variant TfsstringVariable::GetValue() {
  return Variant(Str);
}

// ---- TfsParamItem

TfsParamItem::TfsParamItem(std::string name, TfsTypeCode typeCode, std::string typeName,
                           bool isOptional, bool isVarParam)
    : TfsCustomVariable(std::move(name), typeCode, std::move(typeName)),
      IsOptional(isOptional),
      IsVarParam(isVarParam) {
  // Marks the item as a parameter, which is one of the two kinds that findLocalSlots takes as a
  // local slot.
  AddKind(kParamKind);
}

bool ReadsValueAsIs(const TfsCustomVariable& item) {
  // Uses an exact typeid match, not a dynamic cast, so a class derived from either one, which may
  // have its own GetValue or SetValue, is never treated as plain.
  return typeid(item) == typeid(TfsVariable) || typeid(item) == typeid(TfsParamItem);
}

bool StoresValueAsIs(const TfsCustomVariable& item) {
  // Read-only items are left out because the base SetValue would drop a direct store to them.
  return !item.IsReadOnly && ReadsValueAsIs(item);
}

// ---- TfsProcVariable

TfsProcVariable::TfsProcVariable(ItemText name, TfsTypeCode typeCode, ItemText typeName,
                                 TfsScript* declaringScript, bool isFunction)
    : TfsCustomVariable(std::move(name), typeCode, std::move(typeName)),
      IsFunction(isFunction),
      LocalScript(std::make_unique<TfsScript>()) {
  // The routine item itself is read-only. A function also gets a Result variable of the routine's
  // own type in its private scope, and RefItem points at that variable.
  AddKind(kRoutineKind);
  IsReadOnly = true;
  LocalScript->Parent = declaringScript;
  if (isFunction) {
    // One text of the name for every function, and the routine's own type name.
    static const ItemText kResultName("Result");
    resultVariable_ =
        LocalScript->Add(std::make_unique<TfsVariable>(kResultName, TypeCode, TypeName));
    RefItem = resultVariable_;
  }
}

TfsProcVariable::~TfsProcVariable() {
  // Adapters that would run this routine run nothing from now on.
  if (TfsEventList* events = ExistingEventList()) events->DropHandler(this);
  // The parameters are listed in the private scope but owned here: the scope goes first.
  LocalScript.reset();
}

TfsParamItem* TfsProcVariable::AddParameter(std::unique_ptr<TfsParamItem> param) {
  // The list here owns the parameter, and the scope only lists it so that body code can find it by
  // name. This is why the destructor resets the scope first.
  TfsParamItem* raw = AddParam(std::move(param));
  LocalScript->AddShared(raw);
  return raw;
}

// Caches the variables and parameters among the first count scope items, each with its scope index
// and whether it stores its value as is. allSlotsPlain_ stays true only if every slot is plain,
// which includes the case of no slots. slotsForCount_ records the count the cache was built for.
void TfsProcVariable::findLocalSlots(int count) const {
  localSlots_.clear();
  allSlotsPlain_ = true;
  for (int i = 0; i < count; ++i) {
    TfsCustomVariable* item = LocalScript->Items(i);
    if (item->HasKind(kVariableKind) || item->HasKind(kParamKind)) {
      localSlots_.push_back({item, static_cast<std::uint32_t>(i), StoresValueAsIs(*item)});
      allSlotsPlain_ = allSlotsPlain_ && localSlots_.back().plain;
    }
  }
  slotsForCount_ = count;
}

std::vector<Variant> TfsProcVariable::SaveLocals() const {
  // The vector is sized to the whole scope and indexed by scope position. Positions that hold no
  // slot stay default-constructed.
  std::vector<Variant> saved(static_cast<std::size_t>(LocalScript->Count()));
  for (const LocalSlot& slot : LocalSlots()) saved[slot.index] = slot.item->GetValue();
  return saved;
}

void TfsProcVariable::RestoreLocals(const std::vector<Variant>& saved) {
  // A slot whose index lies beyond the saved vector keeps its current value.
  for (const LocalSlot& slot : LocalSlots())
    if (slot.index < saved.size()) slot.item->SetValue(saved[slot.index]);
}

// The run of a routine's body is in lowered_body.cpp, beside the lowered calls that share it.

// ---- TfsArrayHelper

TfsArrayHelper::TfsArrayHelper(std::string name, int dimCount, TfsTypeCode typeCode,
                               std::string typeName)
    : TfsCustomHelper(std::move(name), typeCode, std::move(typeName)) {
  AddKind(kArrayHelperKind);
  // A dimCount of -1 leaves the dimension count open: one required index and two optional ones, so
  // one to three indexes. Any other count gives exactly that many required indexes.
  if (dimCount == -1) {
    AddParam(std::make_unique<TfsParamItem>("", tcInteger, "", false, false));
    AddParam(std::make_unique<TfsParamItem>("", tcInteger, "", true, false));
    AddParam(std::make_unique<TfsParamItem>("", tcInteger, "", true, false));
  } else {
    for (int i = 0; i < dimCount; ++i)
      AddParam(std::make_unique<TfsParamItem>("", tcInteger, "", false, false));
  }
}

namespace {

// The indexes of an array helper for an array of dims dimensions (1..3); false for another
// dimension count.
bool arrayIndexes(const TfsCustomVariable& helper, const Variant& array, int (&indexes)[3],
                  int& dims) {
  // The dimension count comes from the array value at run time, not from the helper. A
  // two-dimensional array read through a one-index helper raises kVarArrayBounds, and extra helper
  // parameters beyond dims are ignored.
  dims = array.isArray() ? array.arrayDimCount() : 0;
  if (dims < 1 || dims > 3) return false;
  if (dims > helper.Count()) raise(msg::kVarArrayBounds);
  for (int k = 0; k < dims; ++k) indexes[k] = helper.Param(k)->GetValue().toInt();
  return true;
}

}  // namespace

Variant TfsArrayHelper::GetValue() {
  // With no parent, or a value that is not an array of 1 to 3 dimensions, the read gives null
  // rather than raising.
  if (!ParentRef) return Variant::null();
  int indexes[3];
  int dims = 0;
  if (!arrayIndexes(*this, ParentRef->Value, indexes, dims)) return Variant::null();
  return ParentRef->Value.getElement(std::span<const int>(indexes, static_cast<std::size_t>(dims)));
}

void TfsArrayHelper::SetValue(const Variant& value) {
  // The element is written in place into ParentRef->Value. A missing parent or an unsuitable value
  // makes the write do nothing.
  if (!ParentRef) return;
  int indexes[3];
  int dims = 0;
  if (!arrayIndexes(*this, ParentRef->Value, indexes, dims)) return;
  ParentRef->Value.putElement(std::span<const int>(indexes, static_cast<std::size_t>(dims)), value);
}

// ---- TfsStringHelper

TfsStringHelper::TfsStringHelper() : TfsCustomHelper("__StringHelper", tcChar, "") {
  // A single required index, counted from 1.
  AddParam(std::make_unique<TfsParamItem>("", tcInteger, "", false, false));
}

namespace {

std::size_t charIndex(const TfsCustomVariable& helper, const std::string& text) {
  const std::int32_t position = helper.Param(0)->GetValue().toInt();
  // Positions count from 1: for "abc", position 3 gives index 2, while 0, negative positions and 4
  // raise kRangeError. An empty text refuses every position.
  if (position < 1 || static_cast<std::size_t>(position) > text.size()) raise(msg::kRangeError);
  return static_cast<std::size_t>(position - 1);
}

}  // namespace

Variant TfsStringHelper::GetValue() {
  // A text is read where it stands: a character loop over a Variant text must not copy the
  // whole text at every step.
  if (ParentValue.isString()) {
    const std::string& text = ParentValue.str();
    return Variant(std::string_view(&text[charIndex(*this, text)], 1));
  }
  // A value that is not a text is converted once into a local text before it is indexed.
  const std::string text = ParentValue.toString();
  return Variant(std::string_view(&text[charIndex(*this, text)], 1));
}

void TfsStringHelper::SetValue(const Variant& value) {
  // The whole text is read, one character is replaced by the first character of the new value's
  // text, and the full text is written back through ParentRef. Extra characters are dropped and an
  // empty value is refused. With no ParentRef, nothing is stored.
  std::string text = ParentValue.toString();
  const std::size_t i = charIndex(*this, text);
  const std::string replacement = value.toString();
  if (replacement.empty()) raise(msg::kRangeError);
  text[i] = replacement[0];
  if (ParentRef) ParentRef->SetValue(Variant(std::move(text)));
}

// ---- TfsPropertyHelper

namespace {

bool isOrdinal(PropKind kind) {
  // The kinds whose values travel as integers. Float, String, Variant, Method and Int64 are not
  // among them.
  switch (kind) {
    case PropKind::Integer:
    case PropKind::Char:
    case PropKind::WChar:
    case PropKind::Enumeration:
    case PropKind::Set:
    case PropKind::Class:
      return true;
    default:
      return false;
  }
}

// The published property of the helper on that object, or nullptr when the object's class has
// none of that name.
const PublishedProperty* publishedOf(const TfsPropertyHelper& helper, HandleObject* instance) {
  // A null object raises kNilObject. An object of another class, or a helper with no class, gives
  // nullptr.
  if (!instance) raise(msg::kNilObject);
  if (!helper.ClassRef || !helper.ClassRef->isInstance(*instance)) return nullptr;
  return helper.ClassRef->findProperty(helper.Name);
}

}  // namespace

Variant TfsPropertyHelper::GetValue() {
  Variant result = Variant::null();
  HandleObject* instance = ObjectOfValue(ParentValue);
  // A published property is read through the class's getter and converted by kind: ordinal kinds
  // to an integer, Float to a double, String to a text and Variant as is. Any other kind leaves
  // null. An unpublished property goes through GetEvent with the upper-case name.
  if (IsPublished) {
    if (const PublishedProperty* prop = publishedOf(*this, instance); prop && prop->get) {
      const Variant raw = HostCall([&] { return prop->get(*instance); });
      if (isOrdinal(prop->kind))
        result = Variant(raw.toInt());
      else if (prop->kind == PropKind::Float)
        result = Variant(raw.toDouble());
      else if (prop->kind == PropKind::String)
        result = Variant(raw.toString());
      else if (prop->kind == PropKind::Variant)
        result = raw;
    }
  } else if (GetEvent) {
    result = HostCall([&] { return GetEvent(instance, ClassRef, upperName()); });
  }
  // A Boolean-typed helper turns the result into a comparison with 0, so a getter giving 2 reads
  // as true and one giving 0 reads as false.
  if (TypeCode == tcBoolean) result = Variant(compareOp(CmpOp::Ne, result, Variant(0)));
  return result;
}

void TfsPropertyHelper::SetValue(const Variant& value) {
  // Unlike GetValue, an unknown published property or one without a writer raises here instead of
  // being skipped.
  if (IsReadOnly) return;
  HandleObject* instance = ObjectOfValue(ParentValue);
  if (IsPublished) {
    const PublishedProperty* prop = publishedOf(*this, instance);
    if (!prop) raise(msg::kNoSuchProperty, Name);
    if (!prop->set) raise(msg::kReadOnlyProperty, Name);
    HostCall([&] {
      if (isOrdinal(prop->kind)) {
        const bool isBoolean = TypeCode == tcBoolean;
        // A Boolean is sent as 1 only when it compares equal to true and as 0 otherwise. Other
        // ordinal kinds are sent as integers.
        prop->set(*instance,
                  Variant(isBoolean ? (compareOp(CmpOp::Eq, value, Variant(true)) ? 1 : 0)
                                    : value.toInt()));
      } else if (prop->kind == PropKind::Float) {
        prop->set(*instance, Variant(value.toDouble()));
      } else if (prop->kind == PropKind::String) {
        prop->set(*instance, Variant(value.toString()));
      } else if (prop->kind == PropKind::Variant) {
        prop->set(*instance, value);
      }
    });
  } else if (SetEvent) {
    HostCall([&] { SetEvent(instance, ClassRef, upperName(), value); });
  }
}

const std::string& TfsPropertyHelper::upperName() const {
  // Computed once and cached in upperName_. Because empty means not yet computed, an empty Name is
  // upper-cased again on every call.
  if (upperName_.empty()) upperName_ = cp1251::upperAscii(Name);
  return upperName_;
}

// ---- TfsMethodHelper

const std::string& TfsMethodHelper::callName() const {
  // An indexed property calls its getter as Name.Get and a plain method calls Name, both in ASCII
  // upper case. A property named Items calls ITEMS.GET.
  if (callName_.empty())
    callName_ = cp1251::upperAscii(IsIndexedProperty ? Name + ".Get" : Name.str());
  return callName_;
}

const std::string& TfsMethodHelper::setName() const {
  // For a property named Items this gives ITEMS.SET.
  if (setName_.empty()) setName_ = cp1251::upperAscii(Name + ".Set");
  return setName_;
}

TfsMethodHelper::TfsMethodHelper(std::string_view syntax, TfsMethodCallEvent callEvent)
    : TfsCustomHelper("", tcVariant, ""), CallEvent(std::move(callEvent)), Syntax(syntax) {
  AddKind(kMethodHelperKind);
  // The full prototype is parsed at once, and its name, type and parameters are taken over.
  std::unique_ptr<TfsCustomVariable> description = ParseRoutinePrototype(syntax);
  Name = description->Name;
  TypeName = description->TypeName;
  TypeCode = description->TypeCode;
  for (auto& param : description->TakeParams()) AddParam(std::move(param));
  IsReadOnly = true;
}

namespace {

// Builds fresh parameters, with their defaults and values, instead of moving them, so the
// description stays usable for the next helper.
void copyParams(const TfsCustomVariable& description, TfsCustomVariable& to) {
  for (int i = 0; i < description.Count(); ++i) {
    const TfsParamItem& p = *description.Param(i);
    auto copy =
        std::make_unique<TfsParamItem>(p.Name, p.TypeCode, p.TypeName, p.IsOptional, p.IsVarParam);
    copy->DefValue = p.DefValue;
    copy->DefTypeCode = p.DefTypeCode;
    copy->Value = p.Value;
    to.AddParam(std::move(copy));
  }
}

}  // namespace

TfsMethodHelper::TfsMethodHelper(const TfsCustomVariable& description, std::string_view syntax,
                                 TfsMethodCallEvent callEvent)
    : TfsCustomHelper(description.Name, description.TypeCode, description.TypeName),
      CallEvent(std::move(callEvent)),
      Syntax(syntax) {
  AddKind(kMethodHelperKind);
  // The parameters are copied from a ready description, which is left unchanged.
  copyParams(description, *this);
  IsReadOnly = true;
}

TfsMethodHelper::TfsMethodHelper(std::string name, std::string typeName, std::string_view syntax,
                                 TfsMethodCallEvent callEvent, DescriptionSource source,
                                 std::size_t index)
    : TfsCustomHelper(std::move(name), tcVariant, std::move(typeName)),
      CallEvent(std::move(callEvent)),
      Syntax(syntax),
      source_(source),
      sourceIndex_(index) {
  // The type code is derived from the type name now, while the parameters are deferred: ReadParams
  // fetches source_(sourceIndex_) and copies from it on first access.
  TypeCode = TypeCodeOfName(TypeName);
  AddKind(kMethodHelperKind);
  DeferParams();
  IsReadOnly = true;
}

TfsMethodHelper::TfsMethodHelper(ItemText name, ItemText typeName, TfsTypeCode typeCode,
                                 std::string_view syntax, TfsMethodCallEvent callEvent,
                                 DescriptionSource source, std::size_t index)
    : TfsCustomHelper({}, typeCode, {}),
      CallEvent(std::move(callEvent)),
      Syntax(syntax),
      source_(source),
      sourceIndex_(index) {
  // The same as the constructor above, but with ItemText name and type and a type code given by
  // the caller.
  Name = std::move(name);
  TypeName = std::move(typeName);
  AddKind(kMethodHelperKind);
  DeferParams();
  IsReadOnly = true;
}

TfsMethodHelper::TfsMethodHelper(OwnSyntaxLater, std::string_view syntax,
                                 TfsMethodCallEvent callEvent)
    : TfsCustomHelper("", tcVariant, ""), CallEvent(std::move(callEvent)), Syntax(syntax) {
  AddKind(kMethodHelperKind);
  IsReadOnly = true;
  // When ReadRoutineHead can read the name and type from the head of the syntax, the parameter
  // list is parsed from Syntax only when it is first needed. Otherwise the whole prototype is
  // parsed now.
  if (const std::optional<RoutineHead> head = ReadRoutineHead(syntax)) {
    Name = head->name;
    TypeName = head->typeName;
    TypeCode = TypeCodeOfName(TypeName);
    ownSyntaxLater_ = true;
    DeferParams();
    return;
  }
  std::unique_ptr<TfsCustomVariable> description = ParseRoutinePrototype(syntax);
  Name = description->Name;
  TypeName = description->TypeName;
  TypeCode = description->TypeCode;
  for (auto& param : description->TakeParams()) AddParam(std::move(param));
}

void TfsMethodHelper::ReadParams() {
  // Reached once through loadParams. A description source takes precedence over the helper's own
  // syntax, and with neither, no parameter is added.
  if (source_) {
    copyParams(source_(sourceIndex_), *this);
  } else if (ownSyntaxLater_) {
    for (auto& param : ParseRoutinePrototype(Syntax)->TakeParams()) AddParam(std::move(param));
  }
}

Variant TfsMethodHelper::takeParamArray() {
  // The array of the last call when it came back as it was made (taken out while the call
  // runs, so a nested call of the same routine makes its own); written element by element, or
  // copied first when the host kept a reference to it.
  Variant params = std::move(spareParams_);
  // With no spare array, as on the first call or in a nested call while the spare is taken out, a
  // new array is built.
  if (!params.isArray()) return paramArray(*this, nullptr);
  const std::span<Variant> elements = params.mutableArrayElements();
  // Reuse relies on the spare having exactly Count elements, which keepParamArray checks before
  // keeping it.
  for (std::size_t i = 0; i < elements.size(); ++i)
    elements[i] = Param(static_cast<int>(i))->GetValue();
  return params;
}

void TfsMethodHelper::keepParamArray(Variant& params) {
  // Kept only in the shape a call makes: 0..n-1 of any values. The values go at once, so
  // that nothing the call was given (an automation object, a long text) outlives it here.
  if (!params.isArray() || params.arrayDimCount() != 1 || params.arrayLowBound() != 0 ||
      params.arrayElementType() != varVariant ||
      params.arrayElementCount() != static_cast<std::size_t>(Count()))
    return;
  // The element type is varVariant, so each slot can be reset to null in place.
  for (Variant& element : params.mutableArrayElements()) element = Variant::null();
  spareParams_ = std::move(params);
}

Variant TfsMethodHelper::callByPosition(const TfsPositionalCall& call) {
  const std::size_t n = static_cast<std::size_t>(Count());
  ArgValues frame(n);
  // The values go to the host as a span over the frame. After the call, each by-reference
  // parameter takes back its slot, so a change the host made shows in the script.
  for (std::size_t i = 0; i < n; ++i) frame.push(Param(static_cast<int>(i))->GetValue());
  Variant* const values = frame.data();
  ObjectOfValue(ParentValue);  // the instance is checked as for any call, though unused
  Variant result =
      HostCall([&] { return call.function(call.host, callName(), std::span<Variant>(values, n)); });
  for (std::size_t i = 0; i < n; ++i)
    if (TfsParamItem* param = Param(static_cast<int>(i)); param->IsVarParam)
      param->SetValue(values[i]);
  return result;
}

bool TfsMethodHelper::TakesValuesByPosition() const {
  // A call is positional only when the call event holds a TfsPositionalCall and no parameter is by
  // reference, because CallByPosition never copies values back.
  if (!CallEvent.target<TfsPositionalCall>()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Param(i)->IsVarParam) return false;
  return true;
}

Variant TfsMethodHelper::CallByPosition(std::span<Variant> values) {
  // GetValue's positional call with the values where they stand: the parameters would only
  // hold a second reference to each (a text argument would be shared, not borrowed).
  const TfsPositionalCall* call = CallEvent.target<TfsPositionalCall>();
  if (!call) [[unlikely]] {
    // The event is not positional here, so the values are moved into the parameters and the
    // general GetValue runs.
    for (std::size_t i = 0; i < values.size(); ++i)
      Param(static_cast<int>(i))->Take(std::move(values[i]));
    return GetValue();
  }
  ObjectOfValue(ParentValue);  // as GetValue
  return HostCall([&] { return call->function(call->host, callName(), values); });
}

Variant TfsMethodHelper::GetValue() {
  // Without a call event, the call gives 0.
  if (!CallEvent) return Variant(0);
  if (const TfsPositionalCall* call = CallEvent.target<TfsPositionalCall>())
    return callByPosition(*call);
  Variant params = takeParamArray();
  HandleObject* instance = ObjectOfValue(ParentValue);
  Variant result = HostCall([&] { return CallEvent(instance, ClassRef, callName(), params); });
  // By-reference parameters take what the host left in the array.
  const bool intact = params.isArray() && params.arrayDimCount() == 1;
  for (int i = 0; i < Count(); ++i) {
    if (!Param(i)->IsVarParam) continue;
    if (intact && i >= params.arrayLowBound() && i <= params.arrayHighBound())
      Param(i)->SetValue(params.getElement(i));
  }
  // The array is kept for reuse only if it still has the shape of the call.
  keepParamArray(params);
  return result;
}

void TfsMethodHelper::SetValue(const Variant& value) {
  // Only an indexed property can be written: the index values and then the new value go as one
  // array to Name.Set. A write to a plain method is ignored.
  if (!CallEvent || !IsIndexedProperty) return;
  Variant params = paramArray(*this, &value);
  HostCall([&] { CallEvent(ObjectOfValue(ParentValue), ClassRef, setName(), params); });
}

// ---- TfsEventHelper

TfsEventHelper::TfsEventHelper(std::string name, TfsEventAdapterClass eventAdapterClass)
    : TfsCustomHelper(std::move(name), tcString, ""),
      EventAdapterClass(std::move(eventAdapterClass)) {}

Variant TfsEventHelper::GetValue() {
  // Reading an event member always gives an empty text.
  return Variant("");
}

void TfsEventHelper::SetValue(const Variant& value) {
  HandleObject* instance = ObjectOfValue(ParentValue);
  const std::string text = varToStr(value);
  TfsProcVariable* handler = nullptr;
  // The text "0" clears the event. Any other text must name a routine in Program, or
  // kNotAProcedure is raised.
  if (text != "0") {
    TfsCustomVariable* item = Program ? Program->Find(text) : nullptr;
    // Any routine: a function's result is dropped (JScript has no other routines).
    handler = dynamic_cast<TfsProcVariable*>(item);
    if (!handler) raise(msg::kNotAProcedure);
  }
  if (!instance) raise(msg::kNilObject);
  const PublishedEvent* event = ClassRef ? ClassRef->findEvent(Name) : nullptr;
  // The event lookup, its writer and a matching instance class are all required, and any one
  // missing raises kNoSuchEvent.
  if (!event || !event->set || !ClassRef->isInstance(*instance)) raise(msg::kNoSuchEvent, Name);
  TfsCustomEvent* adapter = nullptr;
  if (handler) {
    TfsEventList* events = GlobalEventList();
    if (!events || !EventAdapterClass) raise(msg::kNoSuchEvent, Name);
    // The adapter goes into the global event list, which owns it; the object's event only keeps
    // the pointer.
    adapter = events->Add(EventAdapterClass(instance, handler));
  }
  // With no handler, adapter stays nullptr and the object's event is cleared.
  event->set(*instance, adapter);
}

// ---- TfsOLEHelper

TfsOLEHelper::TfsOLEHelper(std::string name) : TfsCustomHelper(std::move(name), tcVariant, "") {}

Variant TfsOLEHelper::GetValue() {
  std::vector<Variant> args;
  args.reserve(static_cast<std::size_t>(Count()));
  for (int i = 0; i < Count(); ++i) args.push_back(Param(i)->GetValue());
  // A used value without arguments may be a property or a method (flags 3); a call
  // statement calls the method and asks for no result.
  const DispatchFlags flags =
      args.empty() && NeedResult ? kDispatchMethod | kDispatchPropertyGet : kDispatchMethod;
  // The arguments go by value (no by-reference marks): a member that changes one changes the
  // copy, never the script's variable.
  return HostCall([&] { return CallMember(ParentValue, Name, flags, args, 0, NeedResult); });
}

void TfsOLEHelper::SetValue(const Variant& value) {
  std::vector<Variant> args;
  args.reserve(static_cast<std::size_t>(Count()) + 1);
  for (int i = 0; i < Count(); ++i) args.push_back(Param(i)->GetValue());
  // The indexes are passed first and the new value last, with kDispatchPropertyPut and no result
  // asked for.
  args.push_back(value);
  HostCall([&] { CallMember(ParentValue, Name, kDispatchPropertyPut, args, 0, false); });
}

// ---- TfsClassVariable

TfsClassVariable::TfsClassVariable(const HostClass& classRef, std::string ancestorName)
    : TfsCustomVariable(classRef.name(), tcClass, classRef.name()),
      AncestorName(std::move(ancestorName)),
      ClassRef(&classRef) {
  AddKind(kClassKind);
  // The published properties become helpers first. The single optional Variant parameter carries a
  // cast value.
  AddPublishedProperties();
  AddParam(std::make_unique<TfsParamItem>("", tcVariant, "", true, false));
}

TfsClassVariable::~TfsClassVariable() = default;

Variant TfsClassVariable::GetValue() {
  // Finally resets the argument to null on every exit, a raise included, so the next use of the
  // class item starts without a cast.
  Finally clearCast([this] { Param(0)->Value = Variant::null(); });
  const Variant cast = Param(0)->GetValue();
  // A given argument is returned as is. Otherwise a new object is allocated, registered in the
  // handle table, and its id is returned.
  if (!cast.isNull()) return cast;
  std::unique_ptr<HandleObject> object = ClassRef->allocate();
  if (!object) raise(msg::kCannotCreate, Name);
  return Variant(HandleTable::instance().add(std::move(object)));
}

template <class T>
T* TfsClassVariable::addMember(std::unique_ptr<T> member) {
  T* raw = member.get();
  members_.push_back(std::move(member));
  return raw;
}

TfsMethodHelper* TfsClassVariable::AddMethod(std::string_view syntax,
                                             TfsMethodCallEvent callEvent) {
  auto helper = std::make_unique<TfsMethodHelper>(TfsMethodHelper::OwnSyntaxLater{}, syntax,
                                                  std::move(callEvent));
  // The helper is bound to this class, and its parameters are parsed from the syntax only when
  // first needed.
  helper->ClassRef = ClassRef;
  return addMember(std::move(helper));
}

TfsMethodHelper* TfsClassVariable::AddMethod(std::string name, std::string typeName,
                                             std::string_view syntax, TfsMethodCallEvent callEvent,
                                             TfsMethodHelper::DescriptionSource source,
                                             std::size_t index) {
  auto helper = std::make_unique<TfsMethodHelper>(std::move(name), std::move(typeName), syntax,
                                                  std::move(callEvent), source, index);
  helper->ClassRef = ClassRef;
  return addMember(std::move(helper));
}

std::string TfsClassVariable::ConstructorPrototype(std::string_view syntax) {
  // Replaces the first word of the syntax with "function" and appends ": Constructor":
  // "constructor Create(A: Integer)" becomes "function Create(A: Integer): Constructor". With no
  // blank, the rest is empty and the result is "function: Constructor".
  const std::size_t blank = syntax.find(' ');
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view() : syntax.substr(blank);
  return "function" + std::string(rest) + ": Constructor";
}

TfsMethodHelper* TfsClassVariable::AddConstructor(std::string_view syntax,
                                                  TfsMethodCallEvent callEvent) {
  return AddMethod(ConstructorPrototype(syntax), std::move(callEvent));
}

TfsEventHelper* TfsClassVariable::AddEvent(std::string name,
                                           TfsEventAdapterClass eventAdapterClass) {
  auto helper = std::make_unique<TfsEventHelper>(std::move(name), std::move(eventAdapterClass));
  helper->ClassRef = ClassRef;
  return addMember(std::move(helper));
}

TfsPropertyHelper* TfsClassVariable::AddProperty(std::string name, std::string_view typeName,
                                                 TfsPropertyGetEvent getEvent,
                                                 TfsPropertySetEvent setEvent) {
  auto helper = std::make_unique<TfsPropertyHelper>(std::move(name), TypeCodeOfName(typeName),
                                                    std::string(typeName));
  helper->ClassRef = ClassRef;
  helper->GetEvent = std::move(getEvent);
  helper->SetEvent = std::move(setEvent);
  // The property is read-only exactly when no setter is given; its type code comes from the type
  // name.
  helper->IsReadOnly = !helper->SetEvent;
  return addMember(std::move(helper));
}

TfsMethodHelper* TfsClassVariable::AddIndexProperty(std::string_view name,
                                                    std::string_view indexTypes,
                                                    std::string_view typeName,
                                                    TfsMethodCallEvent callEvent, bool isReadOnly) {
  // Builds a prototype with generated parameter names p0, p1 and so on. For the name Items, index
  // types "Integer,String" and type Variant, it reads "function Items(p0: Integer; p1: String):
  // Variant".
  std::string prototype = "function " + std::string(name) + "(";
  const std::vector<std::string> types = LineList::splitCommaText(indexTypes);
  for (std::size_t k = 0; k < types.size(); ++k) {
    if (k > 0) prototype += "; ";
    prototype += "p" + std::to_string(k) + ": " + types[k];
  }
  prototype += "): " + std::string(typeName);
  TfsMethodHelper* helper = AddMethod(prototype, std::move(callEvent));
  // This overrides the true that the helper's constructor set. SetValue does not consult the flag,
  // though; it only checks IsIndexedProperty.
  helper->IsReadOnly = isReadOnly;
  helper->IsIndexedProperty = true;
  return helper;
}

TfsMethodHelper* TfsClassVariable::AddDefaultProperty(std::string_view name,
                                                      std::string_view indexTypes,
                                                      std::string_view typeName,
                                                      TfsMethodCallEvent callEvent,
                                                      bool isReadOnly) {
  // The helper is also recorded as DefaultProperty, and a second call replaces it.
  DefaultProperty = AddIndexProperty(name, indexTypes, typeName, std::move(callEvent), isReadOnly);
  return DefaultProperty;
}

namespace {

struct PublishedType {
  TfsTypeCode code;
  std::string name;
};

PublishedType publishedType(const PublishedProperty& prop) {
  // Maps a property kind to the script type. A Boolean-named enumeration becomes tcBoolean, a set
  // is typed tcEnum with its set's type name, and Integer, Int64 and anything else become
  // tcInteger.
  switch (prop.kind) {
    case PropKind::Char:
    case PropKind::WChar:
      return {tcChar, ""};
    case PropKind::Enumeration:
      if (cp1251::sameTextAscii(prop.typeName, "Boolean")) return {tcBoolean, "Boolean"};
      return {tcEnum, prop.typeName};
    case PropKind::Float:
      return {tcFloat, ""};
    case PropKind::String:
      return {tcString, ""};
    case PropKind::Set:
      return {tcEnum, prop.typeName};
    case PropKind::Class:
      return {tcClass, prop.typeName};
    case PropKind::Variant:
      return {tcVariant, ""};
    default:
      return {tcInteger, ""};
  }
}

}  // namespace

void TfsClassVariable::AddPublishedProperties() {
  // Ancestors' properties come first, in allProperties order. Method kinds are skipped, so events
  // never become property helpers.
  for (const PublishedProperty* prop : ClassRef->allProperties()) {
    if (prop->kind == PropKind::Method) continue;
    PublishedType type = publishedType(*prop);
    auto helper = std::make_unique<TfsPropertyHelper>(prop->name, type.code, std::move(type.name));
    helper->IsPublished = true;
    helper->ClassRef = ClassRef;
    // The property is writable exactly when it has a setter.
    helper->IsReadOnly = !prop->set;
    addMember(std::move(helper));
  }
}

TfsCustomHelper* TfsClassVariable::FindMember(std::string_view name) const {
  // The ancestor chain is followed through GlobalScript by name; a bound on its length keeps a
  // class registered as its own ancestor from looping.
  constexpr int kMaxAncestry = 256;
  const TfsClassVariable* cls = this;
  for (int depth = 0; cls && depth < kMaxAncestry; ++depth) {
    // Own members are searched before any ancestor's, so a member redeclared on a descendant wins.
    for (const auto& member : cls->members_)
      if (cp1251::sameTextAscii(member->Name, name)) return member.get();
    const TfsScript* global = GlobalScript();
    // An ancestor that is not found in the global script, or a missing global script, ends the
    // search with nullptr.
    cls = global && !cls->AncestorName.empty() ? global->FindClass(cls->AncestorName) : nullptr;
  }
  return nullptr;
}

}  // namespace kv::engine
