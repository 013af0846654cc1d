#include "engine/frontend/builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/frontend/translator.h"
#include "engine/runtime/designator.h"
#include "engine/runtime/expression.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/types.h"
#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool asciiEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The translator writes element names as the grammar spells them.
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

inline bool is(const TfsXMLItem& e, std::string_view name) {
  return asciiEqual(e.Name, name);
}

// The elements that stand inside expressions and designators, told apart once per element.
enum class Part : std::uint8_t { Other, Op, Number, String, Dsgn, Set, New, Expr, Node, Addr };

// The part an element name names. The translator writes the names as the grammar spells them
// (lower case): those are matched by their length and a compare of a few bytes; any other
// spelling by the letter-case-blind rule.
// name is word, spelled as it stands (a compare of a few bytes).
template <std::size_t N>
inline bool spelled(std::string_view name, const char (&word)[N]) {
  return std::memcmp(name.data(), word, N - 1) == 0;
}

[[gnu::noinline]] Part partOfAnyCase(std::string_view name) {
  static constexpr std::pair<std::string_view, Part> kParts[] = {
      {"op", Part::Op},     {"number", Part::Number}, {"string", Part::String},
      {"dsgn", Part::Dsgn}, {"set", Part::Set},       {"new", Part::New},
      {"expr", Part::Expr}, {"node", Part::Node},     {"addr", Part::Addr}};
  for (const auto& [text, part] : kParts)
    if (asciiEqual(name, text)) return part;
  return Part::Other;
}

[[gnu::always_inline]] inline Part partOf(std::string_view name) {
  switch (name.size()) {
    case 2:
      if (spelled(name, "op")) return Part::Op;
      break;
    case 3:
      if (spelled(name, "set")) return Part::Set;
      if (spelled(name, "new")) return Part::New;
      break;
    case 4:
      if (spelled(name, "dsgn")) return Part::Dsgn;
      if (spelled(name, "expr")) return Part::Expr;
      if (spelled(name, "node")) return Part::Node;
      if (spelled(name, "addr")) return Part::Addr;
      break;
    case 6:
      if (spelled(name, "number")) return Part::Number;
      if (spelled(name, "string")) return Part::String;
      break;
    default:
      return Part::Other;
  }
  return partOfAnyCase(name);
}

[[noreturn]] void undeclared(std::string_view name) {
  raise(msg::kUndeclaredIdentifier, name);
}

enum class DesignatorMode { Plain, Constructor, Destructor };

class Builder;

// The rest of a path kept for its first use: a copy of its element.
class PendingElement : public TfsPendingPath {
 public:
  PendingElement(const TfsXMLItem& element, bool needDeclarations, std::string unitName)
      : needDeclarations_(needDeclarations), unitName_(std::move(unitName)) {
    element_.CopyTree(&element);
  }
  TfsXMLItem& element() { return element_; }
  std::unique_ptr<TfsDesignator> Build(TfsScript& program) override {
    return BuildDesignatorElement(program, element_, needDeclarations_, unitName_);
  }

 private:
  TfsXMLItem element_;
  bool needDeclarations_;
  std::string unitName_;
};

class Builder {
 public:
  Builder(bool needDeclarations, bool late) : needDeclarations_(needDeclarations), late_(late) {}

  // Free each statement's element once it is built (the tree is the builder's to change).
  bool consume_ = false;
  // Consuming a program read in pieces: the children not made yet come from here.
  TfsProgramStream* stream_ = nullptr;

  std::string UnitName;

  // Where building stands: the "line:column" an error reports (kept as text or as the
  // numbers of an element's place, the other form made when asked for).
  const std::string& CurrentPos() const {
    if (posTextStale_) {
      posText_ = place_.Text();
      posTextStale_ = false;
    }
    return posText_;
  }

  void BuildBlock(const TfsXMLItem& e, TfsScript& scope) {
    // Type names map through the types table of the enclosing program element (the script's
    // own or a used file's), also inside routine bodies. The table is found before the
    // program's elements are built (and, consuming, taken out of it).
    const TfsXMLItem* saved = types_;
    if (is(e, "program")) {
      const int t = e.Find("types");
      types_ = t >= 0                                         ? &e[t]
               : stream_ != nullptr && &e == &stream_->Root() ? stream_->Types()
                                                              : nullptr;
    }
    BuildStatementList(e, scope, scope.MainBlock());
    types_ = saved;
  }

  std::unique_ptr<TfsDesignator> BuildDesignator(const TfsXMLItem& e, TfsScript& scope,
                                                 DesignatorMode mode);

 private:
  using BuildFn = void (Builder::*)(const TfsXMLItem&, TfsScript&, TfsStatement&);
  struct StatementEntry {
    std::string_view name;
    BuildFn build;
  };
  static const std::vector<StatementEntry>& statementTable();
  static constexpr std::size_t kLongestStatementName = 12;  // "compoundstmt"

  // CurrentPos := e's pos when it has one. Elements are often set twice in a row (by the
  // caller and by the builder of the element): the second time reads nothing.
  // The text attribute is read in the same pass and kept for text() (unless escaped).
  [[gnu::always_inline]] void setPos(const TfsXMLItem& e) {
    if (&e == posFrom_) return;
    if (hasPlace(e)) [[likely]] {
      // The translator's elements: the place and text as fields, nothing to read.
      place_.line = e.PlaceLine();
      place_.column = e.PlaceColumn();
      posOwn_ = true;
      posTextStale_ = true;
      placeStale_ = false;
      posFrom_ = &e;
      textFrom_ = nullptr;  // text() reads the field itself
      return;
    }
    setPosFromText(e);
  }
  // setPos of an element read from a text: its pos and text attributes parsed.
  [[gnu::noinline]] void setPosFromText(const TfsXMLItem& e) {
    TfsXMLItem::RawAttr pos;
    TfsXMLItem::RawAttr text;
    e.PosAndText(pos, text);
    if (!pos.text.empty()) {
      // Built and moved in: cheaper for these short texts than an assign in place.
      posText_ = pos.escaped ? UnescapeXMLText(pos.text) : std::string(pos.text);
      posTextStale_ = false;
      placeStale_ = true;
    }
    posFrom_ = &e;
    posOwn_ = !pos.text.empty();
    textFrom_ = text.escaped ? nullptr : &e;
    text_ = text.text;
  }
  std::string textOf(const TfsXMLItem& e) const {
    std::string scratch;
    const std::string_view value = text(e, scratch);
    return value.data() == scratch.data() ? std::move(scratch) : std::string(value);
  }
  // e's own pos attribute ('' when it has none).
  std::string posOf(const TfsXMLItem& e) const {
    if (&e == posFrom_) return posOwn_ ? CurrentPos() : std::string();
    return e.Prop("pos");
  }
  // e's text attribute: the one setPos read when it was e, else read now (scratch holds an
  // unescaped value).
  std::string_view text(const TfsXMLItem& e, std::string& scratch) const {
    if (hasPlace(e)) return e.PlaceText();
    if (&e == textFrom_) return text_;
    return e.PropView("text", scratch);
  }
  // text() for a value used at once (an operator, a literal, a name looked up): valid until
  // the next call.
  std::string_view textNow(const TfsXMLItem& e) { return text(e, scratch_); }
  void setCurrentPos(std::string_view pos) {
    posText_.assign(pos);
    posTextStale_ = false;
    placeStale_ = true;
    posFrom_ = nullptr;
  }
  void setCurrentPlace(const TfsSourcePlace& place) {
    place_ = place;
    placeStale_ = false;
    posTextStale_ = true;
    posFrom_ = nullptr;
  }
  // CurrentPos as numbers, for the places of built items.
  const TfsSourcePlace& currentPlace() {
    if (placeStale_) {
      place_ = TfsSourcePlace(posText_);
      placeStale_ = false;
    }
    return place_;
  }

