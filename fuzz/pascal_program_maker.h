// A PascalScript program made from fuzz bytes: typed declarations, two routines and a main
// block of the shapes the lowered records take (Integer, Double, String and Variant operands,
// counting and guarded loops, case, break, continue, exit, try blocks, calls with var
// parameters, array elements, the standard routines), so that nearly every input compiles
// and runs. Each byte is a choice; when the bytes run out every choice is the first.
// Loops are bounded by small constants or by a guard variable, so most programs end quickly;
// a body that sets its loop variable back may not, and the runner bounds that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::fuzz {

// Builds one program text from the bytes in a single pass: each pick takes the next byte, and
// recursion is bounded by a depth that every nested expression or statement lowers by one. The
// same bytes always give the same text, since nothing else feeds a choice. inRoutine_ decides
// which names may be written, and loops_ decides whether break and continue may appear.
class PascalProgramMaker {
 public:
  // Only the pointer is kept, so the bytes must stay alive for as long as make() runs.
  PascalProgramMaker(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::string make() {
    // Fn is written before Pr, so Pr may call Fn. Fn never calls itself, because intExpr replaces
    // that call with a variable while inRoutine_ is 1. Each routine and the main block declare
    // their own i, k, z, u and m, so a name drawn from a shared list exists in every scope.
    std::string out =
        "var a, b, c: Integer; x, y: Double; s, t: String; v, w: Variant; gd: Integer;\n"
        "  arr: array[0..7] of Integer;\n";
    // Fn: a function of two values and a var parameter; Pr: a procedure that may exit early.
    // Both read and write the globals too; Pr may call Fn.
    out +=
        "function Fn(p: Integer; var q: Integer; d: Double): Integer;\n"
        "var i, k: Integer; z: Double; u: String; m: Variant;\n"
        "begin\n  Result := 0; i := 0; k := 0; z := 0; u := ''; m := 0;\n";
    // Set before Fn's body is made, so intVar and doubleVar may draw p, q, d and Result.
    inRoutine_ = 1;
    block(out, 2);
    out += "end;\n";
    out +=
        "procedure Pr(n: Integer; var r: Variant);\n"
        "var i, k: Integer; z: Double; u: String; m: Variant;\n"
        "begin\n  i := 0; k := 0; z := 0; u := ''; m := 0;\n";
    // From here on Pr's n and r can be drawn, and intExpr may emit calls to Fn.
    inRoutine_ = 2;
    block(out, 2);
    out += "end;\n";
    // Back to main scope: the Pr call of simple() becomes possible, and exit no longer is.
    inRoutine_ = 0;
    out +=
        "var i, k: Integer; z: Double; u: String; m: Variant;\n"
        "begin\n  a := 0; b := 0; c := 0; x := 0; y := 0; s := ''; t := ''; v := 0; w := 0;\n"
        "  i := 0; k := 0; z := 0; u := ''; m := 0; gd := 0;\n";
    // The main block gets one more level of depth than the routines.
    block(out, 3);
    out +=
        "  ShowMessage(IntToStr(a) + ' ' + IntToStr(b) + ' ' + IntToStr(c) + ' ' + "
        "FloatToStr(x) + ' ' + s + ' ' + VarToStr(v));\n"
        "end.\n";
    return out;
  }

 private:
  // One byte per call, reduced modulo n: byte 200 with pick(14) gives 4, a binary operator in
  // intExpr. Once the bytes are used up it returns 0 and consumes nothing, which selects the first
  // alternative. n must not be 0.
  unsigned pick(unsigned n) {
    if (pos_ >= size_) return 0;
    return data_[pos_++] % n;
  }
  // Only block() checks this. compound() and the case branches still emit their count, which is 1
  // once pick returns 0.
  bool more() const { return pos_ < size_; }

  // N is taken from the array's own type, so pick(N) always yields an index in range.
  template <std::size_t N>
  std::string_view oneOf(const std::string_view (&names)[N]) {
    return names[pick(N)];
  }

  // One list per scope, each holding only Integer names visible there. Fn can pass any of them as
  // its var q, because each entry is a variable and never an expression.
  std::string intVar() {
    static constexpr std::string_view kNames[] = {"a", "b", "c", "i", "k", "gd"};
    static constexpr std::string_view kInG[] = {"a", "b", "c", "i", "k", "p", "q", "Result"};
    static constexpr std::string_view kInH[] = {"a", "b", "c", "i", "k", "n"};
    if (inRoutine_ == 1) return std::string(oneOf(kInG));
    if (inRoutine_ == 2) return std::string(oneOf(kInH));
    return std::string(oneOf(kNames));
  }
  // d is Fn's Double parameter and exists only there.
  std::string doubleVar() {
    static constexpr std::string_view kNames[] = {"x", "y", "z"};
    static constexpr std::string_view kInG[] = {"x", "y", "z", "d"};
    return std::string(inRoutine_ == 1 ? oneOf(kInG) : oneOf(kNames));
  }
  // The same list serves everywhere, because u is declared locally in Fn, in Pr and in the main
  // block.
  std::string stringVar() {
    static constexpr std::string_view kNames[] = {"s", "t", "u"};
    return std::string(oneOf(kNames));
  }
  // r is Pr's var parameter; from main, Pr is passed v, w or m, all of which are variables.
  std::string variantVar() {
    static constexpr std::string_view kNames[] = {"v", "w", "m"};
    static constexpr std::string_view kInH[] = {"v", "w", "m", "r"};
    return std::string(inRoutine_ == 2 ? oneOf(kInH) : oneOf(kNames));
  }
  // A loop variable: a local Integer of the routine or the main block.
  std::string loopVar() { return pick(2) ? "k" : "i"; }

  // Negative values are wrapped in parentheses, so they can follow any binary operator, for
  // example "(a - (-5))".
  std::string intConst() {
    static constexpr std::string_view kValues[] = {"0",
                                                   "1",
                                                   "2",
                                                   "3",
                                                   "7",
                                                   "(-1)",
                                                   "10",
                                                   "100",
                                                   "65536",
                                                   "2147483647",
                                                   "(-2147483647 - 1)",
                                                   "(-5)",
                                                   "31",
                                                   "32",
                                                   "1000003"};
    return std::string(oneOf(kValues));
  }

  // When depth is 0 or below, only choices 0 and 1 (a variable or a constant) remain, so the
  // recursion stops at leaves.
  std::string intExpr(int depth) {
    const unsigned choice = depth <= 0 ? pick(2) : pick(14);
    switch (choice) {
      case 0:
        return intVar();
      case 1:
        return intConst();
      case 2:
      case 3:
      case 4: {
        static constexpr std::string_view kOps[] = {" + ",   " - ",  " * ",   " div ", " mod ",
                                                    " and ", " or ", " xor ", " shl ", " shr "};
        // The left operand is built into a local first. Otherwise the order in which the operands
        // of + consume bytes is unspecified in C++, and the same input could yield different
        // programs.
        std::string left = intExpr(depth - 1);
        const std::string_view op = oneOf(kOps);
        return "(" + left + std::string(op) + intExpr(depth - 1) + ")";
      }
      case 5:
        return "(-" + intExpr(depth - 1) + ")";
      case 6:
        // index() lowers the depth itself, so depth is passed unchanged here.
        return "arr[" + index(depth) + "]";
      case 7:
        return "Length(" + stringExpr(depth - 1) + ")";
      case 8:
        return (pick(2) ? "Round(" : "Trunc(") + doubleExpr(depth - 1) + ")";
      case 9:
        // Inside Fn a call to Fn would recurse at run time, so a plain variable is used instead.
        if (inRoutine_ != 1)
          return "Fn(" + intExpr(depth - 1) + ", " + intVar() + ", " + doubleExpr(depth - 1) + ")";
        return intVar();
      case 10:
        return "Pos(" + stringExpr(depth - 1) + ", " + stringExpr(depth - 1) + ")";
      case 11:
        return "Round(Abs(" + intExpr(depth - 1) + "))";
      case 12:
        return "(" + intExpr(depth - 1) + " div " + intConst() + ")";
      default:
        // Mostly a valid number: a conversion error would end most programs early.
        return "StrToInt(" +
               (pick(4) ? "IntToStr(" + intExpr(depth - 1) + ")" : stringExpr(depth - 1)) + ")";
    }
  }

  // An array index, in range more often than not.
  std::string index(int depth) {
    // Three picks out of four mask the index with "and 7", which keeps it within arr's 0..7
    // bounds. For example, -1 and 7 gives 7. The remaining quarter may go out of range.
    if (pick(4) == 0) return intExpr(depth - 1);
    return "(" + intExpr(depth - 1) + ") and 7";
  }

  // At depth 0, choices 0 to 2 remain, including an Integer variable used where a Double is
  // expected.
  std::string doubleExpr(int depth) {
    const unsigned choice = depth <= 0 ? pick(3) : pick(9);
    switch (choice) {
      case 0:
        return doubleVar();
      case 1: {
        static constexpr std::string_view kValues[] = {"0.5",     "0",     "1e300",
                                                       "(-2.25)", "0.001", "3.5"};
        return std::string(oneOf(kValues));
      }
      case 2:
        return intVar();
      case 3:
      case 4: {
        static constexpr std::string_view kOps[] = {" + ", " - ", " * ", " / "};
        std::string left = doubleExpr(depth - 1);
        const std::string_view op = oneOf(kOps);
        return "(" + left + std::string(op) + doubleExpr(depth - 1) + ")";
      }
      case 5: {
        static constexpr std::string_view kFunctions[] = {"Sin", "Cos", "Sqrt", "Exp",
                                                          "Ln",  "Abs", "Frac", "Int"};
        return std::string(oneOf(kFunctions)) + "(" + doubleExpr(depth - 1) + ")";
      }
      case 6:
        // Multiplying by 0.5 turns an Integer expression into a Double.
        return "(" + intExpr(depth - 1) + " * 0.5)";
      case 7:
        return "(-" + doubleExpr(depth - 1) + ")";
      default:
        return "StrToFloat(" +
               (pick(4) ? "FloatToStr(" + doubleExpr(depth - 1) + ")" : stringExpr(depth - 1)) +
               ")";
    }
  }

  std::string stringExpr(int depth) {
    const unsigned choice = depth <= 0 ? pick(2) : pick(8);
    switch (choice) {
      case 0:
        return stringVar();
      case 1: {
        static constexpr std::string_view kValues[] = {"''", "'ab'", "'12'", "'x y'", "'3.5'"};
        return std::string(oneOf(kValues));
      }
      case 2:
      case 3:
        return "(" + stringExpr(depth - 1) + " + " + stringExpr(depth - 1) + ")";
      case 4:
        return "Copy(" + stringExpr(depth - 1) + ", " + intExpr(depth - 1) + ", " +
               intExpr(depth - 1) + ")";
      case 5:
        return "IntToStr(" + intExpr(depth - 1) + ")";
      case 6:
        return (pick(2) ? "UpperCase(" : "Trim(") + stringExpr(depth - 1) + ")";
      default:
        // Reads a Variant variable as text, so values assigned by variantExpr flow into strings.
        return "VarToStr(" + variantVar() + ")";
    }
  }

  // Each comparison is parenthesised. Pascal's and/or bind more tightly than comparisons, so "(a <
  // 1) and (b > 2)" needs the parentheses to parse.
  std::string boolExpr(int depth) {
    const unsigned choice = depth <= 0 ? pick(2) : pick(7);
    static constexpr std::string_view kCompare[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    switch (choice) {
      case 0:
        return "(" + intVar() + std::string(oneOf(kCompare)) + intConst() + ")";
      case 1:
        return pick(2) ? "True" : "False";
      case 2:
      case 3:
        return "(" + intExpr(depth - 1) + std::string(oneOf(kCompare)) + intExpr(depth - 1) + ")";
      case 4:
        return "(" + doubleExpr(depth - 1) + std::string(oneOf(kCompare)) + doubleExpr(depth - 1) +
               ")";
      case 5:
        return "(" + boolExpr(depth - 1) + (pick(2) ? " and " : " or ") + boolExpr(depth - 1) + ")";
      default:
        return "not " + boolExpr(depth - 1);
    }
  }

  // Cases 0 to 3 pass depth through unchanged. The caller's depth therefore bounds this
  // expression, and only case 4 lowers it.
  std::string variantExpr(int depth) {
    switch (pick(6)) {
      case 0:
        return intExpr(depth);
      case 1:
        return doubleExpr(depth);
      case 2:
        // The Copy caps the text at 64 characters before it is stored in a Variant.
        return "Copy(" + stringExpr(depth) + ", 1, 64)";
      case 3:
        return boolExpr(depth);
      case 4:
        return "(" + variantVar() + (pick(2) ? " + " : " * ") +
               (pick(2) ? intExpr(depth - 1) : "'ab'") + ")";
      default:
        return variantVar();
    }
  }

  // Two spaces per level. This is only layout; the parser ignores it.
  void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

  // Statements, each ended by ";\n", at most a few of them.
  void block(std::string& out, int depth) {
    // Makes 1 to 5 statements, but stops as soon as the bytes run out. An empty input thus gives
    // routine bodies containing only their initialisations.
    const unsigned count = 1 + pick(5);
    for (unsigned n = 0; n < count && more(); ++n) statement(out, depth, 1);
  }

  // Always emits at least one statement, so "begin end" is never left empty. The closing ";\n" is
  // added by the caller.
  void compound(std::string& out, int depth, int level) {
    out += "begin\n";
    const unsigned count = 1 + pick(3);
    for (unsigned n = 0; n < count; ++n) statement(out, depth - 1, level + 1);
    indent(out, level);
    out += "end";
  }

  // One statement, or a compound one, written without its closing ";\n".
  void body(std::string& out, int depth, int level) {
    // At depth 0 only a simple statement is made, which ends the statement recursion.
    if (depth <= 0 || pick(2) == 0) {
      simple(out, depth);
    } else {
      compound(out, depth, level);
    }
  }

  void simple(std::string& out, int depth) {
    // Expressions get depth 2 inside nested statements, and 1 at the leaves.
    const int e = depth > 0 ? 2 : 1;
    switch (pick(12)) {
      case 0:
      case 1:
        out += intVar() + " := " + intExpr(e);
        break;
      case 2:
        out += doubleVar() + " := " + doubleExpr(e);
        break;
      case 3:
        // Texts grow by a few bytes a pass at most: a doubling in a loop would reach the
        // engine's cap of 256 MB, and only slowly.
        if (pick(2)) {
          // The same variable is read and written, so each pass adds at most a few bytes, as the
          // note above requires.
          const std::string target = stringVar();
          out += target + " := " + target + " + " +
                 (pick(2) ? "'ab'" : "IntToStr(" + intExpr(e) + ")");
        } else {
          out += stringVar() + " := Copy(" + stringExpr(e) + ", 1, 64)";
        }
        break;
      case 4:
        out += variantVar() + " := " + variantExpr(e);
        break;
      case 5:
        out += "arr[" + index(e) + "] := " + intExpr(e);
        break;
      case 6: {
        const std::string target = intVar();
        out += target + " := " + target + (pick(2) ? " + " : " - ") + intExpr(e);
        break;
      }
      case 7:
        out += (pick(2) ? "Inc(" : "Dec(") + intVar() + (pick(2) ? ")" : ", " + intConst() + ")");
        break;
      case 8:
        out += "ShowMessage(" + variantExpr(e) + ")";
        break;
      case 9:
        // Only the main block calls Pr. Inside a routine, choice 9 falls through to the
        // break/continue/exit choice.
        if (inRoutine_ == 0) {
          out += "Pr(" + intExpr(e) + ", " + variantVar() + ")";
          break;
        }
        [[fallthrough]];
      case 10:
        // break and continue are emitted only when an enclosing loop is being made. exit is
        // emitted only in Fn or Pr. The main block gets the Double update of the default case
        // instead.
        if (loops_ > 0) {
          out += pick(2) ? "break" : "continue";
          break;
        }
        if (inRoutine_ != 0) {
          out += "exit";
          break;
        }
        [[fallthrough]];
      default: {
        const std::string target = doubleVar();
        out += target + " := " + target + " + " + doubleExpr(e);
      }
    }
  }

  void statement(std::string& out, int depth, int level) {
    indent(out, level);
    // At depth 0 or below the choice is always a simple statement.
    const unsigned choice = depth <= 0 ? 0 : pick(9);
    switch (choice) {
      case 0:
      case 1:
      case 2:
        simple(out, depth);
        break;
      case 3:
        // The condition has a fixed depth of 2, independent of the statement's depth.
        out += "if " + boolExpr(2) + " then ";
        body(out, depth - 1, level);
        if (pick(2)) {
          out += " else ";
          body(out, depth - 1, level);
        }
        break;
      case 4: {
        const std::string var = loopVar();
        static constexpr std::string_view kFrom[] = {"1", "0", "3", "-2"};
        static constexpr std::string_view kTo[] = {"5", "0", "1", "12", "3"};
        // "to" is chosen two times in three. The bounds allow at most 15 passes, from -2 to 12; a
        // reversed direction gives none.
        out += "for " + var + " := " + std::string(oneOf(kFrom)) + (pick(3) ? " to " : " downto ") +
               std::string(oneOf(kTo)) + " do ";
        // The counter covers only the body, so break or continue can never appear outside that
        // loop.
        ++loops_;
        body(out, depth - 1, level);
        --loops_;
        break;
      }
      case 5: {
        // A guarded while: gd counts the passes of every while of the program.
        out += "while (gd < 40) and " + boolExpr(1) + " do ";
        ++loops_;
        out += "begin\n";
        indent(out, level + 1);
        out += "gd := gd + 1;\n";
        indent(out, level + 1);
        body(out, depth - 1, level + 1);
        // body() leaves out the terminating ";\n", so it is added here inside the begin/end.
        out += ";\n";
        indent(out, level);
        out += "end";
        --loops_;
        break;
      }
      case 6: {
        // The selector uses depth 1, so it stays a small expression.
        out += "case " + intExpr(1) + " of\n";
        const unsigned branches = 1 + pick(4);
        for (unsigned n = 0; n < branches; ++n) {
          indent(out, level + 1);
          static constexpr std::string_view kLabels[] = {"0", "1", "2, 3", "4..6", "-1", "7"};
          out += std::string(oneOf(kLabels)) + ": ";
          body(out, depth - 1, level + 1);
          out += ";\n";
        }
        if (pick(2)) {
          indent(out, level + 1);
          out += "else ";
          body(out, depth - 1, level + 1);
          out += ";\n";
        }
        indent(out, level);
        out += "end";
        break;
      }
      case 7:
        out += "try\n";
        indent(out, level + 1);
        body(out, depth - 1, level + 1);
        out += ";\n";
        indent(out, level);
        // Either handler is allowed. An except block also catches errors raised by the body, such
        // as a failed conversion.
        out += pick(2) ? "except\n" : "finally\n";
        indent(out, level + 1);
        body(out, depth - 1, level + 1);
        out += ";\n";
        indent(out, level);
        out += "end";
        break;
      default:
        out += "repeat\n";
        indent(out, level + 1);
        out += "gd := gd + 1;\n";
        indent(out, level + 1);
        ++loops_;
        body(out, depth - 1, level + 1);
        --loops_;
        // No ';' is needed here, because the last statement before until can stand without one.
        out += "\n";
        indent(out, level);
        // A repeat body runs at least once, so gd increases even when the condition already holds.
        out += "until (gd >= 40) or " + boolExpr(1);
    }
    // Every kind of statement, compound ones included, ends here with ";\n".
    out += ";\n";
  }

  const std::uint8_t* data_;
  std::size_t size_;
  // Index of the next unread byte; only pick() advances it.
  std::size_t pos_ = 0;
  int inRoutine_ = 0;  // 0: the main block, 1: Fn, 2: Pr
  int loops_ = 0;      // loops around the statement being made
};

}  // namespace kv::fuzz
