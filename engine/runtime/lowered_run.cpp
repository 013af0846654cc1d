// The run of lowered bodies (lowered_records.h): the record functions, the run of a routine and
// of a main block, and a lowered call. The lowering (lowered_body.cpp) picks the functions.
#include <new>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/runtime/caller_frame.h"
#include "engine/runtime/designator.h"
#include "engine/runtime/expression.h"
#include "engine/runtime/lowered_records.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/run_rules.h"
#include "engine/runtime/script.h"
#include "engine/runtime/statements.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/integer_division.h"
#include "engine/runtime/values/stack_guard.h"

namespace kv::engine::lowered {

namespace {

// ---- expressions ----

inline Variant valueOf(const Expr& e) {
  if (e.kind == ExprKind::kValue) return e.item->Value;
  return e.eval(e);
}

inline std::int32_t intOf(const Expr& e) {
  return e.kind == ExprKind::kValue ? e.item->Value.toInt() : e.evalInt(e);
}

// ---- plain numbers ----

[[gnu::always_inline]] inline bool numOfVariant(const Variant& v, QuickResult& r) {
  if (v.type() == varInteger) {
    r.isInteger = true;
    r.i = v.rawInt();
    return true;
  }
  if (v.type() != varDouble) return false;
  r.isInteger = false;
  r.d = v.rawDouble();
  return true;
}

}  // namespace

bool numOfValue(const Expr& e, QuickResult& r) {
  return numOfVariant(e.item->Value, r);
}

namespace {

[[gnu::always_inline]] inline bool numOf(const Expr& e, QuickResult& r) {
  if (e.kind == ExprKind::kValue) return numOfVariant(e.item->Value, r);
  return e.tryNum(e, r);
}

// An operator of two Integers: with the shortcut's wrap (Wrap) or, for "+", "-" and "*",
// false on an overflow (the rules give a float); div and mod raise on a zero divisor and on
// the one quotient that overflows, there.
template <BinOp Op, bool Wrap>
[[gnu::always_inline]] inline bool intRule(std::int32_t x, std::int32_t y, std::int32_t& out) {
  if constexpr (Op == BinOp::Add || Op == BinOp::Sub || Op == BinOp::Mul) {
    if constexpr (Wrap) {
      out = WrappedIntegerOp<Op>(x, y);
      return true;
    }
    return !(Op == BinOp::Add   ? __builtin_add_overflow(x, y, &out)
             : Op == BinOp::Sub ? __builtin_sub_overflow(x, y, &out)
                                : __builtin_mul_overflow(x, y, &out));
  } else if constexpr (Op == BinOp::IntDiv || Op == BinOp::Mod) {
    return TryIntegerDivision<Op>(x, y, out);
  } else if constexpr (Op == BinOp::Shl || Op == BinOp::Shr) {
    const auto ux = static_cast<std::uint32_t>(x);
    const unsigned n = static_cast<unsigned>(y) & 31u;
    out = static_cast<std::int32_t>(Op == BinOp::Shl ? ux << n : ux >> n);
    return true;
  } else {
    out = Op == BinOp::And ? (x & y) : Op == BinOp::Or ? (x | y) : (x ^ y);
    return true;
  }
}

// How an Integer operator reads an operand, chosen when it is lowered: a value record's Variant
// in place (it may hold another kind at run time: then false), an Integer constant held in
// the record, or another record's tryInt. A leaf costs a load and a test, not a call.
enum class Leaf : std::uint8_t { kVar, kConst, kRecord };

template <Leaf K>
[[gnu::always_inline]] inline bool intLeaf(const Expr& e, std::int32_t& out) {
  if constexpr (K == Leaf::kConst) {
    out = e.imm;
    return true;
  } else if constexpr (K == Leaf::kVar) {
    const Variant& v = e.item->Value;
    if (v.type() != varInteger) return false;
    out = v.rawInt();
    return true;
  } else {
    return e.tryInt(e, out);
  }
}

// An operator of two Integers read as their leaves say. A constant divisor of div and mod is
// a kConst leaf only when it is neither 0 nor -1 (see leafOf): its quotient needs no check.
template <BinOp Op, bool Wrap, Leaf L, Leaf R>
bool intOperator(const Expr& e, std::int32_t& out) {
  std::int32_t x, y;
  if (!intLeaf<L>(*e.left, x) || !intLeaf<R>(*e.right, y)) return false;
  if constexpr ((Op == BinOp::IntDiv || Op == BinOp::Mod) && R == Leaf::kConst) {
    out = Op == BinOp::IntDiv ? x / y : x % y;
    return true;
  }
  return intRule<Op, Wrap>(x, y, out);
}

// The leaf of an integral record (isIntegral). divisor: the right operand of div or mod.
Leaf leafOf(const Expr& e, bool divisor = false) {
  if (e.kind != ExprKind::kValue) return Leaf::kRecord;
  if (e.intConstant && !(divisor && (e.imm == 0 || e.imm == -1))) return Leaf::kConst;
  return Leaf::kVar;
}

// fn<L, R> for the leaves of a record's operands, from a table of six: a constant on the left
// (rare: the translator folds two constants) is read as a variable.
template <template <Leaf, Leaf> class Table>
auto byLeaves(Leaf l, Leaf r) {
  using T = Table<Leaf::kVar, Leaf::kVar>;
  constexpr typename T::Fn kTable[2][3] = {
      {Table<Leaf::kVar, Leaf::kVar>::fn, Table<Leaf::kVar, Leaf::kConst>::fn,
       Table<Leaf::kVar, Leaf::kRecord>::fn},
      {Table<Leaf::kRecord, Leaf::kVar>::fn, Table<Leaf::kRecord, Leaf::kConst>::fn,
       Table<Leaf::kRecord, Leaf::kRecord>::fn},
  };
  return kTable[l == Leaf::kRecord ? 1 : 0][static_cast<std::size_t>(r)];
}

template <BinOp Op, bool Wrap>
struct IntOperatorOf {
  template <Leaf L, Leaf R>
  struct Table {
    using Fn = Expr::TryInt;
    static constexpr Fn fn = intOperator<Op, Wrap, L, R>;
  };
};

// The Integer form of an operator whose operands are integral records.
template <BinOp Op, bool Wrap>
Expr::TryInt intOperatorOf(const Expr& e) {
  const bool division = Op == BinOp::IntDiv || Op == BinOp::Mod;
  return byLeaves<IntOperatorOf<Op, Wrap>::template Table>(leafOf(*e.left),
                                                           leafOf(*e.right, division));
}

}  // namespace

bool numOfInt(const Expr& e, QuickResult& r) {
  r.isInteger = true;
  return e.tryInt(e, r.i);
}

namespace {

inline double asDouble(const QuickResult& r) {
  return r.isInteger ? r.i : r.d;
}

inline Variant variantOf(const QuickResult& r) {
  return r.isInteger ? Variant(r.i) : Variant(r.d);
}

// "+", "-", "*": two Integers as quickArith takes them (an overflow goes to the rules, which
// give a float), or with the integer shortcut's wrap (Wrap; a Double operand is rounded by
// the shortcut: the rules' way); anything with a Double as a finite Double. "/": always a
// real division; a zero divisor or a result that is not finite raises there.
template <BinOp Op, bool Wrap>
[[gnu::always_inline]] inline bool combine(const QuickResult& a, const QuickResult& b,
                                           QuickResult& r) {
  if constexpr (Op == BinOp::Div) {
    const double y = asDouble(b);
    if (y == 0) return false;
    r.isInteger = false;
    r.d = asDouble(a) / y;
    return std::isfinite(r.d);
  } else {
    if (a.isInteger && b.isInteger) {
      r.isInteger = true;
      return intRule<Op, Wrap>(a.i, b.i, r.i);
    }
    if constexpr (Wrap) return false;
    const double x = asDouble(a), y = asDouble(b);
    r.isInteger = false;
    r.d = Op == BinOp::Add ? x + y : Op == BinOp::Sub ? x - y : x * y;
    return std::isfinite(r.d);
  }
}

template <BinOp Op, bool Wrap>
bool numArithmetic(const Expr& e, QuickResult& r) {
  QuickResult a, b;
  return numOf(*e.left, a) && numOf(*e.right, b) && combine<Op, Wrap>(a, b, r);
}

bool numDivide(const Expr& e, QuickResult& r) {
  return numArithmetic<BinOp::Div, false>(e, r);
}

// div, mod, and, or, xor, shl, shr of two Integers (the shortcut and the rules agree on them);
// a zero divisor and the one quotient that overflows raise there.
template <BinOp Op>
bool numInteger(const Expr& e, QuickResult& r) {
  QuickResult a, b;
  if (!numOf(*e.left, a) || !numOf(*e.right, b) || !a.isInteger || !b.isInteger) return false;
  r.isInteger = true;
  return intRule<Op, false>(a.i, b.i, r.i);
}

}  // namespace

// Unary minus: an Integer wraps, a Double changes its sign.
bool numNegate(const Expr& e, QuickResult& r) {
  if (!numOf(*e.left, r)) return false;
  if (r.isInteger)
    r.i = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r.i));
  else
    r.d = -r.d;
  return true;
}

// A library routine of one argument with a numeric form.
bool numCall(const Expr& e, QuickResult& r) {
  QuickResult a;
  return numOf(*e.left, a) && e.numeric(a, r);
}