  // The operator of a modificator ("+" of "+=", ...), mapped once here.
  static AssignOp assignOpOf(std::string_view text) {
    static constexpr std::pair<std::string_view, AssignOp> kOps[] = {
        {"+", AssignOp::Add}, {"-", AssignOp::Sub}, {"*", AssignOp::Mul}, {"/", AssignOp::Div}};
    for (const auto& [t, op] : kOps)
      if (t == text) return op;
    return AssignOp::Plain;
  }
  // "+" of "x++", "-" of "x--".
  static StepSuffixKind stepSuffixOf(std::string_view text) {
    return text == "+"   ? StepSuffixKind::Increment
           : text == "-" ? StepSuffixKind::Decrement
                         : StepSuffixKind::None;
  }

  // A translated element's place as numbers (false for an element read from a text).
  static bool hasPlace(const TfsXMLItem& e) {
    return e.Placed() && (e.PlaceLine() != 0 || e.PlaceColumn() != 0);
  }
  // e's own pos as a place (none when it has no pos).
  TfsSourcePlace placeOf(const TfsXMLItem& e) const {
    if (!hasPlace(e)) return TfsSourcePlace(posOf(e));
    TfsSourcePlace place;
    place.line = e.PlaceLine();
    place.column = e.PlaceColumn();
    return place;
  }

  template <class T>
  std::unique_ptr<T> newStatement(const TfsXMLItem& e, TfsScript& scope) {
    if constexpr (std::is_constructible_v<T, TfsScript*, std::string_view, std::int32_t,
                                          std::int32_t>) {
      if (hasPlace(e)) return std::make_unique<T>(&scope, UnitName, e.PlaceLine(), e.PlaceColumn());
    }
    return std::make_unique<T>(&scope, UnitName, posOf(e));
  }

  void BuildStatementList(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (!consume_) {
      for (const auto& child : e.Children()) BuildStatement(*child, scope, list);
      return;
    }
    // The elements are taken out of e and each statement's or declaration's is freed whole
    // once it is built, so that the intermediate program goes as the program is built rather
    // than standing beside it. Nothing built keeps a pointer into one (a path whose building
    // is put off keeps a copy); the others (a program's types table) stay while the list is
    // built. The tree was handed over mutable; the walk reaches it through const refs.
    // A short list (an evaluation's) is taken onto the stack, a long one into a vector.
    std::array<std::unique_ptr<TfsXMLItem>, 8> few;
    std::vector<std::unique_ptr<TfsXMLItem>> children;
    std::unique_ptr<TfsXMLItem>* taken = few.data();
    if (static_cast<std::size_t>(e.Count()) > few.size()) {
      children.resize(static_cast<std::size_t>(e.Count()));
      taken = children.data();
    }
    const std::size_t count = const_cast<TfsXMLItem&>(e).TakeChildrenInto(taken);
    for (std::size_t k = 0; k < count; ++k) consumeStatement(taken[k], scope, list);
    if (stream_ == nullptr) return;
    // The rest of a list read in pieces: made one element at a time.
    while (std::unique_ptr<TfsXMLItem> child = stream_->Next(e)) {
      consumeStatement(child, scope, list);
      if (child) children.push_back(std::move(child));
    }
  }

  // Builds a statement or declaration and frees its element; other elements are kept.
  void consumeStatement(std::unique_ptr<TfsXMLItem>& child, TfsScript& scope, TfsStatement& list) {
    if (!BuildStatement(*child, scope, list)) return;
    child.reset();
    posFrom_ = nullptr;  // the remembered element went with it
    textFrom_ = nullptr;
  }

  // True when e is a statement or declaration (and was built).
  bool BuildStatement(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    // Only the entries of the name's length are compared (no statement name is long).
    static const auto byLength = [] {
      std::array<std::vector<StatementEntry>, kLongestStatementName + 1> table;
      for (const auto& entry : statementTable()) table.at(entry.name.size()).push_back(entry);
      return table;
    }();
    if (e.Name.size() > kLongestStatementName) return false;
    if (e.Name.empty()) return false;
    const char first = asciiLower(e.Name[0]);
    for (const auto& entry : byLength[e.Name.size()])
      if (entry.name[0] == first && is(e, entry.name)) {
        setPos(e);
        (this->*entry.build)(e, scope, list);
        return true;
      }
    return false;
  }

  // ---- declarations ----
  void buildUses(const TfsXMLItem& e, TfsScript& scope, TfsStatement&) {
    std::string saved = std::move(UnitName);
    UnitName = e.Prop("unit");
    for (const auto& child : e.Children()) BuildBlock(*child, scope);
    UnitName = std::move(saved);
  }

  void buildVar(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    const DeclShape shape = shapeOf(e);
    for (int i = 0; i < e.Count(); ++i) {
      if (!is(e[i], "ident")) continue;
      setPos(e[i]);
      const std::string name = textOf(e[i]);
      CheckRedeclared(scope, name);
      scope.Add(BuildVariable(e, scope, false, false, &list, name, i, shape));
    }
  }

