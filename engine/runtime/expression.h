// Expressions: a tree of operand and operator nodes grown from the flat sequence of operands
// and operator texts (brackets included) by inserting each operator by its priority. When the
// sequence ends the static types are checked once; at run time the root computes the value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/items.h"
#include "engine/runtime/values/alloc_limits.h"

namespace kv::engine {

class TfsDesignator;

// A set constructor: element expressions in source order; a range lo..hi is stored as lo, an
// empty entry (nullptr), hi.
class TfsSetExpression : public TfsCustomVariable {
 public:
  TfsSetExpression();
  ~TfsSetExpression() override;

  void AddItem(std::unique_ptr<TfsCustomVariable> item);  // nullptr for the range mark
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TfsCustomVariable* SetItem(int i) const { return items_[static_cast<std::size_t>(i)].get(); }

  // An array 0..Count-1 of the entries' values (the integer 0 for an empty entry).
  Variant GetValue() override;
  // Walks the entries as far as needed: single entries match by equality, ranges by lo <= v
  // <= hi (hi evaluated only when v >= lo).
  bool SetContains(const Variant& value);

 private:
  std::vector<std::unique_ptr<TfsCustomVariable>> items_;
};

// What a node is, for the build-time passes (a cast would walk the class tree).
enum TfsNodeKind : std::uint8_t { nkOperator, nkConstant, nkDesignator, nkSet };

class TfsExpressionNode : public TfsCustomVariable {
 public:
  TfsExpressionNode(TfsNodeKind kind, TfsTypeCode typeCode);
  // The type name is shared with the item the node stands for (no copy of the text).
  TfsExpressionNode(TfsNodeKind kind, TfsTypeCode typeCode, ItemText typeName);
  ~TfsExpressionNode() override;

  virtual int Priority() const = 0;

  std::unique_ptr<TfsExpressionNode> Left;
  std::unique_ptr<TfsExpressionNode> Right;
  TfsExpressionNode* ParentNode = nullptr;
  const TfsNodeKind NodeKind;
};

// A constant.
class TfsOperandNode : public TfsExpressionNode {
 public:
  explicit TfsOperandNode(Variant value);
  int Priority() const override { return 0; }
  Variant GetValue() override { return Value; }

 protected:
  TfsOperandNode(TfsNodeKind kind, TfsTypeCode typeCode, ItemText typeName);
};

// An access path used as a value.
class TfsDesignatorNode : public TfsOperandNode {
 public:
  explicit TfsDesignatorNode(std::unique_ptr<TfsDesignator> designator);
  ~TfsDesignatorNode() override;
  Variant GetValue() override;

  std::unique_ptr<TfsDesignator> Designator;
  TfsCustomVariable* ValueSource;
  // ValueSource is a plain variable or parameter: its Value is read without the virtual call.
  bool PlainSource = false;
};

class TfsSetNode : public TfsOperandNode {
 public:
  explicit TfsSetNode(std::unique_ptr<TfsSetExpression> setExpr);
  ~TfsSetNode() override;
  Variant GetValue() override;

  std::unique_ptr<TfsSetExpression> SetExpr;
};

// Operator codes; "+" and "STRCAT" share code 7, so their priority and type checks.
// ORDER OpCode: kPriority in expression.cpp.
enum OpCode : std::uint8_t {
  opNone = 0,
  opGreat = 1,
  opLess = 2,
  opLessEq = 3,
  opGreatEq = 4,
  opNonEq = 5,
  opEq = 6,
  opPlus = 7,
  opMinus = 8,
  opOr = 9,
  opXor = 10,
  opMul = 11,
  opDivFloat = 12,
  opDivInt = 13,
  opMod = 14,
  opAnd = 15,
  opShl = 16,
  opShr = 17,
  opLeftBracket = 18,
  opRightBracket = 19,
  opNot = 20,
  opUnMinus = 21,
  opIn = 22,
  opIs = 23,
  opCodeCount
};

// The operators of the intermediate program, one per operator text. The builder maps each
// text to its operator once (OperatorOfText); the expression and its tables know only this enum.
// ORDER TfsOperator: kOperators in expression.cpp.
enum class TfsOperator : std::uint8_t {
  None,
  Great,
  Less,
  LessEq,
  GreatEq,
  NonEq,
  Eq,
  Plus,
  StrCat,
  Minus,
  Or,
  Xor,
  Mul,
  DivFloat,
  DivInt,
  Mod,
  And,
  Shl,
  Shr,
  LeftBracket,
  RightBracket,
  Not,
  UnMinus,
  In,
  Is,
  Count
};
inline constexpr std::size_t kOperatorCount = static_cast<std::size_t>(TfsOperator::Count);
// The operator of each one-character symbol (Count for a character that is none): nearly every
// operator of a program, mapped by one read.
inline constexpr std::array<TfsOperator, 256> kSymbolOperators = [] {
  std::array<TfsOperator, 256> table{};
  table.fill(TfsOperator::Count);
  table[' '] = TfsOperator::None;
  table['>'] = TfsOperator::Great;
  table['<'] = TfsOperator::Less;
  table['='] = TfsOperator::Eq;
  table['+'] = TfsOperator::Plus;
  table['-'] = TfsOperator::Minus;
  table['*'] = TfsOperator::Mul;
  table['/'] = TfsOperator::DivFloat;
  table['('] = TfsOperator::LeftBracket;
  table[')'] = TfsOperator::RightBracket;
  return table;
}();
// OperatorOfText of the texts longer than one character (and of unknown ones).
TfsOperator OperatorOfLongText(std::string_view text);
// The operator of an operator text of the intermediate program (ASCII letter case does not
// count); raises "Unknown operator" for a text that is none.
inline TfsOperator OperatorOfText(std::string_view text) {
  if (text.size() == 1) {
    const TfsOperator op = kSymbolOperators[static_cast<unsigned char>(text[0])];
    if (op != TfsOperator::Count) return op;
  }
  return OperatorOfLongText(text);
}

class TfsOperatorNode : public TfsExpressionNode {
 public:
  explicit TfsOperatorNode(std::uint8_t opCode, bool isStrCat = false);
  int Priority() const override;

