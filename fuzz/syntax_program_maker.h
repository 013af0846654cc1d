// A C++Script, JScript or BasicScript program made from fuzz bytes: declared and undeclared
// numbers, texts and Variants, arrays held in Variants (one of one dimension and one of two,
// their elements read and written, one copied to another Variant and back, made anew), and the
// loops of the syntax (the three-part for, For with Step, while and do loops, loops that end
// with their counter's step, x++, x--, x += c and x -= c), with if, break, continue,
// assignments whose target is also an operand on either side, compound assignments, and calls
// of the program's routines (in BasicScript with ByRef and ByVal parameters and a Select
// Case). Each byte is a choice; when the bytes run out every choice is the first. Loops are
// bounded by small constants or by a guard that every pass counts, so most programs end
// quickly; the runner bounds the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::fuzz {

class SyntaxProgramMaker {
 public:
  enum class Syntax { Cpp, JScript, Basic };

  SyntaxProgramMaker(Syntax syntax, const std::uint8_t* data, std::size_t size)
      : syntax_(syntax), data_(data), size_(size) {}

  std::string make() {
    std::string out;
    switch (syntax_) {
      case Syntax::Cpp:
        out =
            "int a, b, i, k, g; double x, y; variant v, w, m, n, c; string s;\n"
            "variant Bump(variant d) { w = w + d; return w; }\n{\n";
        break;
      case Syntax::JScript:
        out =
            "var a, b, i, k, g, x, y, v, w, m, n, c, s;\n"
            "function Bump(d) { w = w + d; return w; }\n";
        break;
      case Syntax::Basic:
        out =
            "Dim a As Integer\nDim b As Integer\nDim i As Integer\nDim k, g\nDim x As Double\n"
            "Dim y\nDim v, w, m, n, c\nDim s As String\n"
            "Sub Bump(ByRef p, ByVal d)\n  p = p + d\n  d = 0\nEnd Sub\n"
            "Sub Tag(ByRef t, ByVal d)\n  t = t & d\nEnd Sub\n"
            "Function Pick(ByVal q)\n  Select Case q Mod 3\n  Case 0: Return q * 2\n"
            "  Case 1..1: Return q + 0.5\n  Case Else: Return q / 4\n  End Select\nEnd Function\n";
        break;
    }
    for (std::string_view init :
         {"a = 0", "b = 0", "i = 0", "k = 0", "g = 0", "x = 0", "y = 0", "v = 0", "w = 0",
          "m = VarArrayCreate([0, 3], 12)", "n = VarArrayCreate([0, 3, 0, 3], 12)", "m[0] = 0",
          "m[1] = 1", "m[2] = 2.5", "m[3] = 3", "n[0, 1] = 1", "n[1, 2] = 2", "n[2, 2] = 0.5",
          "c = m"})
      line(out, 1, std::string(init));
    line(out, 1, "s = " + quoted(""));
    block(out, 1, 3);
    line(out, 1,
         "ShowMessage(" + text("a") + cat() + text("b") + cat() + text("i") + cat() + text("k") +
             cat() + text("x") + cat() + text("y") + cat() + text("v") + cat() + text("w") + cat() +
             text("m[0]") + cat() + text("m[2]") + cat() + text("c[1]") + cat() + text("n[1, 2]") +
             cat() + "s)");
    if (syntax_ == Syntax::Cpp) out += "}\n";
    return out;
  }

 private:
  unsigned pick(unsigned n) {
    if (pos_ >= size_) return 0;
    return data_[pos_++] % n;
  }
  bool more() const { return pos_ < size_; }
  bool basic() const { return syntax_ == Syntax::Basic; }

  template <std::size_t N>
  std::string oneOf(const std::string_view (&names)[N]) {
    return std::string(names[pick(N)]);
  }

  std::string quoted(std::string_view t) const {
    const char q = '"';
    return q + std::string(t) + q;
  }
  std::string cat() const { return basic() ? " & \" \" & " : " + \" \" + "; }
  std::string text(std::string_view name) const {
    return basic() ? std::string(name) : "VarToStr(" + std::string(name) + ")";
  }

  void line(std::string& out, int indent, const std::string& statement) {
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
    out += statement;
    out += basic() ? "\n" : ";\n";
  }