  void buildConst(const TfsXMLItem& e, TfsScript& scope, TfsStatement&) {
    if (e.Count() < 2) return;
    setPos(e[0]);
    const std::string name = textOf(e[0]);
    CheckRedeclared(scope, name);
    std::unique_ptr<TfsExpression> x = BuildExpression(e[1], scope);
    const Variant value = x->GetValue();
    auto item = std::make_unique<TfsVariable>(name, x->TypeCode, x->TypeName);
    item->Value = value;
    item->IsReadOnly = true;
    scope.Add(std::move(item));
  }

  void buildProcedure(const TfsXMLItem& e, TfsScript& scope, TfsStatement&) {
    buildRoutine(e, scope, false);
  }
  void buildFunction(const TfsXMLItem& e, TfsScript& scope, TfsStatement&) {
    buildRoutine(e, scope, true);
  }

  void buildRoutine(const TfsXMLItem& e, TfsScript& scope, bool isFunctionElement) {
    const TfsSourcePlace place = placeOf(e);
    std::string name;
    std::string typeName;
    TfsTypeCode typeCode = tcInteger;
    bool isFunction = false;
    for (const auto& child : e.Children()) {
      if (is(*child, "name")) {
        setPos(*child);
        name = textOf(*child);
        CheckRedeclared(scope, name);
      } else if (isFunctionElement && is(*child, "type")) {
        setPos(*child);
        typeName = textOf(*child);
      }
    }
    if (isFunctionElement) {
      if (typeName.empty()) {
        // A function without a declared result type returns any value.
        typeName = "Variant";
        isFunction = true;
      } else {
        isFunction = !asciiEqual(typeName, "void");
      }
      typeCode = ResolveTypeCode(typeName);
    }
    auto routine = std::make_unique<TfsProcVariable>(
        std::move(name), typeCode, isFunctionElement ? std::move(typeName) : std::string(), &scope,
        isFunction);
    routine->SourcePos = place;
    TfsProcVariable* raw = scope.Add(std::move(routine));
    for (const auto& child : e.Children())
      if (is(*child, "parameters")) BuildParameters(*child, *raw);
    BuildBlock(e, *raw->LocalScript);
  }

  void BuildParameters(const TfsXMLItem& e, TfsProcVariable& routine) {
    bool groupByRef = false;
    for (const auto& group : e.Children()) {
      if (is(*group, "varparams")) {
        groupByRef = true;
        continue;
      }
      if (!is(*group, "var")) continue;
      bool nameByRef = false;
      const DeclShape shape = shapeOf(*group);
      for (int i = 0; i < group->Count(); ++i) {
        const TfsXMLItem& child = (*group)[i];
        if (is(child, "varparam")) {
          nameByRef = true;
        } else if (is(child, "ident")) {
          setPos(child);
          const std::string name = textOf(child);
          CheckRedeclared(*routine.LocalScript, name);
          std::unique_ptr<TfsCustomVariable> item = BuildVariable(
              *group, *routine.LocalScript, groupByRef || nameByRef, true, nullptr, name, i, shape);
          std::unique_ptr<TfsParamItem> p(static_cast<TfsParamItem*>(item.release()));
          p->DefValue = p->Value;
          routine.AddParameter(std::move(p));
          nameByRef = false;
        }
      }
      groupByRef = false;
    }
  }

  // Where a declaration list holds its type and its last name: found once per list, so a
  // list of many names is built in time linear in its length.
  struct DeclShape {
    int typeIndex = -1;
    int lastIdent = -1;
  };
  static DeclShape shapeOf(const TfsXMLItem& e) {
    DeclShape shape;
    shape.typeIndex = e.Find("type");
    for (int i = 0; i < e.Count(); ++i)
      if (is(e[i], "ident")) shape.lastIdent = i;
    return shape;
  }

  // The item of the name at child nameIndex of the declaration list e.
  std::unique_ptr<TfsCustomVariable> BuildVariable(const TfsXMLItem& e, TfsScript& scope,
                                                   bool byRef, bool isParam, TfsStatement* list,
                                                   const std::string& name, int nameIndex,
                                                   const DeclShape& shape) {
    std::string typeName = "Variant";
    const int typeIndex = shape.typeIndex;
    if (typeIndex >= 0) {
      setPos(e[typeIndex]);
      typeName = textOf(e[typeIndex]);
    }
    TfsTypeCode code = ResolveTypeCode(typeName);
    Variant initial = Variant::null();
    if (code == tcInteger || code == tcFloat || code == tcClass)
      initial = Variant(std::int32_t{0});
    else if (code == tcBoolean)
      initial = Variant(false);
    else if (code == tcChar || code == tcString)
      initial = Variant(std::string());

    // The array and initial value that follow the name, up to the next name.
    const TfsXMLItem* array = nullptr;
    const TfsXMLItem* init = nullptr;
    const int lastIdent = shape.lastIdent;
    for (int i = nameIndex + 1; nameIndex >= 0 && i < e.Count() && !is(e[i], "ident"); ++i) {
      if (is(e[i], "array")) array = &e[i];
      if (is(e[i], "init")) init = &e[i];
    }
    // "var a, b: array[1..3] of Integer = ...": when the type follows every name, the
    // dimensions and the initial value written after the last name are those of every name.
    if (typeIndex > lastIdent)
      for (int i = lastIdent + 1; i < e.Count(); ++i) {
        if (array == nullptr && is(e[i], "array")) array = &e[i];
        if (init == nullptr && is(e[i], "init")) init = &e[i];
      }

    TfsArrayHelper* helper = nullptr;
    if (array != nullptr) {
      std::vector<ArrayBound> bounds;
      for (const auto& dim : array->Children()) {
        if (!is(*dim, "dim")) continue;
        setPos(*dim);
        std::vector<std::int32_t> values;
        for (const auto& x : dim->Children())
          if (is(*x, "expr")) values.push_back(BuildExpression(*x, scope)->GetValue().toInt());
        if (values.size() == 1)
          bounds.push_back({0, values[0] - 1});
        else if (values.size() >= 2)
          bounds.push_back({values[0], values[1]});
      }
      initial = Variant::createArray(bounds, varVariant);
      helper = scope.Add(
          std::make_unique<TfsArrayHelper>("", static_cast<int>(bounds.size()), code, typeName));
      code = tcArray;
    }
    std::optional<TfsTypeCode> initCode;
    if (init != nullptr && list == nullptr && init->Count() > 0) {
      TfsVariable probe("", code, typeName);
      std::unique_ptr<TfsExpression> x = BuildExpression(init->Items(0), scope);
      initial = x->GetValue();
      CheckTypes(probe, *x);
      initCode = x->TypeCode;
    }

    std::unique_ptr<TfsCustomVariable> item;
    if (isParam) {
      auto param = std::make_unique<TfsParamItem>(name, code, typeName, init != nullptr, byRef);
      param->DefTypeCode = initCode;
      item = std::move(param);
    } else if (code == tcChar || code == tcString)
      item = std::make_unique<TfsstringVariable>(name, code, typeName);
    else
      item = std::make_unique<TfsVariable>(name, code, typeName);
    item->SetValue(initial);
    item->RefItem = helper;

    if (init != nullptr && list != nullptr && init->Count() > 0) {
      auto stmt = std::make_unique<TfsAssignmentStmt>(&scope, UnitName, e.Prop("pos"));
      auto target = std::make_unique<TfsVariableDesignator>(&scope);
      target->RefItem = item.get();
      target->TypeCode = item->TypeCode;
      target->TypeName = item->TypeName;
      stmt->Target = std::move(target);
      stmt->Source = BuildExpression(init->Items(0), scope);
      CheckTypes(*item, *stmt->Source);
      stmt->BindShortcuts();
      list->Add(std::move(stmt));
    }
    return item;
  }