// The record reads a text where it stands, without a Variant: a value record (a constant, a
// plain variable), or a string variable's tree part, whose value is always its own text.
bool readsTextInPlace(const Expr& e) {
  return e.kind == ExprKind::kValue ||
         (e.eval == evalItem && typeid(*e.item) == typeid(TfsstringVariable));
}

namespace {

// The text a record of readsTextInPlace gives now; nullptr when a value record holds no text.
inline const std::string* textInPlace(const Expr& e) {
  if (e.kind != ExprKind::kValue) return &static_cast<TfsstringVariable*>(e.item)->Str;
  return e.item->Value.isString() ? &e.item->Value.str() : nullptr;
}

}  // namespace

// A library routine of texts with a text form, every argument read in place: its Integer.
bool intOfTexts(const Expr& e, std::int32_t& out) {
  const Call& c = *e.call;
  const std::size_t n = c.args.size();
  std::array<std::string_view, kMaxTexts> texts;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string* text = textInPlace(*c.args[i]);
    if (!text) return false;
    texts[i] = *text;
  }
  out = e.texts(std::span<const std::string_view>(texts.data(), n));
  return true;
}

bool numOfTexts(const Expr& e, QuickResult& r) {
  r.isInteger = true;
  return intOfTexts(e, r.i);
}

// The same read for its value: the text form when every argument is a text, otherwise the
// call.
Variant evalTextsCall(const Expr& e) {
  std::int32_t i;
  if (intOfTexts(e, i)) return Variant(i);
  return evalLibraryCall(e);
}

std::int32_t intOfTextsCall(const Expr& e) {
  std::int32_t i;
  if (intOfTexts(e, i)) return i;
  return evalLibraryCall(e).toInt();
}

namespace {

template <CmpOp Op, class T>
inline bool compareAs(T x, T y) {
  return Op == CmpOp::Gt   ? x > y
         : Op == CmpOp::Lt ? x < y
         : Op == CmpOp::Le ? x <= y
         : Op == CmpOp::Ge ? x >= y
         : Op == CmpOp::Ne ? x != y
                           : x == y;
}

// A comparison of two plain numbers: as Integers, or as floats when one is a Double (a NaN
// raises there).
template <CmpOp Op>
bool boolCompare(const Expr& e, bool& out) {
  QuickResult a, b;
  if (!numOf(*e.left, a) || !numOf(*e.right, b)) return false;
  if (a.isInteger && b.isInteger) {
    out = compareAs<Op>(a.i, b.i);
    return true;
  }
  const double x = asDouble(a), y = asDouble(b);
  if (std::isnan(x) || std::isnan(y)) return false;
  out = compareAs<Op>(x, y);
  return true;
}

template <CmpOp Op, Leaf L, Leaf R>
bool intCompare(const Expr& e, bool& out) {
  std::int32_t x, y;
  if (!intLeaf<L>(*e.left, x) || !intLeaf<R>(*e.right, y)) return false;
  out = compareAs<Op>(x, y);
  return true;
}

// A comparison of integral records that are not both declared Integer: two plain Integers
// compare as their leaves read them, other plain numbers as boolCompare does.
template <CmpOp Op, Leaf L, Leaf R>
bool intThenNumCompare(const Expr& e, bool& out) {
  std::int32_t x, y;
  if (intLeaf<L>(*e.left, x) && intLeaf<R>(*e.right, y)) [[likely]] {
    out = compareAs<Op>(x, y);
    return true;
  }
  return boolCompare<Op>(e, out);
}

template <CmpOp Op>
struct IntThenNumCompareOf {
  template <Leaf L, Leaf R>
  struct Table {
    using Fn = Expr::TryBool;
    static constexpr Fn fn = intThenNumCompare<Op, L, R>;
  };
};

template <CmpOp Op>
struct IntCompareOf {
  template <Leaf L, Leaf R>
  struct Table {
    using Fn = Expr::TryBool;
    static constexpr Fn fn = intCompare<Op, L, R>;
  };
};

// Of<Op>::Table<L, R>::fn for a comparison of two integral records, by its operator and its
// operands' leaves.
template <template <CmpOp> class Of>
auto byComparison(CmpOp op, const Expr& e) {
  const Leaf l = leafOf(*e.left), r = leafOf(*e.right);
  switch (op) {
    case CmpOp::Gt:
      return byLeaves<Of<CmpOp::Gt>::template Table>(l, r);
    case CmpOp::Lt:
      return byLeaves<Of<CmpOp::Lt>::template Table>(l, r);
    case CmpOp::Le:
      return byLeaves<Of<CmpOp::Le>::template Table>(l, r);
    case CmpOp::Ge:
      return byLeaves<Of<CmpOp::Ge>::template Table>(l, r);
    case CmpOp::Ne:
      return byLeaves<Of<CmpOp::Ne>::template Table>(l, r);
    default:
      return byLeaves<Of<CmpOp::Eq>::template Table>(l, r);
  }
}

}  // namespace

Expr::TryBool intCompareFor(CmpOp op, const Expr& e) {
  return byComparison<IntCompareOf>(op, e);
}

Expr::TryBool integralCompareFor(CmpOp op, const Expr& e) {
  return byComparison<IntThenNumCompareOf>(op, e);
}

// The comparison is of two integral records (intCompareFor).
bool isIntCompare(const Expr& e) {
  return e.kind == ExprKind::kCompare && e.tryBool != nullptr &&
         e.tryBool == intCompareFor(static_cast<CmpOp>(e.op), e);
}

namespace {

constexpr Expr::TryBool kBoolCompare[] = {boolCompare<CmpOp::Gt>, boolCompare<CmpOp::Lt>,
                                          boolCompare<CmpOp::Le>, boolCompare<CmpOp::Ge>,
                                          boolCompare<CmpOp::Ne>, boolCompare<CmpOp::Eq>};

}  // namespace

// A plain Boolean value.
bool boolOfValue(const Expr& e, bool& out) {
  const Variant& v = e.item->Value;
  if (v.type() != varBoolean) return false;
  out = v.rawBool();
  return true;
}

namespace {

// and, or of Boolean operands: both sides have no side effect, so the short cut of the tree
// gives the same.
template <bool And>
bool boolLogical(const Expr& e, bool& out) {
  bool a, b;
  if (!e.left->tryBool(*e.left, a) || !e.right->tryBool(*e.right, b)) return false;
  out = And ? a && b : a || b;
  return true;
}

// The record's value made in place (an argument in its call's frame).
[[gnu::always_inline]] inline void makeValue(const Expr& e, Variant* to) {
  if (e.kind == ExprKind::kValue)
    new (to) Variant(e.item->Value);
  else if (e.kind == ExprKind::kInteger)
    new (to) Variant(e.evalInt(e));
  else
    new (to) Variant(e.eval(e));
}

}  // namespace

Variant evalValue(const Expr& e) {
  return e.item->Value;
}

// A tree part the lowering does not know: its own GetValue.
Variant evalItem(const Expr& e) {
  return e.item->GetValue();
}

// The integer reading of a record that gives a Variant.
std::int32_t intOfValue(const Expr& e) {
  return e.eval(e).toInt();
}

namespace {

// The Variant of a kInteger record.
template <Expr::EvalInt F>
Variant asVariant(const Expr& e) {
  return Variant(F(e));
}

// The integer shortcut: both operands declared Integer, read as integers left first, and 32
// bits that wrap (WrappedIntegerOp, which the tree's operator nodes use too).
template <BinOp Op>
std::int32_t intArithmetic(const Expr& e) {
  const std::int32_t a = intOf(*e.left);
  return WrappedIntegerOp<Op>(a, intOf(*e.right));
}

// The same with both operands value records (`n - 1`): two plain integers in place, anything
// else read by toInt() out of line.
template <BinOp Op>
std::int32_t intArithmeticOnValues(const Expr& e) {
  const Variant& a = e.left->item->Value;
  const Variant& b = e.right->item->Value;
  if (a.type() != varInteger || b.type() != varInteger) [[unlikely]]
    return intArithmetic<Op>(e);
  return WrappedIntegerOp<Op>(a.rawInt(), b.rawInt());
}

// "div" and "mod" of the integer shortcut, left operand first.
template <BinOp Op>
std::int32_t intDivision(const Expr& e) {
  const std::int32_t a = intOf(*e.left);
  return IntegerDivision<Op>(a, intOf(*e.right));
}

template <BinOp Op>
Variant evalArithmetic(const Expr& e) {
  if (e.left->kind == ExprKind::kValue && e.right->kind == ExprKind::kValue)
    return arithmeticOp<Op>(e.left->item->Value, e.right->item->Value);
  const Variant l = valueOf(*e.left);
  return arithmeticOp<Op>(l, valueOf(*e.right));
}

inline bool compareNow(const Expr& e) {
  const auto op = static_cast<CmpOp>(e.op);
  if (e.left->kind == ExprKind::kValue && e.right->kind == ExprKind::kValue)
    return compareOp(op, e.left->item->Value, e.right->item->Value);
  const Variant l = valueOf(*e.left);
  return compareOp(op, l, valueOf(*e.right));
}

}  // namespace

Variant evalCompare(const Expr& e) {
  return Variant(compareNow(e));
}

namespace {

inline bool testOf(const Expr& e) {
  bool b;
  if (e.tryBool && e.tryBool(e, b)) return b;
  return e.kind == ExprKind::kCompare ? compareNow(e) : valueOf(e).toBool();
}

}  // namespace

Variant evalNegate(const Expr& e) {
  return negate(valueOf(*e.left));
}