  // Integers (declared in C++Script, some in BasicScript), numbers of any kind, texts.
  std::string intVar() {
    static constexpr std::string_view kNames[] = {"a", "b", "i", "k"};
    return oneOf(kNames);
  }
  std::string numVar() {
    static constexpr std::string_view kNames[] = {"a", "b", "i", "k", "x", "y", "v", "w"};
    return oneOf(kNames);
  }
  std::string variantVar() { return pick(2) ? "v" : "w"; }
  std::string constant() {
    static constexpr std::string_view kValues[] = {
        "0", "1", "2", "3", "7", "10", "0.5", "2.5", "65536", "2147483647", "(-1)", "(-3)"};
    return oneOf(kValues);
  }
  std::string intConstant() {
    static constexpr std::string_view kValues[] = {"0",  "1",     "2",          "3",    "7",
                                                   "10", "65536", "2147483647", "(-1)", "(-3)"};
    return oneOf(kValues);
  }
  std::string mod() const { return basic() ? " Mod " : " % "; }

  // An index of the arrays: mostly a constant within the bounds, sometimes a variable (which
  // may be past them).
  std::string index() {
    static constexpr std::string_view kValues[] = {"0", "1", "2", "3", "1", "2", "(-1)", "4"};
    switch (pick(6)) {
      case 0:
        return intVar();
      case 1:
        return "(" + intVar() + mod() + "3)";
      default:
        return oneOf(kValues);
    }
  }
  // An index held in a Variant: an Integer, or a Double or a text that converts to one.
  std::string heldIndex() {
    static constexpr std::string_view kValues[] = {"0", "1", "2", "3", "1.5", "2.5", "\"2\""};
    return oneOf(kValues);
  }
  std::string element() {
    if (pick(3) == 0) return "n[" + index() + ", " + index() + "]";
    return "m[" + index() + "]";
  }

  // A number; integer: one of Integer type, as an Integer target declared in C++Script or
  // BasicScript takes (/ gives a float there).
  std::string numExpr(int depth, bool integer = false) {
    switch (depth <= 0 ? pick(2) : pick(10)) {
      case 0:
        return integer ? intVar() : numVar();
      case 1:
        return integer ? intConstant() : constant();
      case 2:
      case 3: {
        static constexpr std::string_view kOps[] = {" + ", " - ", " * ", " / "};
        const std::string left = numExpr(depth - 1, integer);
        const std::string op = integer ? std::string(kArith[pick(3)]) : oneOf(kOps);
        return "(" + left + op + numExpr(depth - 1, integer) + ")";
      }
      case 4:
        return "(" + numExpr(depth - 1, true) + mod() + (pick(2) ? intConstant() : intVar()) + ")";
      case 5:
        return "Length(s)";
      case 6:
        return "(-" + numExpr(depth - 1, integer) + ")";
      case 7:
        return "Round(" + numExpr(depth - 1) + ")";
      default:
        return integer ? "Round(" + element() + ")" : element();
    }
  }
  // The typed Integers of the syntax: all four in C++Script, a, b and i in BasicScript.
  bool declaredInteger(const std::string& name) const {
    if (syntax_ == Syntax::Cpp) return name == "a" || name == "b" || name == "i" || name == "k";
    if (basic()) return name == "a" || name == "b" || name == "i";
    return false;
  }