  // ---- statements ----
  void buildAssign(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() < 2) return;
    std::unique_ptr<TfsDesignator> d = BuildDesignator(e[0], scope, DesignatorMode::Plain);
    AssignOp op = AssignOp::Plain;
    int exprIndex = 1;
    if (is(e[1], "modificator")) {
      op = assignOpOf(textOf(e[1]));
      exprIndex = 2;
    }
    if (exprIndex >= e.Count()) return;
    // Both errors are reported where building the expression left CurrentPos.
    std::unique_ptr<TfsExpression> x = BuildExpression(e[exprIndex], scope);
    if (d->IsReadOnly) raise(msg::kLeftSideNotAssignable);
    CheckTypes(*d, *x);
    if (exprIndex == 1) op = SplitSelfAssignment(*x, *d);
    std::unique_ptr<TfsAssignmentStmt> stmt;
    switch (op) {
      case AssignOp::Plain:
        stmt = newStatement<TfsAssignmentStmt>(e, scope);
        break;
      case AssignOp::Add:
        stmt = newStatement<TfsAssignPlusStmt>(e, scope);
        break;
      case AssignOp::Sub:
        stmt = newStatement<TfsAssignMinusStmt>(e, scope);
        break;
      case AssignOp::Mul:
        stmt = newStatement<TfsAssignMulStmt>(e, scope);
        break;
      case AssignOp::Div:
        stmt = newStatement<TfsAssignDivStmt>(e, scope);
        break;
    }
    // x := x + 1 on an Integer x computes as the expression would: the integer shortcut.
    stmt->IntegerOperands = (op == AssignOp::Add || op == AssignOp::Sub || op == AssignOp::Mul) &&
                            d->TypeCode == tcInteger && x->Root && x->Root->TypeCode == tcInteger;
    stmt->Target = std::move(d);
    stmt->Source = std::move(x);
    stmt->BindShortcuts();
    list.Add(std::move(stmt));
  }

  void buildCall(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() < 1) return;
    auto stmt = newStatement<TfsCallStmt>(e, scope);
    stmt->Target = BuildDesignator(e[0], scope, DesignatorMode::Plain);
    if (e.Count() > 1) {
      stmt->StepSuffix = stepSuffixOf(textOf(e[1]));
      if (stmt->Target->IsReadOnly) raise(msg::kLeftSideNotAssignable);
    }
    list.Add(std::move(stmt));
  }

  void buildIf(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() < 1) return;
    auto stmt = newStatement<TfsIfStmt>(e, scope);
    stmt->Test = BuildExpression(e[0], scope);
    for (int i = 1; i < e.Count(); ++i) {
      if (is(e[i], "thenstmt")) BuildStatementList(e[i], scope, *stmt);
      if (is(e[i], "elsestmt")) BuildStatementList(e[i], scope, *stmt->ElseBlock);
    }
    list.Add(std::move(stmt));
  }

  void buildCase(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() < 1) return;
    auto stmt = newStatement<TfsCaseStmt>(e, scope);
    stmt->Test = BuildExpression(e[0], scope);
    for (int i = 1; i < e.Count(); ++i) {
      const TfsXMLItem& child = e[i];
      if (is(child, "caseselector")) {
        setPos(child);
        auto selector = newStatement<TfsCaseSelector>(child, scope);
        if (child.Count() > 0) selector->Values = BuildSet(child[0], scope);
        if (!selector->Values) selector->Values = std::make_unique<TfsSetExpression>();
        if (child.Count() > 1) BuildStatement(child[1], scope, *selector);
        stmt->Add(std::move(selector));
      } else if (i == e.Count() - 1) {
        BuildStatement(child, scope, *stmt->ElseBlock);
      }
    }
    list.Add(std::move(stmt));
  }

  TfsCustomVariable* loopVariable(const TfsXMLItem& ident, TfsScript& scope) {
    setPos(ident);
    TfsCustomVariable* v = FindOrDeclare(scope, textNow(ident));
    if (!v->HasKind(TfsCustomVariable::kVariableKind) ||
        !(v->TypeCode == tcInteger || v->TypeCode == tcFloat || v->TypeCode == tcVariant))
      raise(msg::kForLoopVariable);
    return v;
  }

  std::unique_ptr<TfsExpression> checkedExpression(const TfsXMLItem& e, TfsScript& scope,
                                                   TfsCustomVariable& target) {
    std::unique_ptr<TfsExpression> x = BuildExpression(e, scope);
    CheckTypes(target, *x);
    return x;
  }

  void buildFor(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() < 3) return;
    auto stmt = newStatement<TfsForStmt>(e, scope);
    stmt->LoopVar = loopVariable(e[0], scope);
    stmt->StartValue = checkedExpression(e[1], scope, *stmt->LoopVar);
    int stop = 2;
    if (is(e[2], "downto")) {
      stmt->Downward = true;
      stop = 3;
    }
    if (stop >= e.Count()) return;
    stmt->StopValue = checkedExpression(e[stop], scope, *stmt->LoopVar);
    if (stop + 1 < e.Count()) BuildStatement(e[stop + 1], scope, *stmt);
    list.Add(std::move(stmt));
  }

  void buildVbFor(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() < 3) return;
    auto stmt = newStatement<TfsVbForStmt>(e, scope);
    stmt->LoopVar = loopVariable(e[0], scope);
    stmt->StartValue = checkedExpression(e[1], scope, *stmt->LoopVar);
    stmt->StopValue = checkedExpression(e[2], scope, *stmt->LoopVar);
    int body = 3;
    if (e.Count() >= 4 && is(e[3], "expr")) {
      stmt->StepValue = checkedExpression(e[3], scope, *stmt->LoopVar);
      body = 4;
    }
    if (body < e.Count()) BuildStatement(e[body], scope, *stmt);
    list.Add(std::move(stmt));
  }

  void buildCppFor(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    auto stmt = newStatement<TfsCppForStmt>(e, scope);
    if (e.Count() > 0) BuildStatement(e[0], scope, *stmt->InitBlock);
    if (e.Count() > 1 && is(e[1], "expr")) stmt->Test = BuildExpression(e[1], scope);
    if (e.Count() > 2) BuildStatement(e[2], scope, *stmt->StepBlock);
    if (e.Count() > 3) BuildStatement(e[3], scope, *stmt);
    list.Add(std::move(stmt));
  }

  void buildWhile(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() < 1) return;
    auto stmt = newStatement<TfsWhileStmt>(e, scope);
    stmt->Test = BuildExpression(e[0], scope);
    if (e.Count() > 1) BuildStatement(e[1], scope, *stmt);
    list.Add(std::move(stmt));
  }

  void buildRepeat(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    int cond = e.Count() - 1;
    auto stmt = newStatement<TfsRepeatStmt>(e, scope);
    if (cond >= 0 && is(e[cond], "inverse")) {
      stmt->LoopWhileTrue = true;
      --cond;
    }
    if (cond < 0) return;
    stmt->Test = BuildExpression(e[cond], scope);
    for (int i = 0; i < cond; ++i) BuildStatement(e[i], scope, *stmt);
    list.Add(std::move(stmt));
  }

  void buildTry(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    auto stmt = newStatement<TfsTryStmt>(e, scope);
    for (const auto& child : e.Children()) {
      if (is(*child, "exceptstmt")) {
        stmt->HandlesExceptions = true;
        BuildStatementList(*child, scope, *stmt->HandlerBlock);
      } else if (is(*child, "finallystmt")) {
        BuildStatementList(*child, scope, *stmt->HandlerBlock);
      } else {
        BuildStatement(*child, scope, *stmt);
      }
    }
    list.Add(std::move(stmt));
  }

  void buildBreak(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    list.Add(newStatement<TfsBreakStmt>(e, scope));
  }
  void buildContinue(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    list.Add(newStatement<TfsContinueStmt>(e, scope));
  }
  void buildExit(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    list.Add(newStatement<TfsExitStmt>(e, scope));
  }

  void buildReturn(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() > 0) {
      // return x: an assignment to Result, then an exit.
      TfsXMLItem assign("assignstmt", e.Text());
      const std::string pos = e[0].Prop("pos");
      TfsXMLItem& dsgn = assign.Add("dsgn", "pos=\"" + pos + "\"");
      dsgn.Add("node", "text=\"Result\" pos=\"" + pos + "\"");
      assign.Add().CopyTree(&e[0]);
      buildAssign(assign, scope, list);
      posFrom_ = nullptr;  // the elements above go now
      textFrom_ = nullptr;
    }
    list.Add(newStatement<TfsExitStmt>(e, scope));
  }

  void buildDelete(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    if (e.Count() < 1) return;
    auto stmt = newStatement<TfsCallStmt>(e, scope);
    stmt->Target = BuildDesignator(e[0], scope, DesignatorMode::Destructor);
    list.Add(std::move(stmt));
  }

  void buildWith(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    const std::size_t mark = withList_.size();
    // The designators come first; an empty body leaves no element after them.
    int k = 0;
    for (; k < e.Count() && is(e[k], "dsgn"); ++k) {
      std::unique_ptr<TfsDesignator> d = BuildDesignator(e[k], scope, DesignatorMode::Plain);
      setPos(e[k]);
      if (d->TypeCode != tcClass && d->TypeCode != tcVariant) raise(msg::kClassTypeRequired);
      const std::string name = NextWithName(scope);
      TfsVariable* hidden =
          scope.Add(std::make_unique<TfsVariable>(name, d->TypeCode, d->TypeName));
      auto stmt = newStatement<TfsWithStmt>(e, scope);
      stmt->Target = std::move(d);
      stmt->WithItem = hidden;
      list.Add(std::move(stmt));
      withList_.push_back({name, hidden});
    }
    for (; k < e.Count(); ++k) BuildStatement(e[k], scope, list);
    withList_.resize(mark);
  }

  void buildCompound(const TfsXMLItem& e, TfsScript& scope, TfsStatement& list) {
    BuildStatementList(e, scope, list);
  }

  // ---- names and types ----
  std::string NextWithName(TfsScript& scope) const {
    for (int n = 0;; ++n) {
      std::string name = std::to_string(n);
      bool used = scope.FindLocal(name) != nullptr;
      for (const auto& w : withList_) used = used || w.name == name;
      if (!used) return name;
    }
  }

  TfsTypeCode ResolveTypeCode(std::string_view typeName) {
    std::string mapped;
    std::string_view name = typeName;
    if (types_ != nullptr && types_->Count() > 0) {
      const int k = types_->Find(typeName);
      if (k >= 0) name = mapped = (*types_)[k].Prop("type");
    }
    const TfsTypeCode code = TypeCodeOfName(name);
    if (code == tcClass) FindClassOrFail(name);
    return code;
  }

  TfsCustomVariable* FindOrDeclare(TfsScript& scope, std::string_view name) {
    if (TfsCustomVariable* item = scope.Find(name)) return item;
    if (needDeclarations_) undeclared(name);
    return scope.Add(std::make_unique<TfsVariable>(std::string(name), tcVariant, ""));
  }

  static void CheckRedeclared(TfsScript& scope, const std::string& name) {
    if (scope.FindLocal(name)) raise(msg::kIdentifierRedeclared, name);
  }

  static TfsClassVariable* FindClassOrFail(std::string_view name) {
    TfsClassVariable* c = GlobalScript() ? GlobalScript()->FindClass(name) : nullptr;
    if (c == nullptr) raise(msg::kUnknownType, name);
    return c;
  }

  static void CheckTypes(const TfsCustomVariable& target, const TfsCustomVariable& value) {
    // A Variant target, or one code on both sides that names no class, enumeration or
    // constructor, passes without the general rules (which give the same).
    const TfsTypeCode code = target.TypeCode;
    if (code == tcVariant ||
        (code == value.TypeCode && code != tcClass && code != tcEnum && code != tcConstructor))
      return;
    if (!CanAssign(target, value))
      raise(msg::kIncompatibleTypesOf, target.DisplayTypeName(), value.DisplayTypeName());
  }

  // ---- expressions ----
 public:
  std::unique_ptr<TfsExpression> BuildExpression(const TfsXMLItem& e, TfsScript& scope) {
    // The start node lives while this expression is built; the tree below it goes with it
    // when building fails, and moves to the expression when it is finished.
    setPos(e);
    if (e.Count() == 1) {
      const TfsXMLItem& only = e[0];
      const Part part = partOf(only.Name);
      if (part == Part::Number || part == Part::String) {
        // A lone constant (most arguments): the finished expression made at once.
        setPos(only);
        return std::make_unique<TfsExpression>(LiteralToVariant(textNow(only)), currentPlace());
      }
    }
    TNoneNode start;
    auto x = std::make_unique<TfsExpression>(start);
    x->SourcePos = currentPlace();
    addExpressionItems(e, scope, *x);
    std::string failed = x->FinishExpression();
    if (!failed.empty()) {
      setCurrentPos(failed);
      raise(msg::kIncompatibleTypes);
    }
    return x;
  }

 private:
  void addExpressionItems(const TfsXMLItem& e, TfsScript& scope, TfsExpression& x) {
    for (const auto& childPtr : e.Children()) {
      const TfsXMLItem& child = *childPtr;
      setPos(child);
      x.SourcePos = currentPlace();
      switch (partOf(child.Name)) {
        case Part::Op:
          x.AddOperator(OperatorOfText(textNow(child)));
          break;
        case Part::Number:
        case Part::String:
          x.AddConstant(LiteralToVariant(textNow(child)));
          break;
        case Part::Dsgn:
          x.AddDesignator(BuildDesignator(child, scope, DesignatorMode::Plain));
          break;
        case Part::Set:
          x.AddSet(BuildSet(child, scope));
          break;
        case Part::New:
          if (child.Count() > 0)
            x.AddDesignator(BuildDesignator(child[0], scope, DesignatorMode::Constructor));
          break;
        case Part::Expr:
          addExpressionItems(child, scope, x);
          break;
        default:
          break;
      }
    }
  }

  std::unique_ptr<TfsSetExpression> BuildSet(const TfsXMLItem& e, TfsScript& scope) {
    auto set = std::make_unique<TfsSetExpression>();
    for (const auto& child : e.Children()) {
      if (is(*child, "expr"))
        set->AddItem(BuildExpression(*child, scope));
      else if (is(*child, "range"))
        set->AddItem(nullptr);
    }
    return set;
  }

  // ---- designators ----
  struct WithEntry {
    std::string name;
    TfsVariable* variable;
  };

  static bool ownsItem(const TfsScript& scope, const TfsCustomVariable* item) {
    for (int i = 0; i < scope.Count(); ++i)
      if (scope.Items(i) == item) return true;
    return false;
  }

  // A name of a with-body: a member of an enclosing with-object, or a path through a Variant
  // with-object resolved at first use. Returns true when the name was taken.
  bool ResolveWithMember(std::string_view name, const TfsXMLItem& e, TfsScript& scope,
                         TfsDesignator& d, bool& deferred) {
    for (auto it = withList_.rbegin(); it != withList_.rend(); ++it) {
      TfsVariable* hidden = it->variable;
      if (!ownsItem(scope, hidden)) continue;
      if (hidden->TypeCode == tcVariant) {
        if (scope.Find(name)) return false;
        auto step = std::make_unique<TfsDesignatorItem>();
        step->SourcePos = currentPlace();
        step->StepItem = hidden;
        d.AddStep(std::move(step));
        d.FinishDesignator();
        auto pending = std::make_unique<PendingElement>(e, needDeclarations_, UnitName);
        auto node = std::make_unique<TfsXMLItem>(
            "node", "text=\"" + EscapeXMLText(it->name) + "\" pos=\"" + CurrentPos() + "\"");
        pending->element().InsertItem(0, std::move(node));
        d.PendingSource = std::move(pending);
        deferred = true;
        return true;
      }
      TfsCustomHelper* member = FindClassOrFail(hidden->TypeName)->FindMember(name);
      if (member == nullptr) continue;
      auto base = std::make_unique<TfsDesignatorItem>();
      base->SourcePos = currentPlace();
      base->StepItem = hidden;
      d.AddStep(std::move(base));
      auto step = std::make_unique<TfsDesignatorItem>();
      step->SourcePos = currentPlace();
      step->StepItem = member;
      d.AddStep(std::move(step));
      return true;
    }
    return false;
  }

  // The value a Variant step has while building. Compiling calls no routine: the value of a
  // routine, helper or property is taken as unknown and the path resolved at first use. At
  // that first use the path so far runs (with its arguments) to give the value.
  Variant buildTimeValue(TfsDesignator& d, TfsCustomVariable* item) {
    if (late_) {
      d.FinishDesignator();
      const int evaluated = d.StepCount();
      Variant v = d.GetValue();
      d.SeedFirstRun(v, evaluated);  // the first run goes on from here
      return v;
    }
    if (!item->HasKind(TfsCustomVariable::kVariableKind)) return Variant::null();
    return item->GetValue();
  }

  void deferRest(TfsDesignator& d, const TfsXMLItem& e) {
    d.FinishDesignator();
    d.PendingSource = std::make_unique<PendingElement>(e, needDeclarations_, UnitName);
  }

  void buildOleRest(TfsDesignator& d, const TfsXMLItem& e, int from, TfsScript& scope) {
    for (int k = from; k < e.Count(); ++k) {
      const TfsXMLItem& child = e[k];
      setPos(child);
      if (is(child, "node")) {
        auto step = std::make_unique<TfsDesignatorItem>();
        step->SourcePos = currentPlace();
        step->StepItem = scope.Add(std::make_unique<TfsOLEHelper>(textOf(child)));
        d.AddStep(std::move(step));
      } else if (is(child, "expr") && d.StepCount() > 0) {
        TfsDesignatorItem* last = d.Step(d.StepCount() - 1);
        last->AddArg(BuildExpression(child, scope));
        last->StepItem->AddParam(std::make_unique<TfsParamItem>("", tcVariant, "", false, false));
      }
    }
    d.FinishDesignator();
  }

  std::unique_ptr<TfsDesignator> specialize(std::unique_ptr<TfsDesignator> d) {
    std::unique_ptr<TfsDesignator> fast;
    switch (d->Kind) {
      case dkVariable:
        fast = std::make_unique<TfsVariableDesignator>(d->Program);
        break;
      case dkStringChar:
        fast = std::make_unique<TfsStringDesignator>(d->Program);
        break;
      case dkArrayElement:
        fast = std::make_unique<TfsArrayDesignator>(d->Program);
        break;
      default:
        return d;
    }
    fast->AdoptDesignator(*d);
    fast->SourcePos = d->SourcePos;
    return fast;
  }

  // The path of a lone name outside with statements, the commonest path: its item is found
  // first, so that a variable's path is made as the variable kind at once rather than made
  // general and then adopted (the kinds as FinishDesignator gives them: one step of a variable,
  // or of a parameter without arguments). CurrentPos holds the path element's place.
  std::unique_ptr<TfsDesignator> buildLoneName(const TfsXMLItem& node, TfsScript& scope) {
    const TfsSourcePlace place = currentPlace();
    setPos(node);
    TfsCustomVariable* item = FindOrDeclare(scope, textNow(node));
    std::unique_ptr<TfsDesignator> d;
    if (item->HasKind(TfsCustomVariable::kVariableKind) ||
        item->HasKind(TfsCustomVariable::kParamKind))
      d = std::make_unique<TfsVariableDesignator>(&scope);
    else
      d = std::make_unique<TfsDesignator>(&scope);
    d->SourcePos = place;
    auto step = std::make_unique<TfsDesignatorItem>();
    step->SourcePos = currentPlace();
    step->StepItem = item;
    d->AddStep(std::move(step));
    d->FinishDesignator();
    checkArguments(*d);
    return d;
  }

  void checkArguments(TfsDesignator& d) {
    for (int s = 0; s < d.StepCount(); ++s) {
      TfsDesignatorItem& step = *d.Step(s);
      TfsCustomVariable* item = step.StepItem;
      if (item == nullptr || item->HasKind(TfsCustomVariable::kDesignatorKind)) continue;
      setCurrentPlace(step.SourcePos);
      if (step.Count() < item->RequiredParamCount()) raise(msg::kNotEnoughParameters);
      if (step.Count() > item->Count()) raise(msg::kTooManyParameters);
      for (int j = step.Count(); j < item->Count(); ++j) {
        auto x = std::make_unique<TfsExpression>(item->Param(j)->DefValue, step.SourcePos);
        if (item->Param(j)->DefTypeCode) x->TypeCode = *item->Param(j)->DefTypeCode;
        step.AddArg(std::move(x));
      }
      for (int j = 0; j < step.Count(); ++j) {
        setCurrentPlace(step.Arg(j)->SourcePos);
        CheckTypes(*item->Param(j), *step.Arg(j));
      }
    }
  }

  bool needDeclarations_;
  bool late_;  // building a deferred path at its first use
  // The element whose pos CurrentPos holds since the last setPos (nullptr after another write).
  const TfsXMLItem* posFrom_ = nullptr;
  // The element whose unescaped text attribute text_ views.
  const TfsXMLItem* textFrom_ = nullptr;
  std::string_view text_;
  // CurrentPos: posText_ is stale when set from a place, place_ when set from a text.
  mutable std::string posText_;
  TfsSourcePlace place_;
  // Side by side, so that setting a place writes them at once.
  bool posOwn_ = false;  // CurrentPos is posFrom_'s own pos attribute
  mutable bool posTextStale_ = false;
  bool placeStale_ = false;
  std::string scratch_;  // the unescaped text of textNow
  // The types table of the program element being built; nullptr when it has none.
  const TfsXMLItem* types_ = nullptr;
  std::vector<WithEntry> withList_;
};