namespace {

template <BinOp Op>
Variant evalBinary(const Expr& e) {
  const Variant l = valueOf(*e.left);
  return binaryOp(Op, l, valueOf(*e.right));
}

// and, or of Boolean operands: the right operand is evaluated only when the left one does not
// decide, and the deciding value is the result as it is.
template <bool And>
Variant evalShortCut(const Expr& e) {
  Variant l = valueOf(*e.left);
  if (l.toBool() != And) return l;
  return valueOf(*e.right);
}

// Nesting of script routine runs: runaway recursion ends in "Stack overflow" at this depth
// or when the thread's native stack runs short, whichever comes first.
constexpr int kMaxCallDepth = 1000;
int callDepth = 0;

// Counts one routine run; the native stack is checked by the caller.
class CallDepthGuard {
 public:
  CallDepthGuard() {
    if (callDepth >= kMaxCallDepth) raise(msg::kStackOverflow);
    ++callDepth;
  }
  ~CallDepthGuard() { --callDepth; }
  CallDepthGuard(const CallDepthGuard&) = delete;
  CallDepthGuard& operator=(const CallDepthGuard&) = delete;
};

// Raw room for a frame's values, made in place and destroyed by their owner.
struct FrameStorage {
  Variant* at(std::size_t i) { return std::launder(reinterpret_cast<Variant*>(storage_)) + i; }
  alignas(Variant) unsigned char storage_[kMaxFrame * sizeof(Variant)];
};

// A call's arguments, computed in order before any parameter changes: N of them, or (N = -1)
// as many as the call has.
template <int N>
class Args : FrameStorage {
 public:
  [[gnu::always_inline]] explicit Args(const Call& c) {
    const Expr* const* args = c.args.data();
    if constexpr (N >= 0) {
      static_assert(N <= 2);
      if constexpr (N >= 1) makeValue(*args[0], at(0));
      if constexpr (N == 2) {
        try {
          makeValue(*args[1], at(1));
        } catch (...) {
          std::destroy_at(at(0));
          throw;
        }
      }
    } else {
      // Counted in a local, which the loop keeps in a register.
      const std::size_t n = c.args.size();
      Variant* const to = at(0);
      std::size_t made = 0;
      try {
        for (; made < n; ++made) makeValue(*args[made], to + made);
      } catch (...) {
        std::destroy_n(to, made);
        throw;
      }
      size_ = n;
    }
  }
  ~Args() { std::destroy_n(at(0), size()); }
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  std::size_t size() const {
    if constexpr (N >= 0)
      return N;
    else
      return size_;
  }
  // The arguments where they stand (a library routine's call by position).
  std::span<Variant> values() { return {at(0), size()}; }
  // Moves the first `written` arguments to their parameters.
  [[gnu::always_inline]] void WriteTo(TfsParamItem* const* params, std::size_t written) {
    Variant* const from = at(0);
    for (std::size_t j = 0; j < written; ++j) params[j]->Take(std::move(from[j]));
  }

 private:
  std::size_t size_ = 0;
};

template <>
class Args<kOneInteger> {
 public:
  [[gnu::always_inline]] explicit Args(const Call& c)
      : value_(c.args.front()->evalInt(*c.args.front())) {}
  [[gnu::always_inline]] void WriteTo(TfsParamItem* const* params, std::size_t) {
    params[0]->TakeInt(value_);
  }

 private:
  std::int32_t value_;
};

// The call can run as lowered: the caller's frame fits (anything else takes the designator's
// own way). The path itself stays as lowered: only a path built whole, with no build or seed
// pending, is lowered as a call, and nothing changes its steps afterwards.
[[gnu::always_inline]] inline bool callFits(const Call& c,
                                            std::span<const TfsProcVariable::LocalSlot>& locals) {
  TfsProcVariable& routine = *c.routine;
  if (!routine.IsExecuting) return true;
  locals = routine.LocalSlots();
  return locals.size() <= kMaxFrame;
}

// What a call gives: the routine's result as a Variant, or read as an integer (an operand of
// the integer shortcut), without a Variant in between; nothing for a call statement (void).
template <class R>
[[gnu::always_inline]] inline R resultOf(TfsProcVariable& routine) {
  if constexpr (std::is_same_v<R, Variant>)
    return routine.ResultValue();
  else if constexpr (std::is_same_v<R, std::int32_t>)
    return routine.ResultInt();
}

// The values of a call's by-reference parameters, all read after the run and before any
// argument is written (for a recursive call, before the caller's frame comes back).
class WriteBacks : FrameStorage {
 public:
  explicit WriteBacks(const Call& c) : c_(c), n_(c.writeBacks.size()) {
    Variant* const to = at(0);
    TfsParamItem* const* params = c.params.data();
    const Call::WriteBack* w = c.writeBacks.data();
    for (std::size_t k = 0; k < n_; ++k) new (to + k) Variant(params[w[k].index]->Value);
  }
  ~WriteBacks() { std::destroy_n(at(0), n_); }
  WriteBacks(const WriteBacks&) = delete;
  WriteBacks& operator=(const WriteBacks&) = delete;

  // Writes them into their arguments, in order: a plain variable in place, any other argument
  // through its own write (which may raise).
  void Write() {
    Variant* const from = at(0);
    const Call::WriteBack* w = c_.writeBacks.data();
    for (std::size_t k = 0; k < n_; ++k) {
      if (w[k].plain)
        w[k].plain->Value = std::move(from[k]);
      else
        w[k].arg->SetValue(from[k]);
    }
  }

 private:
  const Call& c_;
  const std::size_t n_;
};

// The call of a routine, once callFits said yes, with N arguments (-1: any number;
// kOneInteger: one, an integer; kByReference: any number, with by-reference parameters whose
// arguments take their values back): the arguments first, then the caller's frame of every call
// path (CallerFrame); the by-reference values are written back after the result is read and
// after the caller's frame is back. Inline in each caller.
template <class R, int N>
[[gnu::always_inline]] inline R runFitting(const Call& c,
                                           std::span<const TfsProcVariable::LocalSlot> locals) {
  TfsProcVariable& routine = *c.routine;
  CheckNativeStack();
  Args<N> args(c);
  routine.NeedResult = c.designator->NeedResult;
  TfsParamItem* const* params = c.params.data();
  const std::size_t written = N >= 0 ? static_cast<std::size_t>(N) : c.params.size();
  if constexpr (N != kByReference) {
    if (!routine.IsExecuting) {
      args.WriteTo(params, written);
      routine.RunBody();
      return resultOf<R>(routine);
    }
    // A call that raises leaves the frame to put the caller's values back.
    CallerFrame frame(locals, &routine);
    args.WriteTo(params, written);
    routine.RunBody();
    if constexpr (std::is_void_v<R>) {
      frame.Restore();
    } else {
      R result = resultOf<R>(routine);
      frame.Restore();
      return result;
    }
  } else if (!routine.IsExecuting) {
    args.WriteTo(params, written);
    routine.RunBody();
    if constexpr (std::is_void_v<R>) {
      WriteBacks(c).Write();
    } else {
      R result = resultOf<R>(routine);
      WriteBacks(c).Write();
      return result;
    }
  } else {
    CallerFrame frame(locals, &routine);
    args.WriteTo(params, written);
    routine.RunBody();
    if constexpr (std::is_void_v<R>) {
      WriteBacks values(c);
      frame.Restore();
      values.Write();
    } else {
      R result = resultOf<R>(routine);
      WriteBacks values(c);
      frame.Restore();
      values.Write();
      return result;
    }
  }
}

}  // namespace

// A library routine's call by position (TfsMethodHelper::CallByPosition), as the designator's
// CallHelper runs it: every argument made in the call's frame, then the helper's links and
// the call, the values where they stand.
Variant evalLibraryCall(const Expr& e) {
  const Call& c = *e.call;
  CheckNativeStack();
  Args<-1> args(c);
  auto* helper = static_cast<TfsMethodHelper*>(c.step->StepItem);
  helper->ParentRef = nullptr;
  helper->Program = c.designator->Program;
  helper->ParentValue = Variant::null();
  helper->NeedResult = c.designator->NeedResult;
  return helper->CallByPosition(args.values());
}

namespace {

template <int N>
Variant evalCall(const Expr& e) {
  const Call& c = *e.call;
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(c, locals)) [[unlikely]]
    return c.designator->GetValue();
  return runFitting<Variant, N>(c, locals);
}

template <int N>
std::int32_t intOfCall(const Expr& e) {
  const Call& c = *e.call;
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(c, locals)) [[unlikely]]
    return c.designator->GetValue().toInt();
  return runFitting<std::int32_t, N>(c, locals);
}

// A one-step path's call lowered (RunCall), into result; false when it does not fit. One
// function for each count of arguments, each with the call inline.
template <int N>
bool runCallInto(const Call& c, Variant& result) {
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(c, locals)) return false;
  result = runFitting<Variant, N>(c, locals);
  return true;
}

// The arguments of a call as the templates above take them: kByReference for a call with
// write-backs; kOneInteger, or their count, 0 to 2, when every argument is written to a
// parameter; -1 otherwise.
int callShape(const Call& c) {
  if (!c.writeBacks.empty()) return kByReference;
  const std::size_t n = c.args.size();
  if (n != c.params.size() || n > 2) return -1;
  if (n == 1 && c.args.front()->kind == ExprKind::kInteger) return kOneInteger;
  return static_cast<int>(n);
}