  std::string comparison() {
    static constexpr std::string_view kC[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
    static constexpr std::string_view kBasic[] = {" < ", " <= ", " > ", " >= ", " = ", " <> "};
    return basic() ? oneOf(kBasic) : oneOf(kC);
  }
  std::string condition(int depth) {
    std::string c = numExpr(depth) + comparison() + numExpr(depth);
    if (depth > 0 && pick(4) == 0)
      c = "(" + c + (basic() ? " And " : " && ") + numVar() + comparison() + constant() + ")";
    return c;
  }

  // A bounded loop's guard: every pass counts g, and the test asks it first.
  std::string guarded(const std::string& test) {
    return "(g < 40" + std::string(basic() ? " And " : " && ") + test + ")";
  }

  void assignment(std::string& out, int indent) {
    const std::string target = numVar();
    const bool integer = declaredInteger(target);
    switch (pick(9)) {
      case 0:  // the target on the left: a compound form
        line(out, indent, target + " = " + target + oneOf(kArith) + numExpr(1, integer));
        break;
      case 1:  // the target on the right
        line(out, indent, target + " = " + numExpr(1, integer) + oneOf(kArith) + target);
        break;
      case 2:
        if (!basic()) {
          line(out, indent, target + (pick(2) ? " += " : " -= ") + numExpr(1, integer));
          break;
        }
        [[fallthrough]];
      case 3:  // texts joined in front and behind
        line(out, indent,
             "s = " + (pick(2) ? quoted("0") + " + s" : "s + " + quoted("a")) +
                 (pick(2) ? "" : (basic() ? " & " + numVar() : " + " + variantVar())));
        break;
      case 4:
      case 5:
        line(out, indent, target + " = " + numExpr(2, integer));
        break;
      case 6:  // an element written: a number, a text, an element
        line(out, indent, element() + " = " + (pick(3) ? numExpr(1) : pick(2) ? "s" : element()));
        break;
      case 7: {  // the array copied (then shared until one is written), or made anew
        static constexpr std::string_view kCopies[] = {
            "c = m", "m = c", "c[1] = m[1] + 1", "m = VarArrayCreate([0, 3], 12)", "m[0] = c[3]"};
        line(out, indent, oneOf(kCopies));
        break;
      }
      default:  // an element by a Variant that holds the index
        line(out, indent, variantVar() + " = " + heldIndex());
        line(out, indent, "m[" + variantVar() + "] = " + numExpr(1));
    }
  }

  static constexpr std::string_view kArith[] = {" + ", " * ", " - "};

  void step(std::string& out, int indent, const std::string& var) {
    if (basic())
      line(out, indent, var + " = " + var + (pick(2) ? " + 1" : " - 1"));
    else
      line(out, indent, var + (pick(2) ? "++" : "--"));
  }

  // A loop's step of a counter: by one or by a constant, up or down (as the loop's last
  // statement, or its three-part step).
  std::string counterStep(const std::string& var, bool down) {
    static constexpr std::string_view kBy[] = {"1", "2", "3"};
    const std::string by = oneOf(kBy);
    if (basic()) return var + " = " + var + (down ? " - " : " + ") + by;
    if (pick(2)) return var + (down ? "--" : "++");
    return var + (down ? " -= " : " += ") + by;
  }

  // A while or do loop that counts: its test one comparison of the counter, its body's last
  // statement the counter's step, and a break when the guard runs out.
  void countingLoop(std::string& out, int indent, int depth, bool doLoop) {
    const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    const std::string var = pick(2) ? "i" : "k";
    const bool down = pick(3) == 0;
    const std::string to = pick(2) ? intConstant() : numVar();
    const std::string test = var + comparison() + to;
    const auto body = [&] {
      line(out, indent + 1, basic() ? "g = g + 1" : "g++");
      out += pad + (basic() ? "  If g >= 40 Then break\n" : "  if (g >= 40) break;\n");
      block(out, indent + 1, depth - 1, true);
      line(out, indent + 1, counterStep(var, down));
    };
    if (basic()) {
      if (doLoop) {
        out += pad + "Do\n";
        body();
        out += pad + (pick(2) ? "Loop Until " : "Loop While ") + test + "\n";
      } else {
        out += pad + "While " + test + "\n";
        body();
        out += pad + "Wend\n";
      }
    } else if (doLoop) {
      out += pad + "do {\n";
      body();
      out += pad + "} while (" + test + ");\n";
    } else {
      out += pad + "while (" + test + ") {\n";
      body();
      out += pad + "}\n";
    }
  }

  // A call of the program's routines: as a statement, or its value assigned.
  void call(std::string& out, int indent) {
    if (!basic()) {
      const std::string bump = "Bump(" + numExpr(1) + ")";
      line(out, indent, pick(2) ? bump : numVar() + " = " + bump);
      return;
    }
    switch (pick(3)) {
      case 0:
        line(out, indent, "Bump(" + numVar() + ", " + numExpr(1) + ")");
        break;
      case 1:
        line(out, indent,
             "Tag(" + std::string(pick(2) ? "s" : variantVar()) + ", " + numVar() + ")");
        break;
      default:
        line(out, indent, numVar() + " = Pick(" + numExpr(1) + ")");
    }
  }

  void statement(std::string& out, int indent, int depth, bool inLoop) {
    const unsigned choice = depth <= 0 ? pick(3) : pick(11);
    const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    switch (choice) {
      case 0:
      case 1:
        assignment(out, indent);
        return;
      case 2:
        step(out, indent, numVar());
        return;
      case 3:
      case 4: {  // a counting loop
        const std::string var = pick(2) ? "i" : "k";
        const bool integer = declaredInteger(var);
        const std::string from = integer ? intConstant() : constant();
        const std::string to =
            integer ? (pick(2) ? intConstant() : intVar()) : (pick(2) ? constant() : numVar());
        if (basic()) {
          out += pad + "For " + var + " = " + from + " To " + to +
                 (pick(2) ? " Step " + (integer ? oneOf(kIntSteps) : oneOf(kSteps)) : "") + "\n";
          block(out, indent + 1, depth - 1, true);
          out += pad + "Next\n";
        } else {
          const bool down = pick(3) == 0;
          // Unguarded half the time: a test of one comparison runs the counting loop's form.
          const std::string test = var + comparison() + to;
          out += pad + "for (" + var + " = " + from + "; " + (pick(2) ? test : guarded(test)) +
                 "; " + counterStep(var, down) + ") {\n";
          line(out, indent + 1, "g++");
          block(out, indent + 1, depth - 1, true);
          out += pad + "}\n";
        }
        return;
      }
      case 5: {  // while
        if (pick(2)) {
          countingLoop(out, indent, depth, false);
          return;
        }
        const std::string test = pick(3) == 0 ? "(g < 40)" : guarded(condition(1));
        if (basic()) {
          out += pad + "While " + test + "\n";
          line(out, indent + 1, "g = g + 1");
          block(out, indent + 1, depth - 1, true);
          out += pad + "Wend\n";
        } else {
          out += pad + "while " + test + " {\n";
          line(out, indent + 1, "g++");
          block(out, indent + 1, depth - 1, true);
          out += pad + "}\n";
        }
        return;
      }
      case 6: {  // do
        if (pick(2)) {
          countingLoop(out, indent, depth, true);
          return;
        }
        const std::string test = condition(1);
        if (basic()) {
          out += pad + "Do\n";
          line(out, indent + 1, "g = g + 1");
          block(out, indent + 1, depth - 1, true);
          out += pad + "Loop Until g >= 40 Or " + test + "\n";
        } else {
          out += pad + "do {\n";
          line(out, indent + 1, "g++");
          block(out, indent + 1, depth - 1, true);
          out += pad + "} while " + guarded(test) + ";\n";
        }
        return;
      }
      case 7:
      case 8: {  // if, with break and continue inside loops
        const std::string test = condition(1);
        if (basic()) {
          out += pad + "If " + test + " Then\n";
          block(out, indent + 1, depth - 1, inLoop);
          if (pick(2)) {
            out += pad + "Else\n";
            block(out, indent + 1, depth - 1, inLoop);
          }
          out += pad + "End If\n";
        } else {
          out += pad + "if (" + test + ") {\n";
          block(out, indent + 1, depth - 1, inLoop);
          out += pad + "}";
          if (pick(2)) {
            out += " else {\n";
            block(out, indent + 1, depth - 1, inLoop);
            out += pad + "}";
          }
          out += "\n";
        }
        return;
      }
      case 9:
        call(out, indent);
        return;
      default:
        if (inLoop) {
          line(out, indent, pick(2) ? "break" : "continue");
          return;
        }
        assignment(out, indent);
    }
  }

  static constexpr std::string_view kSteps[] = {"1", "2", "(-1)", "0.5", "(-2)", "3"};
  static constexpr std::string_view kIntSteps[] = {"1", "2", "(-1)", "(-2)", "3"};

  void block(std::string& out, int indent, int depth, bool inLoop = false) {
    const unsigned n = 1 + pick(4);
    for (unsigned j = 0; j < n && (j == 0 || more()); ++j) statement(out, indent, depth, inLoop);
  }

  Syntax syntax_;
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace kv::fuzz