const std::vector<Builder::StatementEntry>& Builder::statementTable() {
  static const std::vector<StatementEntry> table = {
      {"assignstmt", &Builder::buildAssign},
      {"callstmt", &Builder::buildCall},
      {"ifstmt", &Builder::buildIf},
      {"casestmt", &Builder::buildCase},
      {"forstmt", &Builder::buildFor},
      {"vbforstmt", &Builder::buildVbFor},
      {"cppforstmt", &Builder::buildCppFor},
      {"whilestmt", &Builder::buildWhile},
      {"repeatstmt", &Builder::buildRepeat},
      {"trystmt", &Builder::buildTry},
      {"break", &Builder::buildBreak},
      {"continue", &Builder::buildContinue},
      {"exit", &Builder::buildExit},
      {"return", &Builder::buildReturn},
      {"with", &Builder::buildWith},
      {"delete", &Builder::buildDelete},
      {"compoundstmt", &Builder::buildCompound},
      {"uses", &Builder::buildUses},
      {"var", &Builder::buildVar},
      {"const", &Builder::buildConst},
      {"procedure", &Builder::buildProcedure},
      {"function", &Builder::buildFunction},
  };
  return table;
}

std::unique_ptr<TfsDesignator> Builder::BuildDesignator(const TfsXMLItem& e, TfsScript& scope,
                                                        DesignatorMode mode) {
  setPos(e);
  if (mode == DesignatorMode::Plain && withList_.empty() && e.Count() == 1 &&
      partOf(e[0].Name) == Part::Node)
    return buildLoneName(e[0], scope);
  auto d = std::make_unique<TfsDesignator>(&scope);
  d->SourcePos = currentPlace();
  for (int k = 0; k < e.Count(); ++k) {
    const TfsXMLItem& child = e[k];
    setPos(child);
    const Part part = partOf(child.Name);
    if (part == Part::Node) {
      std::string scratch;
      const std::string_view name = text(child, scratch);
      if (d->StepCount() == 0) {
        bool deferred = false;
        if (withList_.empty() || !ResolveWithMember(name, e, scope, *d, deferred)) {
          auto step = std::make_unique<TfsDesignatorItem>();
          step->SourcePos = currentPlace();
          step->StepItem = FindOrDeclare(scope, name);
          d->AddStep(std::move(step));
        }
        if (deferred) return d;
        if (mode == DesignatorMode::Constructor) {
          auto* cls = dynamic_cast<TfsClassVariable*>(d->Step(d->StepCount() - 1)->StepItem);
          if (cls == nullptr) raise(msg::kClassTypeRequired);
          auto create = std::make_unique<TfsDesignatorItem>();
          create->SourcePos = currentPlace();
          create->StepItem = cls->FindMember("Create");
          if (create->StepItem == nullptr) undeclared("Create");
          d->AddStep(std::move(create));
        }
        continue;
      }
      TfsDesignatorItem* p = d->Step(d->StepCount() - 1);
      TfsCustomVariable* pItem = p->StepItem;
      TfsTypeCode t = pItem->TypeCode;
      const bool bracket = name == "[";
      auto step = std::make_unique<TfsDesignatorItem>();
      step->SourcePos = currentPlace();
      if (t == tcVariant) {
        const Variant v = buildTimeValue(*d, pItem);
        if (v.isNull() || v.isEmpty()) {
          if (late_) raise(msg::kInvalidVarOp);
          deferRest(*d, e);
          return d;
        }
        if (v.isString()) {
          t = tcString;
        } else if (v.isDispatch()) {
          buildOleRest(*d, e, k, scope);
          return d;
        } else if (v.isArray()) {
          if (!bracket) raise(msg::kIndexRequired);
          step->StepItem = FindOrDeclare(scope, "__ArrayHelper");
          d->AddStep(std::move(step));
          continue;
        } else {
          HandleObject* object = ObjectOfValue(v);
          const HostClass* cls = object ? ClassOfObject(*object) : nullptr;
          if (cls == nullptr) raise(msg::kClassTypeRequired);
          t = tcClass;
          pItem->TypeName = cls->name();
        }
      }
      if (pItem->HasKind(TfsCustomVariable::kMethodHelperKind) &&
          static_cast<TfsMethodHelper*>(pItem)->IsIndexedProperty && !p->ViaDefaultProperty) {
        p->ViaDefaultProperty = true;
        setCurrentPlace(p->SourcePos);
        if (!bracket) raise(msg::kIndexRequired);
        continue;
      }
      switch (t) {
        case tcString:
          if (!bracket) raise(msg::kStringHasNoMembers);
          step->StepItem = FindOrDeclare(scope, "__StringHelper");
          break;
        case tcClass: {
          TfsClassVariable* cls = FindClassOrFail(pItem->TypeName);
          if (bracket) {
            step->ViaDefaultProperty = true;
            step->StepItem = cls->DefaultProperty;
            if (step->StepItem == nullptr) raise(msg::kNoDefaultProperty, pItem->TypeName);
          } else {
            step->StepItem = cls->FindMember(name);
            if (step->StepItem == nullptr) undeclared(name);
          }
          break;
        }
        case tcArray:
          step->StepItem = pItem->RefItem;
          if (step->StepItem == nullptr) raise(msg::kArrayTypeRequired);
          break;
        default:
          raise(msg::kArrayTypeRequired);
      }
      d->AddStep(std::move(step));
    } else if (part == Part::Expr) {
      if (d->StepCount() > 0) d->Step(d->StepCount() - 1)->AddArg(BuildExpression(child, scope));
    } else if (part == Part::Addr) {
      if (e.Count() != 2) raise(msg::kVariableRequired);
      const TfsXMLItem& target = e[1];
      setPos(target);
      auto step = std::make_unique<TfsDesignatorItem>();
      step->SourcePos = currentPlace();
      auto* text = scope.Add(std::make_unique<TfsstringVariable>("", tcString, ""));
      text->SetValue(Variant(textOf(target)));
      step->StepItem = text;
      d->AddStep(std::move(step));
      break;
    }
  }
  if (d->StepCount() == 0) raise(msg::kVariableRequired);
  if (mode == DesignatorMode::Destructor) {
    TfsCustomVariable* last = d->Step(d->StepCount() - 1)->StepItem;
    if (last->TypeCode != tcClass && last->TypeCode != tcVariant) raise(msg::kClassTypeRequired);
    auto step = std::make_unique<TfsDesignatorItem>();
    step->SourcePos = currentPlace();
    step->StepItem = FindClassOrFail("TObject")->FindMember("Free");
    if (step->StepItem == nullptr) undeclared("Free");
    d->AddStep(std::move(step));
  }
  d->FinishDesignator();
  d = specialize(std::move(d));
  checkArguments(*d);
  return d;
}

}  // namespace