// A call statement of a script routine: the opening, then the call with its result unused, as
// the tree's statement runs its path.
template <int N>
void runCallStatement(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const Call& c = *s.expr->call;
  c.designator->NeedResult = false;
  std::span<const TfsProcVariable::LocalSlot> locals;
  if (!callFits(c, locals)) [[unlikely]] {
    c.designator->GetValue();
    return;
  }
  runFitting<void, N>(c, locals);
}

// ---- array elements ----

// An index as a plain Integer: true with i, or false with nothing run when it may be no plain
// Integer (its value is then computed once by the caller).
[[gnu::always_inline]] inline bool plainIndex(const Expr& index, std::int32_t& i) {
  switch (index.kind) {
    case ExprKind::kValue: {
      const Variant& x = index.item->Value;
      if (x.type() != varInteger) return false;
      i = x.rawInt();
      return true;
    }
    case ExprKind::kInteger:
      i = index.evalInt(index);
      return true;
    default:
      // A record with the Integer form has no side effects: false leaves nothing run.
      return index.tryInt && index.tryInt(index, i);
  }
}

// The same for a read without side effects (tryNum, tryInt), which gives up when the index is
// no plain Integer. Only for an index that is a plain value or has the Integer form.
[[gnu::always_inline]] inline bool pureIndex(const Expr& index, std::int32_t& i) {
  if (index.kind == ExprKind::kValue) return intLeaf<Leaf::kVar>(index, i);
  return intLeaf<Leaf::kRecord>(index, i);
}

}  // namespace

// The record's item is the variable that holds the array; its path does everything but an
// element found in place.
Variant evalElement(const Expr& e) {
  std::int32_t i;
  if (!plainIndex(*e.left, i)) return e.element->designator->ReadAt(valueOf(*e.left));
  if (const Variant* p = e.item->Value.findElement(i)) [[likely]]
    return *p;
  return e.element->designator->ReadAt(Variant(i));
}

bool numOfElement(const Expr& e, QuickResult& r) {
  std::int32_t i;
  if (!pureIndex(*e.left, i)) return false;
  const Variant* p = e.item->Value.findElement(i);
  return p && numOfVariant(*p, r);
}

bool intOfElement(const Expr& e, std::int32_t& out) {
  std::int32_t i;
  if (!pureIndex(*e.left, i)) return false;
  const Variant* p = e.item->Value.findElement(i);
  if (!p || p->type() != varInteger) return false;
  out = p->rawInt();
  return true;
}

namespace {

// Several indexes: all of them first, in order, then the element.
class ElementIndexes {
 public:
  explicit ElementIndexes(const Element& el) : count_(el.indexes.size()) {
    for (std::size_t k = 0; k < count_; ++k) {
      values_[k] = valueOf(*el.indexes[k]);
      if (values_[k].type() == varInteger)
        ints_[k] = values_[k].rawInt();
      else
        plain_ = false;
    }
  }
  // The indexes as plain Integers, when they all are.
  std::optional<std::span<const std::int32_t>> plain() const {
    if (!plain_) return std::nullopt;
    return std::span<const std::int32_t>(ints_.data(), count_);
  }
  std::span<const Variant> values() const { return {values_.data(), count_}; }

 private:
  std::size_t count_;
  bool plain_ = true;
  std::array<Variant, kMaxIndexes> values_;
  std::array<std::int32_t, kMaxIndexes> ints_{};
};

}  // namespace

namespace {

// Several indexes read as plain Integers without side effects (each a plain value or of the
// Integer form); false, with nothing run, when one is no plain Integer.
[[gnu::always_inline]] inline const Variant* elementInPlace(const Element& el) {
  std::array<std::int32_t, kMaxIndexes> ints;
  const std::size_t n = el.indexes.size();
  for (std::size_t k = 0; k < n; ++k)
    if (!pureIndex(*el.indexes[k], ints[k])) return nullptr;
  return el.array->Value.findElement(std::span<const std::int32_t>(ints.data(), n));
}

}  // namespace

bool numOfElements(const Expr& e, QuickResult& r) {
  const Variant* p = elementInPlace(*e.element);
  return p && numOfVariant(*p, r);
}

bool intOfElements(const Expr& e, std::int32_t& out) {
  const Variant* p = elementInPlace(*e.element);
  if (!p || p->type() != varInteger) return false;
  out = p->rawInt();
  return true;
}

Variant evalElements(const Expr& e) {
  const Element& el = *e.element;
  // Indexes without side effects may be read twice: in place first.
  if (e.tryNum)
    if (const Variant* p = elementInPlace(el)) [[likely]]
      return *p;
  const ElementIndexes indexes(el);
  if (const auto plain = indexes.plain())
    if (const Variant* p = el.array->Value.findElement(*plain)) return *p;
  return el.designator->ReadAt(indexes.values());
}

// target := source with an element as the target: the source first, then the indexes.
void runElementAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const Variant value = valueOf(*s.expr);
  const Expr& target = *s.expr2;
  std::int32_t i;
  if (!plainIndex(*target.left, i))
    return target.element->designator->WriteAt(valueOf(*target.left), value);
  if (target.item->Value.putElementInPlace(i, value)) [[likely]]
    return;
  target.element->designator->WriteAt(Variant(i), value);
}

void runElementsAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const Variant value = valueOf(*s.expr);
  const Element& el = *s.expr2->element;
  const ElementIndexes indexes(el);
  if (const auto plain = indexes.plain())
    if (el.array->Value.putElementInPlace(*plain, value)) return;
  el.designator->WriteAt(indexes.values(), value);
}

namespace {

// The index records are made, the path built: false when the path runs itself (not built yet,
// or built as anything else than an element or a character of a Variant).
[[gnu::always_inline]] inline bool variantReady(const VariantPart& v) {
  if (!v.made) [[unlikely]] {
    if (v.path->VariantPartStep() == nullptr) return false;
    v.body->LowerVariantIndexes(v);
  }
  return v.variable != nullptr;
}

// The indexes of a pure element as plain Integers, read without side effects: false, with
// nothing run, when one may be no plain Integer.
[[gnu::always_inline]] inline bool variantIndexes(const VariantPart& v,
                                                  std::array<std::int32_t, kMaxIndexes>& at) {
  at = v.constants;
  for (const auto& [index, place] : v.reads)
    if (!pureIndex(*index, at[place])) return false;
  return true;
}

[[gnu::noinline]] const Variant* variantInPlaceOfSeveral(const VariantPart& v) {
  std::array<std::int32_t, kMaxIndexes> at;
  if (!v.pure || !variantIndexes(v, at)) return nullptr;
  return v.variable->Value.findLeadingElement(std::span<const std::int32_t>(at.data(), v.leading));
}

// The element read in place without side effects; nullptr, with nothing run, where the path
// is to read it.
[[gnu::always_inline]] inline const Variant* variantInPlace(const VariantPart& v) {
  if (const Variant* i = v.single) [[likely]] {
    if (i->type() != varInteger) return nullptr;
    return v.variable->Value.findElement(i->rawInt());
  }
  return variantInPlaceOfSeveral(v);
}

// Every index computed once, in order, then the element by the path's own rule.
class VariantIndexes {
 public:
  explicit VariantIndexes(const VariantPart& v) : count_(v.indexes.size()) {
    for (std::size_t k = 0; k < count_; ++k) values_[k] = valueOf(*v.indexes[k]);
  }
  std::span<Variant> values() { return {values_.data(), count_}; }

 private:
  std::size_t count_;
  std::array<Variant, kMaxIndexes> values_;
};

[[gnu::noinline]] Variant readVariantPart(const VariantPart& v) {
  VariantIndexes indexes(v);
  return v.path->ReadVariantPartAt(indexes.values());
}

[[gnu::noinline]] void writeVariantElement(const VariantPart& v, const Variant& value) {
  VariantIndexes indexes(v);
  v.path->WriteVariantElementAt(indexes.values(), value);
}

// A character within the text by a plain Integer index, read where it stands.
[[gnu::noinline]] Variant readVariantCharacter(const VariantPart& v) {
  std::int32_t i;
  if (v.characterIndex && pureIndex(*v.characterIndex, i)) {
    const Variant& held = v.variable->Value;
    if (held.isString()) {
      const std::string& text = held.str();
      if (i >= 1 && static_cast<std::size_t>(i) <= text.size())
        return Variant(std::string_view(&text[static_cast<std::size_t>(i) - 1], 1));
    }
  }
  return readVariantPart(v);
}

}  // namespace

Variant evalVariantPart(const Expr& e) {
  const VariantPart& v = *e.variant;
  if (!variantReady(v)) [[unlikely]]
    return v.path->GetValue();
  if (const Variant* p = variantInPlace(v)) [[likely]]
    return *p;
  if (v.character) return readVariantCharacter(v);
  return readVariantPart(v);
}

bool numOfVariantPart(const Expr& e, QuickResult& r) {
  const Variant* p = variantInPlace(*e.variant);
  return p && numOfVariant(*p, r);
}

bool intOfVariantPart(const Expr& e, std::int32_t& out) {
  const Variant* p = variantInPlace(*e.variant);
  if (!p || p->type() != varInteger) return false;
  out = p->rawInt();
  return true;
}

