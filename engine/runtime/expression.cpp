#include "engine/runtime/expression.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "engine/runtime/designator.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/integer_division.h"
#include "platform/cp1251.h"

namespace kv::engine {

namespace {

// Indexed by OpCode. A lower priority binds tighter; brackets and the start node stand above
// every operator.
constexpr std::array<int, opCodeCount> kPriority = {
    7,                    // none
    4, 4, 4, 4, 4, 4,     // comparisons
    3, 3, 3, 3,           // + - or xor
    2, 2, 2, 2, 2, 2, 2,  // * / div mod and shl shr
    6, 5,                 // ( )
    1, 1,                 // not, unary minus
    4, 4,                 // in, is
};
static_assert(kPriority.size() == opCodeCount);

// Each operator's text in the intermediate program (the grammars write them in lower case;
// letter case does not count) and the node that stands for it, indexed by TfsOperator.
template <class Node>
std::unique_ptr<TfsOperatorNode> make() {
  return std::make_unique<Node>();
}

struct OperatorRow {
  std::string_view text;
  std::unique_ptr<TfsOperatorNode> (*node)();
};
constexpr std::array<OperatorRow, kOperatorCount> kOperators = {{
    {" ", &make<TNoneNode>},           // None
    {">", &make<TGreatNode>},          // Great
    {"<", &make<TLessNode>},           // Less
    {"<=", &make<TLessEqNode>},        // LessEq
    {">=", &make<TGreatEqNode>},       // GreatEq
    {"<>", &make<TNonEqNode>},         // NonEq
    {"=", &make<TEqNode>},             // Eq
    {"+", &make<TPlusNode>},           // Plus
    {"strcat", &make<TStrCatNode>},    // StrCat
    {"-", &make<TMinusNode>},          // Minus
    {"or", &make<TOrNode>},            // Or
    {"xor", &make<TXorNode>},          // Xor
    {"*", &make<TMulNode>},            // Mul
    {"/", &make<TDivFloatNode>},       // DivFloat
    {"div", &make<TDivIntNode>},       // DivInt
    {"mod", &make<TModNode>},          // Mod
    {"and", &make<TAndNode>},          // And
    {"shl", &make<TShlNode>},          // Shl
    {"shr", &make<TShrNode>},          // Shr
    {"(", &make<TLeftBracketNode>},    // LeftBracket
    {")", &make<TRightBracketNode>},   // RightBracket
    {"not", &make<TNotNode>},          // Not
    {"unminus", &make<TUnMinusNode>},  // UnMinus
    {"in", &make<TInNode>},            // In
    {"is", &make<TIsNode>},            // Is
}};
static_assert(kOperators.size() == kOperatorCount);

// Puts C into the first free child slot of P (C stays the caller's, to be freed, when both
// are taken).
inline void AttachChild(TfsExpressionNode* p, std::unique_ptr<TfsExpressionNode>&& c) {
  if (c) c->ParentNode = p;
  if (!p->Left)
    p->Left = std::move(c);
  else if (!p->Right)
    p->Right = std::move(c);
}

// Takes C out of P; P no longer owns it.
inline std::unique_ptr<TfsExpressionNode> DetachChild(TfsExpressionNode* p, TfsExpressionNode* c) {
  if (c == nullptr) return nullptr;
  if (p->Left.get() == c) return std::move(p->Left);
  if (p->Right.get() == c) return std::move(p->Right);
  return nullptr;
}

Variant binary(BinOp op, TfsExpressionNode& node) {
  Variant l = node.Left->GetValue();
  return binaryOp(op, l, node.Right->GetValue());
}

// "+", "-" and "*": the integer shortcut when both operands are declared Integer, otherwise
// the value rules (their fast path first).
template <BinOp Op>
Variant arithmetic(const TfsOperatorNode& node) {
  if (node.IntegerOperands) {
    const std::int32_t a = node.Left->GetValue().toInt();
    return Variant(WrappedIntegerOp<Op>(a, node.Right->GetValue().toInt()));
  }
  Variant l = node.Left->GetValue();
  return arithmeticOp<Op>(l, node.Right->GetValue());
}

bool comparison(CmpOp op, TfsExpressionNode& node) {
  Variant l = node.Left->GetValue();
  return compareOp(op, l, node.Right->GetValue());
}

// A subtree's static type; the name is the node's own (shared, not copied), nullptr for none.
struct TypeResult {
  TfsTypeCode code;
  const ItemText* name;
};

std::string_view nameOf(const TypeResult& t) {
  return t.name != nullptr ? std::string_view(*t.name) : std::string_view();
}

// Kind tests of the build-time passes without dynamic_cast (a walk up the class tree with name
// compares) and without a virtual call: operand nodes have priority 0, operators more; the
// classes tested by exact type have no subclasses.
TfsOperatorNode* asOperator(TfsExpressionNode* node) {
  return node != nullptr && node->NodeKind == nkOperator ? static_cast<TfsOperatorNode*>(node)
                                                         : nullptr;
}

// Priority() without the virtual call, for the priority climb of AddOperator.
int priorityOf(const TfsExpressionNode* node) {
  return node->NodeKind == nkOperator ? kPriority[static_cast<const TfsOperatorNode*>(node)->OpCode]
                                      : 0;
}

TfsDesignatorNode* asDesignatorNode(TfsExpressionNode* node) {
  return node != nullptr && node->NodeKind == nkDesignator ? static_cast<TfsDesignatorNode*>(node)
                                                           : nullptr;
}

bool isStrCat(const TfsOperatorNode& op) {
  return op.IsStrCat;
}

bool isComparison(std::uint8_t op) {
  return op >= opGreat && op <= opEq;
}

bool isNumber(TfsTypeCode code) {
  return code == tcInteger || code == tcFloat;
}

bool operatorAllowed(TfsTypeCode left, std::uint8_t op) {
  switch (left) {
    case tcBoolean:
      return op == opEq || op == opNonEq || op == opOr || op == opXor || op == opAnd || op == opNot;
    case tcChar:
    case tcString:
      return isComparison(op) || op == opPlus || op == opIn;
    case tcClass:
    case tcArray:
      return op == opEq || op == opNonEq;
    default:
      return true;
  }
}

bool isUnary(std::uint8_t op) {
  return op == opNot || op == opUnMinus;
}

// An operand that an operator's right side must have: IN needs a set constructor, IS a path
// that starts with a class item.
bool rightOperandFits(const TfsOperatorNode& node) {
  if (node.OpCode == opIn) return node.Right && node.Right->NodeKind == nkSet;
  if (node.OpCode == opIs) {
    auto* d = asDesignatorNode(node.Right.get());
    if (d == nullptr || d->Designator->StepCount() == 0) return false;
    const TfsCustomVariable* first = d->Designator->Step(0)->StepItem;
    return first != nullptr && first->HasKind(TfsCustomVariable::kClassKind);
  }
  return true;
}

// The type rules of an operator whose operand types are l and r (the IS of two classes
// excepted, which the caller lets through).
bool operandsFit(const TypeResult& l, const TypeResult& r, std::uint8_t op) {
  // Numbers on the left take a number or a Variant on the right, with every operator: the
  // bulk of all checks, decided without the general rules.
  if (isNumber(l.code) && (isNumber(r.code) || r.code == tcVariant)) return true;
  return TypesCompatible({l.code, nameOf(l).substr(0, 32)}, {r.code, nameOf(r).substr(0, 32)}) &&
         operatorAllowed(l.code, op);
}

TypeResult checkOperator(TfsOperatorNode* op, TfsExpressionNode*& failed);

// Checks the subtree and returns its static type; the first failing node is remembered.
// Operands (most nodes) answer here, without a call.
inline TypeResult CheckNodeTypes(TfsExpressionNode* node, TfsExpressionNode*& failed) {
  if (node == nullptr) return {tcVariant, nullptr};
  if (node->NodeKind != nkOperator) return {node->TypeCode, &node->TypeName};
  return checkOperator(static_cast<TfsOperatorNode*>(node), failed);
}

TypeResult checkOperator(TfsOperatorNode* op, TfsExpressionNode*& failed) {
  const TypeResult l = CheckNodeTypes(op->Left.get(), failed);
  const TypeResult r = CheckNodeTypes(op->Right.get(), failed);
  op->IntegerOperands = l.code == tcInteger && r.code == tcInteger;
  op->BooleanOperands = l.code == tcBoolean && r.code == tcBoolean;
  // A missing operand (the grammar prevents it) would crash the run: refuse it here.
  const bool complete = op->Left && (isUnary(op->OpCode) || op->Right);
  bool ok = complete && rightOperandFits(*op);
  if (ok && isStrCat(*op)) {
    // Concatenation takes any simple value on either side and gives a text.
    op->TypeCode = tcString;
    op->TypeName.clear();
    return {tcString, nullptr};
  }
  if (ok && !(op->OpCode == opIs && l.code == tcClass && r.code == tcClass))
    ok = operandsFit(l, r, op->OpCode);
  if (!ok) {
    if (failed == nullptr) failed = op;
    return l;
  }
  TfsTypeCode result = l.code;
  if ((l.code == tcInteger && r.code == tcFloat) || (l.code == tcFloat && r.code == tcInteger))
    result = tcFloat;
  if (isComparison(op->OpCode) || op->OpCode == opIn || op->OpCode == opIs) result = tcBoolean;
  op->TypeCode = result;
  if (l.name != nullptr && !l.name->empty())
    op->TypeName = *l.name;
  else
    op->TypeName.clear();
  return {result, &op->TypeName};
}

TfsTypeCode typeCodeOfValue(const Variant& v) {
  if (v.isBoolean()) return tcBoolean;
  switch (v.type()) {
    case varSingle:
    case varDouble:
    case varCurrency:
      return tcFloat;
    case varString:
    case varOleStr:
      return tcString;
    default:
      return tcInteger;
  }
}

}  // namespace

// ---- set constructor ----

TfsSetExpression::TfsSetExpression() : TfsCustomVariable(tcVariant) {}
TfsSetExpression::~TfsSetExpression() = default;

void TfsSetExpression::AddItem(std::unique_ptr<TfsCustomVariable> item) {
  items_.push_back(std::move(item));
}

Variant TfsSetExpression::GetValue() {
  const int n = ItemCount();
  std::vector<Variant> values;
  values.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    values.push_back(items_[static_cast<std::size_t>(i)]
                         ? items_[static_cast<std::size_t>(i)]->GetValue()
                         : Variant(std::int32_t{0}));
  return Variant::arrayOf(std::move(values));
}

bool TfsSetExpression::SetContains(const Variant& value) {
  const std::size_t n = items_.size();
  std::size_t i = 0;
  while (i < n) {
    TfsCustomVariable* entry = items_[i].get();
    if (entry == nullptr) {  // a stray range mark: nothing to compare
      ++i;
      continue;
    }
    if (i + 1 < n && items_[i + 1] == nullptr) {
      TfsCustomVariable* hi = i + 2 < n ? items_[i + 2].get() : nullptr;
      if (compareOp(CmpOp::Ge, value, entry->GetValue()) && hi != nullptr &&
          compareOp(CmpOp::Le, value, hi->GetValue()))
        return true;
      i += 3;
      continue;
    }
    if (compareOp(CmpOp::Eq, value, entry->GetValue())) return true;
    ++i;
  }
  return false;
}

// ---- nodes ----

TfsExpressionNode::TfsExpressionNode(TfsNodeKind kind, TfsTypeCode typeCode)
    : TfsCustomVariable(typeCode), NodeKind(kind) {}

TfsExpressionNode::TfsExpressionNode(TfsNodeKind kind, TfsTypeCode typeCode, ItemText typeName)
    : TfsCustomVariable(typeCode), NodeKind(kind) {
  TypeName = std::move(typeName);
}

TfsExpressionNode::~TfsExpressionNode() = default;

TfsOperandNode::TfsOperandNode(Variant value)
    : TfsExpressionNode(nkConstant, typeCodeOfValue(value)) {
  Value = std::move(value);
}

TfsOperandNode::TfsOperandNode(TfsNodeKind kind, TfsTypeCode typeCode, ItemText typeName)
    : TfsExpressionNode(kind, typeCode, std::move(typeName)) {}

TfsDesignatorNode::TfsDesignatorNode(std::unique_ptr<TfsDesignator> designator)
    : TfsOperandNode(nkDesignator, designator->TypeCode, designator->TypeName),
      Designator(std::move(designator)),
      ValueSource(Designator.get()) {
  if (Designator->HasKind(kVariableDesignatorKind)) {
    ValueSource = Designator->RefItem;
    PlainSource = ReadsValueAsIs(*ValueSource);
  }
}

TfsDesignatorNode::~TfsDesignatorNode() = default;

Variant TfsDesignatorNode::GetValue() {
  return PlainSource ? ValueSource->Value : ValueSource->GetValue();
}

TfsSetNode::TfsSetNode(std::unique_ptr<TfsSetExpression> setExpr)
    : TfsOperandNode(nkSet, tcVariant, {}), SetExpr(std::move(setExpr)) {}

TfsSetNode::~TfsSetNode() = default;

Variant TfsSetNode::GetValue() {
  return SetExpr->GetValue();
}

TfsOperatorNode::TfsOperatorNode(std::uint8_t opCode, bool isStrCat)
    : TfsExpressionNode(nkOperator, tcVariant), OpCode(opCode), IsStrCat(isStrCat) {}

int TfsOperatorNode::Priority() const {
  return kPriority[OpCode];
}

Variant TNoneNode::GetValue() {
  return Left->GetValue();
}
Variant TLeftBracketNode::GetValue() {
  return Left->GetValue();
}
Variant TRightBracketNode::GetValue() {
  return Left->GetValue();
}

Variant TGreatNode::GetValue() {
  return comparison(CmpOp::Gt, *this);
}
Variant TLessNode::GetValue() {
  return comparison(CmpOp::Lt, *this);
}
Variant TLessEqNode::GetValue() {
  return comparison(CmpOp::Le, *this);
}
Variant TGreatEqNode::GetValue() {
  return comparison(CmpOp::Ge, *this);
}
Variant TNonEqNode::GetValue() {
  return comparison(CmpOp::Ne, *this);
}
Variant TEqNode::GetValue() {
  return comparison(CmpOp::Eq, *this);
}

Variant TPlusNode::GetValue() {
  return arithmetic<BinOp::Add>(*this);
}

// Concatenation converts both sides to text (null gives the empty text), whatever the left
// value's kind.
Variant TStrCatNode::GetValue() {
  std::string l = varToStr(Left->GetValue());
  return Variant(l + varToStr(Right->GetValue()));
}

Variant TMinusNode::GetValue() {
  return arithmetic<BinOp::Sub>(*this);
}

Variant TMulNode::GetValue() {
  return arithmetic<BinOp::Mul>(*this);
}

Variant TDivFloatNode::GetValue() {
  Variant l = Left->GetValue();
  return divideOp(l, Right->GetValue());
}

Variant TDivIntNode::GetValue() {
  if (IntegerOperands) {
    const std::int32_t a = Left->GetValue().toInt();
    return Variant(IntegerDivision<BinOp::IntDiv>(a, Right->GetValue().toInt()));
  }
  Variant l = Left->GetValue();
  return IntegerDivisionOp<BinOp::IntDiv>(l, Right->GetValue());
}

Variant TModNode::GetValue() {
  if (IntegerOperands) {
    const std::int32_t a = Left->GetValue().toInt();
    return Variant(IntegerDivision<BinOp::Mod>(a, Right->GetValue().toInt()));
  }
  Variant l = Left->GetValue();
  return IntegerDivisionOp<BinOp::Mod>(l, Right->GetValue());
}

Variant TOrNode::GetValue() {
  if (BooleanOperands) {
    Variant l = Left->GetValue();
    if (l.toBool()) return l;
    return Right->GetValue();
  }
  return binary(BinOp::Or, *this);
}

Variant TAndNode::GetValue() {
  if (BooleanOperands) {
    Variant l = Left->GetValue();
    if (!l.toBool()) return l;
    return Right->GetValue();
  }
  return binary(BinOp::And, *this);
}

Variant TXorNode::GetValue() {
  return binary(BinOp::Xor, *this);
}
Variant TShlNode::GetValue() {
  return binary(BinOp::Shl, *this);
}
Variant TShrNode::GetValue() {
  return binary(BinOp::Shr, *this);
}
Variant TNotNode::GetValue() {
  return logicalNot(Left->GetValue());
}
Variant TUnMinusNode::GetValue() {
  return negate(Left->GetValue());
}

Variant TInNode::GetValue() {
  Variant l = Left->GetValue();
  return static_cast<TfsSetNode*>(Right.get())->SetExpr->SetContains(l);
}

Variant TIsNode::GetValue() {
  Variant l = Left->GetValue();
  auto* classItem = static_cast<TfsClassVariable*>(
      static_cast<TfsDesignatorNode*>(Right.get())->Designator->Step(0)->StepItem);
  HandleObject* object = ObjectOfValue(Variant(l.toInt()));
  return object != nullptr && classItem->ClassRef->isInstance(*object);
}

// ---- the expression ----

TfsOperator OperatorOfLongText(std::string_view text) {
  using O = TfsOperator;
  // The two-character symbols without a search; words by the table.
  if (text.size() == 2) {
    if (text == "<=") return O::LessEq;
    if (text == ">=") return O::GreatEq;
    if (text == "<>") return O::NonEq;
  }
  for (std::size_t i = 0; i < kOperators.size(); ++i)
    if (cp1251::sameTextAscii(kOperators[i].text, text)) return static_cast<O>(i);
  raise(msg::kUnknownOperator, text);
}

TfsExpression::TfsExpression()
    : TfsCustomExpression(tcVariant), Root(std::make_unique<TNoneNode>()), Current(Root.get()) {}

TfsExpression::TfsExpression(TNoneNode& start) : TfsCustomExpression(tcVariant), Current(&start) {}

TfsExpression::~TfsExpression() = default;

TfsExpression::TfsExpression(Variant constant, const TfsSourcePlace& pos)
    : TfsCustomExpression(tcVariant),
      Root(std::make_unique<TfsOperandNode>(std::move(constant))),
      Current(Root.get()),
      nodeCount_(1) {
  SourcePos = pos;
  Root->SourcePos = pos;
  TypeCode = Root->TypeCode;
  IsReadOnly = true;
}

TfsExpressionNode* TfsExpression::startNode() const {
  TfsExpressionNode* node = Current;
  while (node->ParentNode != nullptr) node = node->ParentNode;
  return node;
}

void TfsExpression::countNode() {
  if (++nodeCount_ > kMaxExpressionNodes) raise(msg::kExpressionTooComplex);
}

void TfsExpression::AddNode(std::unique_ptr<TfsExpressionNode> node) {
  countNode();
  node->SourcePos = SourcePos;
  TfsExpressionNode* raw = node.get();
  AttachChild(Current, std::move(node));
  Current = raw;
}

void TfsExpression::AddConstant(Variant value) {
  AddNode(std::make_unique<TfsOperandNode>(std::move(value)));
}

void TfsExpression::AddDesignator(std::unique_ptr<TfsDesignator> designator) {
  AddNode(std::make_unique<TfsDesignatorNode>(std::move(designator)));
}

void TfsExpression::AddSet(std::unique_ptr<TfsSetExpression> setExpr) {
  AddNode(std::make_unique<TfsSetNode>(std::move(setExpr)));
}

void TfsExpression::AddOperator(TfsOperator op) {
  if (op == TfsOperator::RightBracket) {
    // The closing bracket only lifts the bracketed part into the tree: no node is made for it.
    countNode();
    TfsExpressionNode* open = Current;
    while (open != nullptr && priorityOf(open) <= 5) open = open->ParentNode;
    // The start node has no parent: a ')' without its '(' is dropped.
    if (open == nullptr || open->ParentNode == nullptr) return;
    TfsExpressionNode* parent = open->ParentNode;
    std::unique_ptr<TfsExpressionNode> bracket = DetachChild(parent, open);
    std::unique_ptr<TfsExpressionNode> inner = std::move(bracket->Left);
    TfsExpressionNode* innerRaw = inner.get();
    AttachChild(parent, std::move(inner));
    Current = innerRaw != nullptr ? innerRaw : parent;
    return;
  }
  std::unique_ptr<TfsOperatorNode> n = kOperators[static_cast<std::size_t>(op)].node();
  if (op == TfsOperator::LeftBracket || op == TfsOperator::UnMinus || op == TfsOperator::Not) {
    AddNode(std::move(n));  // counted there, once
    return;
  }
  countNode();
  n->SourcePos = SourcePos;
  TfsExpressionNode* raw = n.get();
  if (Current->ParentNode == nullptr) {  // the start node
    AttachChild(Current, std::move(n));
    Current = raw;
    return;
  }
  TfsExpressionNode* b = nullptr;
  TfsExpressionNode* a = Current;
  if (priorityOf(Current) != 6) {
    b = Current;
    a = Current->ParentNode;
  }
  const int priority = priorityOf(raw);
  while (a != nullptr && priorityOf(a) <= priority) {
    b = a;
    a = a->ParentNode;
  }
  if (a == nullptr) return;  // cannot happen: the start node has the highest priority
  std::unique_ptr<TfsExpressionNode> detached = DetachChild(a, b);
  AttachChild(a, std::move(n));
  AttachChild(raw, std::move(detached));
  Current = raw;
}

std::string TfsExpression::FinishExpression() {
  TfsExpressionNode* start = startNode();
  std::unique_ptr<TfsExpressionNode> left = std::move(start->Left);
  start->Right.reset();  // nothing reads past the start node's first operand
  if (!left) left = std::make_unique<TfsOperandNode>(Variant::null());
  left->ParentNode = nullptr;
  Root = std::move(left);
  Current = Root.get();

  TfsExpressionNode* failed = nullptr;
  const TypeResult type = CheckNodeTypes(Root.get(), failed);
  TypeCode = type.code;
  if (type.name != nullptr && !type.name->empty())
    TypeName = *type.name;
  else
    TypeName.clear();
  auto* d = asDesignatorNode(Root.get());
  IsReadOnly = !(d && !d->Designator->IsReadOnly);
  return failed ? failed->SourcePos.Text() : std::string();
}

void TfsExpression::SetValue(const Variant& value) {
  if (IsReadOnly) return;
  static_cast<TfsDesignatorNode*>(Root.get())->Designator->SetValue(value);
}

TfsCustomVariable* SingleOperand(TfsExpression& expression) {
  TfsExpressionNode* root = expression.Root.get();
  if (auto* d = asDesignatorNode(root)) {
    if (d->Designator->HasKind(TfsCustomVariable::kVariableDesignatorKind))
      return d->Designator->RefItem;
    return d->Designator.get();
  }
  if (root != nullptr && priorityOf(root) == 0) return root;
  return nullptr;
}

namespace {

// The subtree reads only constants and plain variables: evaluating it changes nothing, so it
// may be evaluated after the target is read.
bool readsOnly(const TfsExpressionNode* node) {
  if (node == nullptr) return true;
  switch (node->NodeKind) {
    case nkConstant:
      return true;
    case nkDesignator:
      return static_cast<const TfsDesignatorNode*>(node)->Designator->HasKind(
          TfsCustomVariable::kVariableDesignatorKind);
    case nkOperator:
      return readsOnly(node->Left.get()) && readsOnly(node->Right.get());
    case nkSet:
      break;
  }
  return false;
}

// e + x and e * x give x + e and x * e, read target first, only as 32-bit Integers of the
// shortcut from an e without side effects: two texts join in their order, and a Variant or a
// Double may hold a text at run time.
bool commutesWithTarget(const TfsOperatorNode& root) {
  return root.IntegerOperands && readsOnly(root.Left.get());
}

}  // namespace

AssignOp SplitSelfAssignment(TfsExpression& expression, TfsDesignator& target) {
  if (!target.HasKind(TfsCustomVariable::kVariableDesignatorKind)) return AssignOp::Plain;
  TfsExpressionNode* root = expression.Root.get();
  const TfsOperatorNode* rootOp = asOperator(root);
  if (rootOp == nullptr) return AssignOp::Plain;
  AssignOp op = AssignOp::Plain;
  switch (rootOp->OpCode) {
    case opPlus:
      if (isStrCat(*rootOp)) return AssignOp::Plain;
      op = AssignOp::Add;
      break;
    case opMinus:
      op = AssignOp::Sub;
      break;
    case opMul:
      op = AssignOp::Mul;
      break;
    case opDivFloat:
      op = AssignOp::Div;
      break;
    default:
      return AssignOp::Plain;
  }
  auto sameVariable = [&](TfsExpressionNode* node) {
    auto* d = asDesignatorNode(node);
    return d && d->Designator->HasKind(TfsCustomVariable::kVariableDesignatorKind) &&
           d->Designator->RefItem == target.RefItem;
  };
  std::unique_ptr<TfsExpressionNode> rest;
  if (sameVariable(root->Left.get()) && root->Right)
    rest = std::move(root->Right);
  else if ((op == AssignOp::Add || op == AssignOp::Mul) && sameVariable(root->Right.get()) &&
           commutesWithTarget(*rootOp))
    rest = std::move(root->Left);
  else
    return AssignOp::Plain;
  rest->ParentNode = nullptr;
  expression.Root = std::move(rest);
  expression.Current = expression.Root.get();
  return op;
}

}  // namespace kv::engine
