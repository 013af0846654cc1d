// A script run by the tree alone and by the lowered form: each run without a line handler and
// with one, under every lowering choice. The lowered runs must give what the tree gives: the
// value of r, the error's text and the last reported statement's place.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "script_harness.h"

namespace kv::engine::testing {

// Statements and the value they leave in r, or the error they raise.
struct BlockCase {
  std::string_view name;
  std::string_view vars;       // declarations beside r: Variant
  std::string_view body;       // statements that leave their value in r
  std::string_view value;      // r as VarToStr gives it ('' when the case raises)
  std::string_view exception;  // the error's text ('' when it gives a value)
};

struct Outcome {
  std::string value;
  std::string exception;
  std::string place;  // where the last reported statement stands
  bool operator==(const Outcome&) const = default;
};

inline void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "'" << o.value << "' '" << o.exception << "' at " << o.place;
}

// The script run twice: without a line handler (the records' own paths), and with one, which
// sees every statement's place (the paths that report lines): both give the same.
inline Outcome runBothWays(const std::string& text, std::string_view language = "PascalScript") {
  Outcome o;
  for (bool reporting : {false, true}) {
    std::unique_ptr<TfsScript> script = prepareScript(text, language);
    std::string place;
    if (reporting)
      script->OnRunLine = [&place](TfsScript&, std::string_view, std::string_view pos) {
        place = pos;
      };
    ScriptOutcome out = runPrepared(std::move(script));
    EXPECT_TRUE(out.compiled) << out.error << "\n" << text;
    if (!out.compiled) return o;
    if (reporting) {
      o.place = place;
      EXPECT_EQ(out.exception, o.exception) << text;
      EXPECT_EQ(out.var("r"), o.value) << text;
    } else {
      o.exception = out.exception;
      o.value = out.var("r");
    }
  }
  return o;
}

// The same under every lowering choice: the lowered runs give what the tree alone gives, the
// last reported place included.
inline Outcome runUnderEveryLowering(const std::string& text,
                                     std::string_view language = "PascalScript") {
  Outcome tree;
  {
    const LoweringScope never(Lowering::Never);
    tree = runBothWays(text, language);
  }
  for (const Lowering lowering : {Lowering::SecondRun, Lowering::FirstRun}) {
    const LoweringScope scope(lowering);
    EXPECT_EQ(runBothWays(text, language), tree) << "under " << loweringName(lowering) << "\n"
                                                 << text;
  }
  return tree;
}

// Statements that leave their value in r, in the main block and in a routine run twice (the
// first run may raise).
inline std::string inMainBlock(std::string_view routines, std::string_view vars,
                               std::string_view body) {
  return std::string(routines) + "var r: Variant; " + std::string(vars) + "\nbegin\n" +
         std::string(body) + "\nend.";
}

inline std::string inRoutine(std::string_view routines, std::string_view vars,
                             std::string_view body) {
  return std::string(routines) + "function F: Variant;\nvar r: Variant; " + std::string(vars) +
         "\nbegin\n" + std::string(body) +
         "\nResult := r;\nend;\nvar r: Variant;\nbegin\n  try r := F; except end;\n  r := F;\nend.";
}

// Each case in the main block and in a routine, after the given routines: what the tree gives
// under every lowering choice, and the case's value or error.
inline void checkCases(std::span<const BlockCase> cases, std::string_view routines = "") {
  for (const BlockCase& c : cases) {
    for (const std::string& text :
         {inMainBlock(routines, c.vars, c.body), inRoutine(routines, c.vars, c.body)}) {
      const Outcome o = runUnderEveryLowering(text);
      EXPECT_EQ(o.exception, c.exception) << c.name << "\n" << text;
      if (c.exception.empty()) {
        EXPECT_EQ(o.value, c.value) << c.name << "\n" << text;
      }
    }
  }
}

// A whole program of any syntax that leaves its value in r, or the error it raises.
struct ProgramCase {
  std::string_view name;
  std::string_view language;
  std::string_view text;
  std::string_view value;      // r as VarToStr gives it ('' when the script raises)
  std::string_view exception;  // the error's text ('' when it gives a value)
};

// Each program: what the tree gives under every lowering choice, and the case's value or error.
inline void checkPrograms(std::span<const ProgramCase> cases) {
  for (const ProgramCase& c : cases) {
    const Outcome o = runUnderEveryLowering(std::string(c.text), c.language);
    EXPECT_EQ(o.exception, c.exception) << c.language << ": " << c.name << "\n" << c.text;
    if (c.exception.empty()) {
      EXPECT_EQ(o.value, c.value) << c.language << ": " << c.name << "\n" << c.text;
    }
  }
}

}  // namespace kv::engine::testing