// target := source with an element of a Variant's array as the target: the source first,
// then the indexes. A character written takes its path.
void runVariantPartAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const Variant value = valueOf(*s.expr);
  const VariantPart& v = *s.expr2->variant;
  if (!variantReady(v) || v.character) [[unlikely]]
    return v.path->SetValue(value);
  if (const Variant* i = v.single) {
    if (i->type() == varInteger && v.variable->Value.putElementInPlace(i->rawInt(), value))
        [[likely]]
      return;
    return writeVariantElement(v, value);
  }
  std::array<std::int32_t, kMaxIndexes> at;
  if (v.pure && variantIndexes(v, at) &&
      v.variable->Value.putLeadingElementInPlace(
          std::span<const std::int32_t>(at.data(), v.leading), value)) [[likely]]
    return;
  writeVariantElement(v, value);
}

namespace {

// ---- statements ----

// A list by the block rule, which the tree's lists keep too (RunBlock).
[[gnu::always_inline]] inline void runList(const List& list) {
  RunBlock(*list.program, std::span<const Stmt* const>(list.items),
           [](const Stmt* s) { s->run(*s); });
}

// One pass of a loop's body by the loop pass rule, which the tree's loops keep too.
[[gnu::always_inline]] inline bool runPass(const List& list) {
  return RunLoopPass(*list.program, std::span<const Stmt* const>(list.items),
                     [](const Stmt* s) { s->run(*s); });
}

// A list's items as a loop's run holds them: read once, not again after every statement.
// One: a list of one statement, known where the loop's passes are made (see byLength).
struct Body {
  TfsScript& program;
  const Stmt* const* items;
  std::size_t n;
  explicit Body(const List& list)
      : program(*list.program), items(list.items.data()), n(list.items.size()) {}
  template <bool One = false>
  std::span<const Stmt* const> span() const {
    return {items, One ? 1 : n};
  }
};

template <bool One = false>
[[gnu::always_inline]] inline bool passOf(const Body& body) {
  return RunLoopPass(body.program, body.span<One>(), [](const Stmt* s) { s->run(*s); });
}

template <bool One = false>
[[gnu::always_inline]] inline bool blockOf(const Body& body) {
  return RunBlock(body.program, body.span<One>(), [](const Stmt* s) { s->run(*s); });
}

// The loop's passes(<One>) made twice, for a body of one statement and for any other.
template <class Passes>
[[gnu::always_inline]] inline void byLength(const Body& body, const Passes& passes) {
  if (body.n == 1)
    passes.template operator()<true>();
  else
    passes.template operator()<false>();
}

}  // namespace

void runStatement(const Stmt& s) {
  s.statement->Execute();
}

// The counting loop: the bounds, the opening, then the passes of the tree's rule.
void runFor(const Stmt& s) {
  auto& loop = static_cast<const TfsForStmt&>(*s.statement);
  const std::int64_t from = intOf(*s.expr);
  const std::int64_t to = intOf(*s.expr2);
  if (!loop.Enter()) return;
  const Body body(*s.thenList);
  loop.RunPasses(from, to, [&body] { return passOf(body); });
}

// The same with a body of one statement: that statement's run is the pass, without the list's
// walk (the block rule as a list of one keeps it).
void runForOfOne(const Stmt& s) {
  auto& loop = static_cast<const TfsForStmt&>(*s.statement);
  const std::int64_t from = intOf(*s.expr);
  const std::int64_t to = intOf(*s.expr2);
  if (!loop.Enter()) return;
  TfsScript& program = *s.thenList->program;
  const Stmt* const only = s.thenList->items.front();
  loop.RunPasses(from, to, [&program, only] {
    return RunLoopPass(program, std::span<const Stmt* const>(&only, 1),
                       [](const Stmt* st) { st->run(*st); });
  });
}

// BasicScript's For: the bounds and the step as the tree reads them, then the passes; a counter,
// bound and step that are plain Integers compare and count without the rules (an overflow of
// the counter takes them: it becomes a float).
void runVbFor(const Stmt& s) {
  auto& loop = static_cast<const TfsVbForStmt&>(*s.statement);
  const Variant from = valueOf(*s.expr);
  const Variant to = valueOf(*s.expr2);
  const Variant step = s.expr3 ? valueOf(*s.expr3) : Variant(std::int32_t{1});
  const bool upward = compareOp(CmpOp::Ge, step, Variant(std::int32_t{0}));
  if (!loop.Enter()) return;
  const TfsStatement::LoopScope scope(*loop.Program);
  Variant& counter = loop.LoopVar->Value;
  const List& body = *s.thenList;
  Variant cur = from;
  if (from.type() == varInteger && to.type() == varInteger && step.type() == varInteger) {
    // Counted in 64 bits: the count passes the bound, an Integer, before it can leave the
    // Integer range, so the rules' sum of counter and step (a float past the range) is never
    // needed.
    const std::int64_t start = from.rawInt(), end = to.rawInt(), delta = step.rawInt();
    const Body held(body);
    const auto passes = [&]<bool Up, bool One>() {
      for (std::int64_t c = start; Up ? c <= end : c >= end; c += delta) {
        counter.setInteger(static_cast<std::int32_t>(c));
        if (!passOf<One>(held)) return;
      }
    };
    byLength(held, [&]<bool One>() {
      if (upward)
        passes.template operator()<true, One>();
      else
        passes.template operator()<false, One>();
    });
    return;
  }
  for (;;) {
    const bool go = cur.type() == varInteger && to.type() == varInteger
                        ? (upward ? cur.rawInt() <= to.rawInt() : cur.rawInt() >= to.rawInt())
                        : compareOp(upward ? CmpOp::Le : CmpOp::Ge, cur, to);
    if (!go) break;
    counter = cur;
    if (!runPass(body)) break;
    if (!cur.quickAssign<BinOp::Add>(step)) cur = cur + step;
  }
}

// The three-part for: the opening, the init block, then test, body and step block.
void runCppFor(const Stmt& s) {
  if (!s.statement->Enter()) return;
  TfsScript& program = *s.statement->Program;
  const TfsStatement::LoopScope scope(program);
  runList(*s.init);
  if (program.ExitFlag) return;
  const Body body(*s.thenList);
  const Body step(*s.step);
  const Expr* test = s.expr;
  for (;;) {
    if (test && !testOf(*test)) break;
    if (!passOf(body)) break;
    blockOf(step);
  }
}