namespace {

bool buildProgram(TfsScript& script, const TfsXMLItem& program, bool needDeclarations, bool consume,
                  TfsProgramStream* stream = nullptr) {
  Builder builder(needDeclarations, false);
  builder.consume_ = consume;
  builder.stream_ = stream;
  script.ErrorUnit.clear();
  try {
    builder.BuildBlock(program, script);
  } catch (const ScriptError& e) {
    script.ErrorMsg = e.what();
    script.ErrorPos = builder.CurrentPos();
    script.ErrorUnit = builder.UnitName;
    return false;
  }
  script.ErrorPos.clear();
  return true;
}

}  // namespace

bool BuildProgram(TfsScript& script, const TfsXMLItem& program, bool needDeclarations) {
  return buildProgram(script, program, needDeclarations, false);
}

bool BuildProgramConsuming(TfsScript& script, TfsXMLItem& program, bool needDeclarations) {
  return buildProgram(script, program, needDeclarations, true);
}

bool BuildProgramStreamed(TfsScript& script, TfsProgramStream& program, bool needDeclarations) {
  return buildProgram(script, program.Root(), needDeclarations, true, &program);
}

std::unique_ptr<TfsDesignator> BuildDesignatorElement(TfsScript& scope, const TfsXMLItem& dsgn,
                                                      bool needDeclarations,
                                                      const std::string& unitName) {
  Builder builder(needDeclarations, true);
  builder.UnitName = unitName;
  return builder.BuildDesignator(dsgn, scope, DesignatorMode::Plain);
}

}  // namespace kv::engine