  std::uint8_t OpCode;
  bool IntegerOperands = false;
  bool BooleanOperands = false;
  // "STRCAT": the code of "+", the value of a concatenation.
  const bool IsStrCat;
};

// One class per operator text; each computes its own value.
#define KV_OPERATOR_NODE(Name, Code)    \
  class Name : public TfsOperatorNode { \
   public:                              \
    Name() : TfsOperatorNode(Code) {}   \
    Variant GetValue() override;        \
  };
KV_OPERATOR_NODE(TNoneNode, opNone)
KV_OPERATOR_NODE(TGreatNode, opGreat)
KV_OPERATOR_NODE(TLessNode, opLess)
KV_OPERATOR_NODE(TLessEqNode, opLessEq)
KV_OPERATOR_NODE(TGreatEqNode, opGreatEq)
KV_OPERATOR_NODE(TNonEqNode, opNonEq)
KV_OPERATOR_NODE(TEqNode, opEq)
KV_OPERATOR_NODE(TPlusNode, opPlus)
KV_OPERATOR_NODE(TMinusNode, opMinus)
KV_OPERATOR_NODE(TOrNode, opOr)
KV_OPERATOR_NODE(TXorNode, opXor)
KV_OPERATOR_NODE(TMulNode, opMul)
KV_OPERATOR_NODE(TDivFloatNode, opDivFloat)
KV_OPERATOR_NODE(TDivIntNode, opDivInt)
KV_OPERATOR_NODE(TModNode, opMod)
KV_OPERATOR_NODE(TAndNode, opAnd)
KV_OPERATOR_NODE(TShlNode, opShl)
KV_OPERATOR_NODE(TShrNode, opShr)
KV_OPERATOR_NODE(TLeftBracketNode, opLeftBracket)
KV_OPERATOR_NODE(TRightBracketNode, opRightBracket)
KV_OPERATOR_NODE(TNotNode, opNot)
KV_OPERATOR_NODE(TUnMinusNode, opUnMinus)
KV_OPERATOR_NODE(TInNode, opIn)
KV_OPERATOR_NODE(TIsNode, opIs)
#undef KV_OPERATOR_NODE

class TStrCatNode : public TfsOperatorNode {
 public:
  TStrCatNode() : TfsOperatorNode(opPlus, true) {}
  Variant GetValue() override;
};

class TfsExpression final : public TfsCustomExpression {
 public:
  // An expression with a start node of its own, made here.
  TfsExpression();
  // An expression whose tree grows below the caller's empty start node until
  // FinishExpression: the builder keeps one per expression being built, so that a built
  // expression carries none. The node must outlive the building.
  explicit TfsExpression(TNoneNode& start);
  ~TfsExpression() override;

  // A finished expression of one constant at pos, as AddConstant and FinishExpression make it
  // with SourcePos at pos.
  TfsExpression(Variant constant, const TfsSourcePlace& pos);

  // Building, in source order. Every new node takes the expression's SourcePos.
  void AddConstant(Variant value);
  void AddDesignator(std::unique_ptr<TfsDesignator> designator);
  void AddSet(std::unique_ptr<TfsSetExpression> setExpr);
  // The next operator, brackets included.
  void AddOperator(TfsOperator op);
  // Drops the start node and checks the static types; the position of the first node that
  // fails the check, empty when none does.
  std::string FinishExpression();

  Variant GetValue() override { return Root->GetValue(); }
  // Ignored when read-only; otherwise writes through the root's designator.
  void SetValue(const Variant& value) override;

  // While building: empty, or the expression's own start node, with the tree below it; the
  // tree's top once finished.
  std::unique_ptr<TfsExpressionNode> Root;
  // The node last added while building (the start node, which alone has no parent, when none
  // is); the root once finished.
  TfsExpressionNode* Current;

 private:
  void AddNode(std::unique_ptr<TfsExpressionNode> node);
  // Refuses a node past kMaxExpressionNodes: the tree is walked recursively (type check,
  // evaluation, destruction), so its depth, at most its size, must stay bounded.
  void countNode();
  // The start node of the priority climb while building: the top of the tree below Current.
  // A built expression keeps no pointer to it (a long script holds millions of expressions).
  TfsExpressionNode* startNode() const;
  int nodeCount_ = 0;
};

// The item an assignment may read directly: the variable of a lone variable path, the path
// of another lone designator, the node of a lone constant or set; nullptr otherwise.
TfsCustomVariable* SingleOperand(TfsExpression& expression);

// The operator of an assignment: plain, or the compound forms x += e, x -= e, x *= e, x /= e.
enum class AssignOp : std::uint8_t { Plain, Add, Sub, Mul, Div };

// Rewrites x := x op e (op one of + - * /) to the compound form: the root is removed and the
// operator returned; Plain when nothing is rewritten. e + x and e * x are rewritten only where
// the order cannot show: both operands declared Integer and e without side effects.
AssignOp SplitSelfAssignment(TfsExpression& expression, TfsDesignator& target);

}  // namespace kv::engine