namespace {

// x++, x--: a plain number in place when Enter would be quiet (the rules' own fast path); any
// other case takes the statement's run, which does it all.
template <BinOp Op>
[[gnu::always_inline]] inline void runStep(const Stmt& s) {
  const Variant one(std::int32_t{1});
  Variant& v = s.target->Value;
  if (s.statement->QuietEnter()) [[likely]] {
    // An Integer off the end of the range it would leave: the rules make it a float.
    constexpr std::int32_t kEdge = Op == BinOp::Add ? std::numeric_limits<std::int32_t>::max()
                                                    : std::numeric_limits<std::int32_t>::min();
    if (v.type() == varInteger ? v.rawInt() != kEdge && v.wrappedAssign<Op>(one)
                               : v.quickAssign<Op>(one)) [[likely]]
      return;
  }
  s.statement->Execute();
}

// A loop's step (stepOf) after statements that left no flag set, by the block rule as a list
// of that one statement (whose first look at the exit flag is thus known): the tick, then the
// counter changed in place when the step's opening would be quiet and the result is an
// Integer, as the record's own fast path does; any other case runs the step's record, which
// does it all. True when the record ran (it may have set a flag).
template <BinOp Op>
[[gnu::always_inline]] inline bool stepNow(TfsScript& program, const Stmt& step, Variant& v,
                                           std::int32_t by) {
  if (run_poll::CountIsDue()) [[unlikely]] {
    block_rule::PollThenRun(program, step, [](const Stmt& st) { st.run(st); });
    return true;
  }
  std::int32_t r;
  if (TfsRunLineEvent::NoneSet() && v.type() == varInteger &&
      !(Op == BinOp::Add ? __builtin_add_overflow(v.rawInt(), by, &r)
                         : __builtin_sub_overflow(v.rawInt(), by, &r))) [[likely]] {
    v.wrappedAssign<Op>(Variant(by));
    return false;
  }
  step.run(step);
  return true;
}

// An operand of a loop's test as the loop's run holds it, read from its record once: the
// variable's Value, the constant, or the record.
template <Leaf K>
struct HeldLeaf {
  const Variant* value = nullptr;
  std::int32_t imm = 0;
  const Expr* record = nullptr;
  explicit HeldLeaf(const Expr& e) {
    if constexpr (K == Leaf::kVar)
      value = &e.item->Value;
    else if constexpr (K == Leaf::kConst)
      imm = e.imm;
    else
      record = &e;
  }
  [[gnu::always_inline]] bool read(std::int32_t& out) const {
    if constexpr (K == Leaf::kConst) {
      out = imm;
      return true;
    } else if constexpr (K == Leaf::kVar) {
      if (value->type() != varInteger) return false;
      out = value->rawInt();
      return true;
    } else {
      return record->tryInt(*record, out);
    }
  }
};

// A test that compares two values read as they stand (`i < n`, `i <= 10`, declared or not),
// its operands held: two plain Integers compare in place; anything else takes the test's full
// reading.
template <CmpOp Op, Leaf L, Leaf R>
struct HeldTest {
  const Expr& test;
  HeldLeaf<L> left;
  HeldLeaf<R> right;
  explicit HeldTest(const Expr& e) : test(e), left(*e.left), right(*e.right) {}
  [[gnu::always_inline]] bool holds() const {
    std::int32_t x, y;
    if (left.read(x) && right.read(y)) [[likely]]
      return compareAs<Op>(x, y);
    return testOf(test);
  }
};

// The shapes of a loop that counts: a three-part for (test, body, its step block of one
// step); a while loop (test, the body's statements before its last, the last as the step); a
// do loop (the same, then the test).
enum class Shape : std::uint8_t { kFor, kWhile, kRepeat };

// A loop whose test compares two values read as they stand and whose step is one stepOf: the
// passes of the tree's loop, with the step taken in place.
template <Shape K, CmpOp Op, Leaf L, Leaf R, BinOp StepOp>
void runCounting(const Stmt& s) {
  if (!s.statement->Enter()) return;
  TfsScript& program = *s.statement->Program;
  const TfsStatement::LoopScope scope(program);
  if constexpr (K == Shape::kFor) {
    runList(*s.init);
    if (program.ExitFlag) return;
  }
  const HeldTest<Op, L, R> test(*s.expr);
  const Body body(K == Shape::kFor ? *s.thenList : *s.pre);
  const Stmt& step = *s.counter;
  Variant& counter = step.target->Value;
  const std::int32_t by = s.by;
  bool whileTrue = false;
  if constexpr (K == Shape::kRepeat)
    whileTrue = static_cast<const TfsRepeatStmt&>(*s.statement).LoopWhileTrue;
  const auto flagged = [&program] {
    return program.BreakFlag || program.ContinueFlag || program.ExitFlag;
  };
  byLength(body, [&]<bool One>() {
    for (;;) {
      if constexpr (K != Shape::kRepeat)
        if (!test.holds()) return;
      if constexpr (K == Shape::kFor) {
        if (!passOf<One>(body)) return;
        // The step block's flags, if it set any, are for the next pass to meet, as in the tree.
        stepNow<StepOp>(program, step, counter, by);
      } else {
        // One pass of the whole body by the loop pass rule: the statements before the step,
        // then the step, unless a continue ended the pass.
        bool stepped = true;
        if (!One && body.n == 0 ? program.ExitFlag : !blockOf<One>(body)) {
          if (program.BreakFlag || program.ExitFlag) return;
          program.ContinueFlag = false;
          stepped = false;
        }
        if (stepped && stepNow<StepOp>(program, step, counter, by) && flagged()) {
          if (program.BreakFlag || program.ExitFlag) return;
          program.ContinueFlag = false;
        }
        if constexpr (K == Shape::kRepeat) {
          const bool holds = test.holds();
          if (whileTrue ? !holds : holds) return;
        }
      }
    }
  });
}

// While and repeat loops whose test compares two values read as they stand.
template <CmpOp Op, Leaf L, Leaf R>
void runWhileCompare(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const TfsStatement::LoopScope scope(*s.statement->Program);
  const HeldTest<Op, L, R> test(*s.expr);
  const Body body(*s.thenList);
  byLength(body, [&]<bool One>() {
    while (test.holds() && passOf<One>(body)) {
    }
  });
}

template <CmpOp Op, Leaf L, Leaf R>
void runRepeatCompare(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const bool whileTrue = static_cast<const TfsRepeatStmt&>(*s.statement).LoopWhileTrue;
  const TfsStatement::LoopScope scope(*s.statement->Program);
  const HeldTest<Op, L, R> test(*s.expr);
  const Body body(*s.thenList);
  byLength(body, [&]<bool One>() {
    for (;;) {
      if (!passOf<One>(body)) return;
      const bool holds = test.holds();
      if (whileTrue ? !holds : holds) return;
    }
  });
}

// The loop's form for its test: Loop<Op, L, R>::fn when the test compares an integral record
// or a variable (left) with a variable or a constant (right), else nullptr.
template <template <CmpOp, Leaf, Leaf> class Loop>
Stmt::Run byTest(const Expr* test) {
  if (test == nullptr || test->kind != ExprKind::kCompare || !test->left || !test->right)
    return nullptr;
  const Expr& left = *test->left;
  const Expr& right = *test->right;
  if (left.kind == ExprKind::kValue ? left.intConstant : left.tryInt == nullptr) return nullptr;
  if (right.kind != ExprKind::kValue) return nullptr;
  const bool record = left.kind != ExprKind::kValue;
  const bool constant = leafOf(right) == Leaf::kConst;
  const auto of = [record, constant]<CmpOp Op>() {
    if (record)
      return constant ? Loop<Op, Leaf::kRecord, Leaf::kConst>::fn
                      : Loop<Op, Leaf::kRecord, Leaf::kVar>::fn;
    return constant ? Loop<Op, Leaf::kVar, Leaf::kConst>::fn : Loop<Op, Leaf::kVar, Leaf::kVar>::fn;
  };
  switch (static_cast<CmpOp>(test->op)) {
    case CmpOp::Gt:
      return of.template operator()<CmpOp::Gt>();
    case CmpOp::Lt:
      return of.template operator()<CmpOp::Lt>();
    case CmpOp::Le:
      return of.template operator()<CmpOp::Le>();
    case CmpOp::Ge:
      return of.template operator()<CmpOp::Ge>();
    case CmpOp::Ne:
      return of.template operator()<CmpOp::Ne>();
    default:
      return of.template operator()<CmpOp::Eq>();
  }
}

template <Shape K, BinOp StepOp>
struct CountingOf {
  template <CmpOp Op, Leaf L, Leaf R>
  struct Loop {
    static constexpr Stmt::Run fn = runCounting<K, Op, L, R, StepOp>;
  };
};
template <CmpOp Op, Leaf L, Leaf R>
struct WhileCompareOf {
  static constexpr Stmt::Run fn = runWhileCompare<Op, L, R>;
};
template <CmpOp Op, Leaf L, Leaf R>
struct RepeatCompareOf {
  static constexpr Stmt::Run fn = runRepeatCompare<Op, L, R>;
};

}  // namespace

void runIncrement(const Stmt& s) {
  runStep<BinOp::Add>(s);
}

void runDecrement(const Stmt& s) {
  runStep<BinOp::Sub>(s);
}

void runWhile(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const TfsStatement::LoopScope scope(*s.statement->Program);
  const Expr& test = *s.expr;
  const Body body(*s.thenList);
  while (testOf(test) && passOf(body)) {
  }
}

void runRepeat(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const bool whileTrue = static_cast<const TfsRepeatStmt&>(*s.statement).LoopWhileTrue;
  const TfsStatement::LoopScope scope(*s.statement->Program);
  const Expr& test = *s.expr;
  const Body body(*s.thenList);
  for (;;) {
    if (!passOf(body)) break;
    const bool holds = testOf(test);
    if (whileTrue ? !holds : holds) break;
  }
}

// The case statement: the value first, then the opening.
void runCase(const Stmt& s) {
  const Case& c = *s.cases;
  const Expr& test = *s.expr;
  QuickResult n;
  bool numeric = false;
  if (c.integerRanges && test.tryInt)
    numeric = test.tryInt(test, n.i);
  else if (c.integerRanges && test.tryNum)
    numeric = test.tryNum(test, n) && n.isInteger;
  const Variant value = numeric ? Variant() : valueOf(test);
  if (!s.statement->Enter()) return;
  const bool integer = c.integerRanges && (numeric || value.type() == varInteger);
  const std::int32_t x = numeric ? n.i : integer ? value.rawInt() : 0;
  if (integer && !c.dense.empty()) {
    const std::uint32_t k = static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(c.low);
    const int at = k < c.dense.size() ? c.dense[k] : -1;
    runList(at >= 0 ? *c.selectors[static_cast<std::size_t>(at)].list : *s.elseList);
    return;
  }
  for (const Case::Selector& selector : c.selectors) {
    bool found = false;
    if (integer) {
      for (const Case::Range& r : selector.ranges) found = found || (x >= r.lo && x <= r.hi);
    } else {
      found = selector.selector->Values->SetContains(value);
    }
    if (found) {
      runList(*selector.list);
      return;
    }
  }
  runList(*s.elseList);
}

// Each branch ends in a jump of its own (see runIfOnValues).
void runIf(const Stmt& s) {
  if (!s.statement->Enter()) return;
  if (testOf(*s.expr)) {
    runList(*s.thenList);
    return;
  }
  runList(*s.elseList);
}

namespace {

// An if whose test compares two values read as they stand (plain variables, parameters,
// constants): two plain integers compared in place when Enter would be quiet; any other case
// takes runIf, which does it all.
template <CmpOp Op>
void runIfOnValues(const Stmt& s) {
  const Expr& test = *s.expr;
  const Variant& a = test.left->item->Value;
  const Variant& b = test.right->item->Value;
  if (!s.statement->QuietEnter() || a.type() != varInteger || b.type() != varInteger) [[unlikely]]
    return runIf(s);
  const std::int32_t x = a.rawInt(), y = b.rawInt();
  const bool holds = Op == CmpOp::Gt   ? x > y
                     : Op == CmpOp::Lt ? x < y
                     : Op == CmpOp::Le ? x <= y
                     : Op == CmpOp::Ge ? x >= y
                     : Op == CmpOp::Ne ? x != y
                                       : x == y;
  // Each branch ends in a jump of its own: one jump to two statements that alternate would be
  // mispredicted about as often as the test's outcome changes.
  if (holds) {
    runList(*s.thenList);
    return;
  }
  runList(*s.elseList);
}

// An if whose test compares two integral records: the comparison in place (its leaves read
// as they say); a value of another kind takes the test's full reading.
template <CmpOp Op, Leaf L, Leaf R>
void runIfInt(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const Expr& test = *s.expr;
  std::int32_t x, y;
  const bool holds =
      intLeaf<L>(*test.left, x) && intLeaf<R>(*test.right, y) ? compareAs<Op>(x, y) : testOf(test);
  if (holds) {
    runList(*s.thenList);
    return;
  }
  runList(*s.elseList);
}

template <CmpOp Op>
struct IfIntOf {
  template <Leaf L, Leaf R>
  struct Table {
    using Fn = Stmt::Run;
    static constexpr Fn fn = runIfInt<Op, L, R>;
  };
};

constexpr Stmt::Run kIfOnValues[] = {runIfOnValues<CmpOp::Gt>, runIfOnValues<CmpOp::Lt>,
                                     runIfOnValues<CmpOp::Le>, runIfOnValues<CmpOp::Ge>,
                                     runIfOnValues<CmpOp::Ne>, runIfOnValues<CmpOp::Eq>};

}  // namespace

void runPlainAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  s.target->Value = valueOf(*s.expr);
}

// The source is a plain number most often: it is stored without the Variant operators.
void runPlainNumericAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const Expr& e = *s.expr;
  QuickResult r;
  if (e.tryNum(e, r)) [[likely]] {
    s.target->Value = variantOf(r);
    return;
  }
  s.target->Value = e.eval(e);
}

void runPlainIntAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  const Expr& e = *s.expr;
  std::int32_t i;
  if (e.tryInt(e, i)) [[likely]] {
    s.target->Value = Variant(i);
    return;
  }
  s.target->Value = e.eval(e);
}

namespace {

// target op source by the value rules (or the integer shortcut, Wrap): target read first.
template <BinOp Op, bool Wrap>
[[gnu::noinline]] void compoundByRules(const Stmt& s) {
  Variant& target = s.target->Value;
  const Variant v = target;
  const Variant w = valueOf(*s.expr);
  if constexpr (Op == BinOp::Div)
    target = v / w;
  else if constexpr (Wrap)
    target = Variant(WrappedIntegerOp<Op>(v.toInt(), w.toInt()));
  else
    target = arithmeticOp<Op>(v, w);
}

// target := target op source (a compound assignment of a plain target), as the tree's: the
// target is read before the source is evaluated. expr2 is target op source as one record:
// when it has a plain-number form (the source has no side effect), the target and the source
// are combined as plain numbers in place; otherwise, or for other kinds, the value rules (or
// the integer shortcut, Wrap).
template <BinOp Op, bool Wrap>
[[gnu::always_inline]] inline void compoundOpened(const Stmt& s) {
  Variant& target = s.target->Value;
  // The whole's plain-number form, with the target read in place.
  QuickResult a, b, r;
  if (s.expr2->tryNum && numOfVariant(target, a) && numOf(*s.expr, b) && combine<Op, Wrap>(a, b, r))
      [[likely]] {
    target = variantOf(r);
    return;
  }
  compoundByRules<Op, Wrap>(s);
}

template <BinOp Op, bool Wrap>
void runCompound(const Stmt& s) {
  if (!s.statement->Enter()) return;
  compoundOpened<Op, Wrap>(s);
}

// The same by the value rules with a source that has the Integer form, read as its leaf says
// (`s := s + i mod 7` on Variants): two plain Integers whose result fits combine in place;
// anything else takes runCompound's way.
template <BinOp Op, Leaf R>
void runCompoundOfIntegers(const Stmt& s) {
  if (!s.statement->Enter()) return;
  Variant& target = s.target->Value;
  std::int32_t y, r;
  if (target.type() == varInteger && intLeaf<R>(*s.expr, y) &&
      intRule<Op, false>(target.rawInt(), y, r) && target.wrappedAssign<Op>(Variant(y))) [[likely]]
    return;
  compoundOpened<Op, false>(s);
}

// The integer shortcut's compound with an integral source read as its leaf says: two plain
// Integers combine in place; anything else takes the rules.
template <BinOp Op, Leaf R>
void runCompoundInt(const Stmt& s) {
  if (!s.statement->Enter()) return;
  Variant& target = s.target->Value;
  std::int32_t y;
  // Two plain Integers: the target's payload changes in place.
  if (intLeaf<R>(*s.expr, y) && target.wrappedAssign<Op>(Variant(y))) [[likely]]
    return;
  compoundByRules<Op, true>(s);
}

// A plain source (`s := s + i`): the statement's own in-place form, without its call; any
// other case takes the statement's run, which does it all.
template <BinOp Op, bool Wrap>
void runCompoundInPlace(const Stmt& s) {
  Variant& target = s.target->Value;
  const Variant& source = s.expr->item->Value;
  if (s.statement->QuietEnter() &&
      (Wrap ? target.wrappedAssign<Op>(source) : target.quickAssign<Op>(source))) [[likely]]
    return;
  s.statement->Execute();
}

}  // namespace

// The source always gives a plain Integer.
void runPlainIntegerAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  s.target->Value = Variant(s.expr->evalInt(*s.expr));
}

void runAssignment(const Stmt& s) {
  if (!s.statement->Enter()) return;
  s.target->SetValue(valueOf(*s.expr));
}

namespace {}  // namespace

void runBlock(const Stmt& s) {
  runList(*s.thenList);
}

// ---- selectors: the forms of the templates above, for the lowering ----

namespace {

// fn<Op> for an operator of the value rules' arithmetic ("+", "-", "*").
template <template <BinOp> class Of>
auto byArithmetic(BinOp op) {
  switch (op) {
    case BinOp::Add:
      return Of<BinOp::Add>::fn;
    case BinOp::Sub:
      return Of<BinOp::Sub>::fn;
    default:
      return Of<BinOp::Mul>::fn;
  }
}

template <BinOp Op>
struct IntegerFormOf {
  static constexpr IntegerForm fn = {asVariant<intArithmetic<Op>>, intArithmetic<Op>};
};
template <BinOp Op>
struct IntegerOnValuesOf {
  static constexpr IntegerForm fn = {asVariant<intArithmeticOnValues<Op>>,
                                     intArithmeticOnValues<Op>};
};
template <BinOp Op>
struct ArithmeticEvalOf {
  static constexpr Expr::Eval fn = evalArithmetic<Op>;
};
template <BinOp Op>
struct WrappedNumOf {
  static constexpr Expr::TryNum fn = numArithmetic<Op, true>;
};
template <BinOp Op>
struct NumOf {
  static constexpr Expr::TryNum fn = numArithmetic<Op, false>;
};
template <BinOp Op>
struct WrappedCompoundOf {
  static constexpr Stmt::Run fn = runCompound<Op, true>;
};
template <BinOp Op>
struct CompoundOf {
  static constexpr Stmt::Run fn = runCompound<Op, false>;
};
template <BinOp Op>
struct WrappedInPlaceOf {
  static constexpr Stmt::Run fn = runCompoundInPlace<Op, true>;
};
template <BinOp Op>
struct InPlaceOf {
  static constexpr Stmt::Run fn = runCompoundInPlace<Op, false>;
};

// fn<Op> for an operator that both the shortcut and the rules compute on two Integers: div,
// mod and the bitwise ones.
template <template <BinOp> class Of>
auto byIntegerRule(BinOp op) {
  switch (op) {
    case BinOp::IntDiv:
      return Of<BinOp::IntDiv>::fn;
    case BinOp::Mod:
      return Of<BinOp::Mod>::fn;
    case BinOp::Shl:
      return Of<BinOp::Shl>::fn;
    case BinOp::Shr:
      return Of<BinOp::Shr>::fn;
    case BinOp::And:
      return Of<BinOp::And>::fn;
    case BinOp::Or:
      return Of<BinOp::Or>::fn;
    default:
      return Of<BinOp::Xor>::fn;
  }
}

template <BinOp Op>
struct BinaryEvalOf {
  static constexpr Expr::Eval fn = evalBinary<Op>;
};
template <BinOp Op>
struct IntegerNumOf {
  static constexpr Expr::TryNum fn = numInteger<Op>;
};
template <BinOp Op>
struct WrappedIntOperatorOf {
  static Expr::TryInt fn(const Expr& e) { return intOperatorOf<Op, true>(e); }
};
template <BinOp Op>
struct IntOperatorSelect {
  static Expr::TryInt fn(const Expr& e) { return intOperatorOf<Op, false>(e); }
};

}  // namespace

IntegerForm integerForm(BinOp op, bool onValues) {
  if (op == BinOp::IntDiv)
    return {asVariant<intDivision<BinOp::IntDiv>>, intDivision<BinOp::IntDiv>};
  if (op == BinOp::Mod) return {asVariant<intDivision<BinOp::Mod>>, intDivision<BinOp::Mod>};
  return onValues ? byArithmetic<IntegerOnValuesOf>(op) : byArithmetic<IntegerFormOf>(op);
}

Expr::Eval arithmeticEval(BinOp op) {
  return byArithmetic<ArithmeticEvalOf>(op);
}

Expr::Eval binaryEval(BinOp op) {
  if (op == BinOp::Div) return evalBinary<BinOp::Div>;
  return byIntegerRule<BinaryEvalOf>(op);
}

Expr::TryNum arithmeticNum(BinOp op, bool wrap) {
  if (op == BinOp::Div) return numDivide;
  return wrap ? byArithmetic<WrappedNumOf>(op) : byArithmetic<NumOf>(op);
}

Expr::TryNum integerNum(BinOp op) {
  return byIntegerRule<IntegerNumOf>(op);
}

