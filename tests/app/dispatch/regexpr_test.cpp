// Regular expressions over CP1251 text: characters rather than bytes, the default modifiers,
// empty matches, literal replacement, the limits that stop a runaway expression, and the
// errors.
#include "app/dispatch/regexpr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/values/errors.h"

namespace kv::app {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string errorOf(std::string_view expression, std::string_view subject) {
  try {
    RegExprExec(expression, subject);
  } catch (const engine::ScriptError& e) {
    return e.what();
  }
  return "(no error)";
}

// Cyrillic texts as CP1251 bytes: "Привет", "привет", "мир".
constexpr std::string_view kPrivetUpper = "\xCF\xD0\xC8\xC2\xC5\xD2";
constexpr std::string_view kPrivet = "\xEF\xF0\xE8\xE2\xE5\xF2";
constexpr std::string_view kMir = "\xEC\xE8\xF0";

TEST(RegExpr, MatchesCharactersNotBytes) {
  const std::string sentence = std::string(kPrivet) + ", " + std::string(kMir) + "!";
  struct Case {
    const char* name;
    std::string expression;
    std::string subject;
    bool match;
  } const cases[] = {
      {"\\w takes Cyrillic letters", "^\\w+,", sentence, true},
      {"\\b between Cyrillic words", "\\b" + std::string(kMir) + "\\b", sentence, true},
      {"no \\b inside a word", "\\b\xE8\xF0", std::string(kMir), false},
      {"(?i) folds Cyrillic case", "(?i)^" + std::string(kPrivetUpper) + "$", std::string(kPrivet),
       true},
      {"without it case counts", "^" + std::string(kPrivetUpper) + "$", std::string(kPrivet),
       false},
      {"a range of Cyrillic letters", "^[\xE0-\xFF]+$", std::string(kMir), true},
      {"one character, not two bytes", "^.{3}$", std::string(kMir), true},
      {"\\xhh names a code point", "\\x{43f}", std::string(kPrivet), true},
      {"'.' matches a line end", "a.b", "a\nb", true},
      {"^ only at the start", "^b", "a\nb", false},
      {"every byte value passes", "\x98", "x\x98y", true},
      {"NUL inside the subject", "b", std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) EXPECT_EQ(RegExprExec(c.expression, c.subject), c.match) << c.name;
}

TEST(RegExpr, ReplacesLiterallyAndKeepsTheBytes) {
  struct Case {
    const char* name;
    std::string expression, subject, replacement, want;
  } const cases[] = {
      {"taken literally", "a+", "caaat", "$1", "c$1t"},
      {"every match", "[0-9]", "a1b22", "#", "a#b##"},
      {"Cyrillic words", "\\w+", std::string(kPrivet) + " " + std::string(kMir),
       "\xF1\xEB\xEE\xE2\xEE", "\xF1\xEB\xEE\xE2\xEE \xF1\xEB\xEE\xE2\xEE"},
      {"back to CP1251 whole", "o", "\x98o\xFF", "\xE0", "\x98\xE0\xFF"},
      // An expression that matches the empty text matches between every two characters.
      {"empty matches", "x*", "abc", "-", "-a-b-c-"},
      {"no match", "z", "abc", "#", "abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegExprReplace(c.expression, c.subject, c.replacement), c.want) << c.name;
}

TEST(RegExpr, ErrorsAndLimits) {
  // A syntax error names its reason and the character where it was found.
  EXPECT_EQ(errorOf("(a", "a"), "RegExpr: missing closing parenthesis at 2");
  EXPECT_EQ(errorOf("\xEF\xF0(", "a"), "RegExpr: missing closing parenthesis at 3");
  EXPECT_THAT(errorOf("a{2,1}", "a"), StartsWith("RegExpr: "));
  // The empty expression is refused, as TRegExpr refuses it.
  EXPECT_EQ(errorOf("", "abc"), "RegExpr: no expression");
  // Nested repeats over a subject that fails at its end backtrack without end: the match
  // limit stops them.
  const std::string runaway = std::string(40, 'a') + "!";
  EXPECT_THAT(errorOf("^(a+)+$", runaway), HasSubstr("limit"));
  EXPECT_THAT(errorOf("(\\w+\\s?)+$", std::string(30, 'w') + " x!"), HasSubstr("limit"));
  // Deep recursion stops at the depth or heap limit.
  EXPECT_THAT(errorOf("^(?:(a)|b)*$", std::string(200000, 'a') + "c"), HasSubstr("limit"));
  // After a failure the cached expression still works.
  EXPECT_TRUE(RegExprExec("^(a+)+$", "aaa"));
}

TEST(RegExpr, ManyExpressionsThroughTheCache) {
  // More expressions than the cache holds, each compiled again when it comes back.
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 100; ++i)
      EXPECT_TRUE(RegExprExec("^x" + std::to_string(i) + "$", "x" + std::to_string(i)));
}

}  // namespace
}  // namespace kv::app