Expr::TryInt intOperatorFor(BinOp op, bool wrap, const Expr& e) {
  if (wrap) return byArithmetic<WrappedIntOperatorOf>(op)(e);
  if (op == BinOp::Add || op == BinOp::Sub || op == BinOp::Mul)
    return byArithmetic<IntOperatorSelect>(op)(e);
  return byIntegerRule<IntOperatorSelect>(op)(e);
}

Expr::Eval shortCutEval(bool isAnd) {
  return isAnd ? evalShortCut<true> : evalShortCut<false>;
}

Expr::TryBool logicalBool(bool isAnd) {
  return isAnd ? boolLogical<true> : boolLogical<false>;
}

Expr::TryBool compareBool(CmpOp op) {
  return kBoolCompare[static_cast<std::size_t>(op)];
}

void chooseCall(Expr& e) {
  switch (callShape(*e.call)) {
    case 0:
      e.eval = evalCall<0>;
      e.evalInt = intOfCall<0>;
      break;
    case 1:
      e.eval = evalCall<1>;
      e.evalInt = intOfCall<1>;
      break;
    case 2:
      e.eval = evalCall<2>;
      e.evalInt = intOfCall<2>;
      break;
    case kOneInteger:
      e.eval = evalCall<kOneInteger>;
      e.evalInt = intOfCall<kOneInteger>;
      break;
    case kByReference:
      e.eval = evalCall<kByReference>;
      e.evalInt = intOfCall<kByReference>;
      break;
    default:
      e.eval = evalCall<-1>;
      e.evalInt = intOfCall<-1>;
  }
}

Stmt::Run callStatementRun(const Call& c) {
  switch (callShape(c)) {
    case 0:
      return runCallStatement<0>;
    case 1:
      return runCallStatement<1>;
    case 2:
      return runCallStatement<2>;
    case kOneInteger:
      return runCallStatement<kOneInteger>;
    case kByReference:
      return runCallStatement<kByReference>;
    default:
      return runCallStatement<-1>;
  }
}

Stmt::Run ifOnValuesRun(CmpOp op) {
  return kIfOnValues[static_cast<std::size_t>(op)];
}

Stmt::Run ifIntRun(const Expr& test) {
  return byComparison<IfIntOf>(static_cast<CmpOp>(test.op), test);
}

Stmt::Run compoundRun(BinOp op, bool wrap) {
  if (op == BinOp::Div) return runCompound<BinOp::Div, false>;
  return wrap ? byArithmetic<WrappedCompoundOf>(op) : byArithmetic<CompoundOf>(op);
}

// The record `pick` gives for +, - or * (other operators take *'s) and the kind of leaf the
// source is: `pick` is `[]<BinOp O, Leaf R>() { return record<O, R>; }`.
template <class Pick>
Stmt::Run byAddSubMulAndLeaf(BinOp op, const Expr& source, Pick pick) {
  const auto of = [op, pick]<Leaf R>() -> Stmt::Run {
    switch (op) {
      case BinOp::Add:
        return pick.template operator()<BinOp::Add, R>();
      case BinOp::Sub:
        return pick.template operator()<BinOp::Sub, R>();
      default:
        return pick.template operator()<BinOp::Mul, R>();
    }
  };
  switch (leafOf(source)) {
    case Leaf::kVar:
      return of.template operator()<Leaf::kVar>();
    case Leaf::kConst:
      return of.template operator()<Leaf::kConst>();
    default:
      return of.template operator()<Leaf::kRecord>();
  }
}

Stmt::Run compoundIntRun(BinOp op, const Expr& source) {
  return byAddSubMulAndLeaf(op, source,
                            []<BinOp O, Leaf R>() -> Stmt::Run { return runCompoundInt<O, R>; });
}

namespace {

// The counting form of a loop of shape K (runCounting) by its test and its step, else nullptr.
template <Shape K>
Stmt::Run countingRun(const Stmt& s) {
  BinOp op;
  std::int32_t by;
  if (s.counter == nullptr || !stepOf(*s.counter, op, by)) return nullptr;
  return op == BinOp::Add ? byTest<CountingOf<K, BinOp::Add>::template Loop>(s.expr)
                          : byTest<CountingOf<K, BinOp::Sub>::template Loop>(s.expr);
}

}  // namespace

bool stepOf(const Stmt& s, BinOp& op, std::int32_t& by) {
  if (s.target == nullptr) return false;
  if (s.run == runIncrement || s.run == runDecrement) {
    op = s.run == runIncrement ? BinOp::Add : BinOp::Sub;
    by = 1;
    return true;
  }
  for (const BinOp o : {BinOp::Add, BinOp::Sub})
    if ((s.run == compoundInPlaceRun(o, true) || s.run == compoundInPlaceRun(o, false)) && s.expr &&
        s.expr->kind == ExprKind::kValue && s.expr->intConstant) {
      op = o;
      by = s.expr->imm;
      return true;
    }
  return false;
}

Stmt::Run loopRun(const Stmt& s) {
  if (s.run == runWhile) {
    if (Stmt::Run fn = countingRun<Shape::kWhile>(s)) return fn;
    if (Stmt::Run fn = byTest<WhileCompareOf>(s.expr)) return fn;
  }
  if (s.run == runRepeat) {
    if (Stmt::Run fn = countingRun<Shape::kRepeat>(s)) return fn;
    if (Stmt::Run fn = byTest<RepeatCompareOf>(s.expr)) return fn;
  }
  if (s.run == runCppFor)
    if (Stmt::Run fn = countingRun<Shape::kFor>(s)) return fn;
  return s.run;
}

Stmt::Run compoundOfIntegersRun(BinOp op, const Expr& source) {
  return byAddSubMulAndLeaf(
      op, source, []<BinOp O, Leaf R>() -> Stmt::Run { return runCompoundOfIntegers<O, R>; });
}

Stmt::Run compoundInPlaceRun(BinOp op, bool wrap) {
  return wrap ? byArithmetic<WrappedInPlaceOf>(op) : byArithmetic<InPlaceOf>(op);
}

}  // namespace kv::engine::lowered

namespace kv::engine {

using namespace lowered;

// ---- the routine's run ----

// Inline in the runs of a routine and of a main block, its only callers.
[[gnu::always_inline]] inline void TfsLoweredBody::Run() const {
  runList(*body_);
}

namespace {

// The end of a routine's run, also when it raises. A function rather than a closure: a closure
// would be written to the stack on every call.
[[gnu::always_inline]] inline void endRun(TfsScript& scope, TfsScript* reporter,
                                          TfsScript* previousScope, bool& isExecuting,
                                          bool wasExecuting) {
  scope.ExitFlag = false;
  scope.IsRunning = false;
  if (reporter) [[unlikely]]
    reporter->RunningScope = previousScope;
  isExecuting = wasExecuting;
}

}  // namespace

Variant TfsProcVariable::GetValue() {
  CheckNativeStack();
  RunBody();
  return ResultValue();
}

[[gnu::always_inline]] inline void TfsProcVariable::RunBody() {
  const CallDepthGuard depth;
  TfsScript& scope = *LocalScript;
  const bool wasExecuting = IsExecuting;
  // The first script of the chain that reports progress learns which routine runs.
  TfsScript* reporter = scope.LineReporter();
  TfsScript* previousScope = nullptr;
  if (reporter) [[unlikely]] {
    previousScope = reporter->RunningScope;
    reporter->RunningScope = &scope;
  }
  IsExecuting = true;
  scope.BreakFlag = scope.ContinueFlag = scope.ExitFlag = false;
  scope.IsRunning = true;
  try {
    // The main block's list: the tree until the lowering choice says to lower it.
    if (lowered_) [[likely]] {
      lowered_->Run();
    } else if (TfsLoweredBody::LowerNow(runsBeforeLowering_, &scope.MainBlock())) {
      lowered_ = std::make_unique<TfsLoweredBody>(scope.MainBlock());
      lowered_->Run();
    } else {
      scope.MainBlock().ExecuteList();
    }
  } catch (...) {
    endRun(scope, reporter, previousScope, IsExecuting, wasExecuting);
    throw;
  }
  endRun(scope, reporter, previousScope, IsExecuting, wasExecuting);
}

// The own "Result" variable keeps its value as it is: read without the virtual call.
[[gnu::always_inline]] inline Variant TfsProcVariable::ResultValue() {
  if (!IsFunction || !RefItem) return Variant::null();
  return RefItem == resultVariable_ ? resultVariable_->Value : RefItem->GetValue();
}

[[gnu::always_inline]] inline std::int32_t TfsProcVariable::ResultInt() {
  if (RefItem == resultVariable_ && IsFunction && RefItem) [[likely]]
    return resultVariable_->Value.toInt();
  return ResultValue().toInt();
}

void TfsScript::runMainBlock() {
  // A main block runs once: lowered when the lowering choice says so at a first run.
  std::uint8_t runs = 0;
  if (!TfsLoweredBody::LowerNow(runs, &mainBlock_)) return mainBlock_.Execute();
  const TfsLoweredBody lowered(mainBlock_);
  lowered.Run();
}

bool TfsLoweredBody::RunCall(Variant& result) const {
  const Call& c = *call_->call;
  switch (callShape(c)) {
    case 1:
      return runCallInto<1>(c, result);
    case 2:
      return runCallInto<2>(c, result);
    case kOneInteger:
      return runCallInto<kOneInteger>(c, result);
    case kByReference:
      return runCallInto<kByReference>(c, result);
    default:
      return runCallInto<-1>(c, result);
  }
}

}  // namespace kv::engine
