/*
 * Exercises the unit-conversion page. Convert takes the number from the input field or the
 * clipboard and puts it in place of the X_in placeholder of the selected tree node's expression.
 * It evaluates the result through a hook, then writes label, result, settings keys and,
 * optionally, the clipboard. WatchClipboard is the timer-tick variant that converts only new
 * clipboard numbers and catches run-time errors. Page supplies the hooks: a string clipboard and
 * an engine that records each expression before answering. The script template writer and the
 * script error message are checked too.
 */
#include "app/core/conversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "app/core/calculator_engine.h"
#include "app/core/product_info.h"
#include "app/core/settings.h"
#include "library/files/ini_file.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv::app {
namespace {

// Test texts are written in UTF-8, while the code under test works in CP1251, so every expected
// non-ASCII string goes through this conversion.
std::string cp(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

// The page around Convert: a clipboard, and an engine that records what it was given.
struct Page {
  lib::test::TempDir dir;
  // Settings go to this INI file inside the temporary directory, so each Page starts with no keys
  // written.
  std::string ini = dir / "Kvoran.ini";
  ConvertFields fields;
  ConvertOptions options;
  std::string clipboard;
  std::vector<std::string> evaluated;
  // The default answer carries blanks on both sides, so the tests can see that Convert trims the
  // result.
  std::function<Evaluation(std::string_view)> engine = [](std::string_view) {
    return Evaluation{" 4.92125984251969 ", true};
  };
  // The hooks, in order, are: read clipboard, write clipboard, pump, evaluate. Pump stays null
  // here and is set only by tests that want the fields as they stand during the conversion.
  ConvertHooks hooks{
      [this] { return clipboard; },
      [this](std::string_view text) { clipboard = text; },
      nullptr,
      [this](std::string_view e) {
        evaluated.emplace_back(e);
        return engine(e);
      },
  };
  std::string key(const char* name) {
    return lib::GetFromINI_StringParamDef(ini, ini::kUm, name, "<none>", false);
  }
};

// A converting node: the name goes before the bar, and the expression with X_in goes after it. The
// 7 is the tree index that Convert saves as kUmTreeSelectedIndex.
const SelectedNode kFeet{cp("Метры в футы|X_in/0.3048"), 7};

TEST(Convert, MetresToFeetRoundedToThreeDigits) {
  Page p;
  // Input " 1,5 " is trimmed to "1,5" for the field and the settings, while the expression gets
  // 1.5 with a point, giving "1.5/0.3048".
  p.fields.input = " 1,5 ";
  p.fields.precision = " 3 ";
  p.options.round = true;
  ConvertFields shown;
  p.hooks.pump = [&](const ConvertFields& f) { shown = f; };
  ASSERT_TRUE(Convert(p.fields, p.options, kFeet, p.ini, p.hooks));
  EXPECT_EQ(p.evaluated, std::vector<std::string>{"1.5/0.3048"});
  // The name is shown before the evaluation, the result after it.
  EXPECT_EQ(shown.label, cp("Метры в футы"));
  EXPECT_EQ(shown.result, "");
  EXPECT_EQ(p.fields.label, cp("Метры в футы"));
  EXPECT_EQ(p.fields.input, "1,5");
  EXPECT_EQ(p.fields.precision, "3");
  // The engine's 4.92125984251969, rounded to precision 3, gives 4.921; the field and the kUmRes
  // key both get this rounded text.
  EXPECT_EQ(p.fields.result, "4.921");
  EXPECT_EQ(p.key(ini::kUmTreeSelectedIndex), "7");
  EXPECT_EQ(p.key(ini::kUmFuncName), cp("Метры в футы"));
  EXPECT_EQ(p.key(ini::kUmX), "1,5");
  EXPECT_EQ(p.key(ini::kUmRes), "4.921");
  EXPECT_EQ(p.clipboard, "");  // "Clipboard" is off
}

TEST(Convert, PlaceholderInAnyCaseAndEveryOccurrence) {
  Page p;
  p.fields.input = "2";
  ASSERT_TRUE(Convert(p.fields, p.options, SelectedNode{"a|x_in*X_IN+x_In", 0}, p.ini, p.hooks));
  EXPECT_EQ(p.evaluated, std::vector<std::string>{"2*2+2"});
  EXPECT_EQ(p.fields.result, "4.92125984251969");  // unrounded, trimmed
}

TEST(Convert, NothingHappensWithoutANumberOrAConvertingNode) {
  struct Case {
    const char* input;
    std::optional<SelectedNode> node;
  };
  // In each case Convert returns false and evaluates nothing: the input is not a number ("abc",
  // empty, "1;2"), no node is selected, the heading has no bar, the expression has no X_in, or the
  // expression is empty.
  const Case cases[] = {
      {"abc", kFeet},
      {"", kFeet},
      {"1;2", kFeet},
      {"1.5", std::nullopt},
      {"1.5", SelectedNode{cp("Длина"), 0}},
      {"1.5", SelectedNode{"Heading|2*3", 0}},
      {"1.5", SelectedNode{"Heading|", 0}},
  };
  for (const Case& c : cases) {
    Page p;
    p.fields.input = c.input;
    p.fields.label = "old";
    EXPECT_FALSE(Convert(p.fields, p.options, c.node, p.ini, p.hooks)) << c.input;
    EXPECT_TRUE(p.evaluated.empty());
    EXPECT_EQ(p.fields.result, "");
    // The old label is cleared even when Convert returns false.
    EXPECT_EQ(p.fields.label, "");
    EXPECT_EQ(p.key(ini::kUmRes), "<none>");
  }
}

TEST(Convert, ACompileErrorIsShownUnrounded) {
  Page p;
  p.fields.input = "1";
  p.options.round = true;
  // A false flag marks the text as a message, so it is shown as given even with rounding on.
  p.engine = [](std::string_view) { return Evaluation{"Unknown identifier: foo", false}; };
  ASSERT_TRUE(Convert(p.fields, p.options, SelectedNode{"a|foo(X_in)", 0}, p.ini, p.hooks));
  EXPECT_EQ(p.fields.result, "Unknown identifier: foo");
}

TEST(Convert, PrecisionThatIsNoNumberBecomesFiveAndValuesAreClamped) {
  Page p;
  p.fields.input = "1";
  p.fields.precision = "x";
  p.options.round = true;
  ASSERT_TRUE(Convert(p.fields, p.options, kFeet, p.ini, p.hooks));
  // A precision that is not a number is replaced in the field by the default 5, so
  // 4.92125984251969 rounds to 4.92126.
  EXPECT_EQ(p.fields.precision, "5");
  EXPECT_EQ(p.fields.result, "4.92126");
  // PrecisionValue clamps to 0..18 and keeps the integer part of a trimmed comma decimal, so " 2,7
  // " gives 2.
  EXPECT_EQ(PrecisionValue("-3"), 0);
  EXPECT_EQ(PrecisionValue("99"), 18);
  EXPECT_EQ(PrecisionValue(" 2,7 "), 2);
}

TEST(Convert, ClipboardInAndOut) {
  Page p;
  p.options.clipboard = true;
  p.fields.input = "9";
  p.clipboard = " 12,5 ";
  // With the clipboard option on, the clipboard's number replaces the input: trimmed, with the
  // comma kept in the field and a point in the expression. The unrounded result is then written
  // back to the clipboard.
  ASSERT_TRUE(Convert(p.fields, p.options, kFeet, p.ini, p.hooks));
  EXPECT_EQ(p.evaluated, std::vector<std::string>{"12.5/0.3048"});
  EXPECT_EQ(p.fields.input, "12,5");
  EXPECT_EQ(p.clipboard, "4.92125984251969");
}

TEST(Convert, ARunTimeErrorRaisesAfterTheResultWasCleared) {
  Page p;
  p.fields.input = "1";
  p.engine = [](std::string_view) -> Evaluation { throw std::runtime_error("Division by zero"); };
  // The engine's exception escapes Convert. The result field and kUmRes are already empty at that
  // point, so the result is cleared before evaluating and saved only after it.
  EXPECT_THROW(Convert(p.fields, p.options, kFeet, p.ini, p.hooks), std::runtime_error);
  EXPECT_EQ(p.fields.result, "");
  EXPECT_EQ(p.key(ini::kUmRes), "<none>");
}

TEST(WatchClipboard, ConvertsNewNumbersOnly) {
  struct Case {
    const char* name;
    std::string clipboard;
    std::string result;  // the result field before the tick
    Evaluation value;    // what the engine answers
    bool evaluates;
    const char* clipboardAfter;
    const char* resultAfter;
  };
  // A tick converts only when the clipboard holds a number that differs from the result field, so
  // the watch never re-converts its own output. A non-numeric result puts the "*Error*" marker on
  // the clipboard and the message in the field.
  const Case cases[] = {
      {"a comma number",
       "12,5",
       "0",
       {"41.0104986876640", true},
       true,
       "41.0104986876640",
       "41.0104986876640"},
      {"the last result",
       "4.92125984251969",
       "4.92125984251969",
       {"1", true},
       false,
       "4.92125984251969",
       "4.92125984251969"},
      {"no number", "abc", "0", {"1", true}, false, "abc", "0"},
      {"empty", "  ", "0", {"1", true}, false, "  ", "0"},
      {"the error marker", "*Error*", "x", {"1", true}, false, "*Error*", "x"},
      {"a result that is no number",
       "3",
       "0",
       {"Unknown identifier: q", false},
       true,
       "*Error*",
       "Unknown identifier: q"},
  };
  for (const Case& c : cases) {
    Page p;
    p.options.clipboard = true;
    p.clipboard = c.clipboard;
    p.fields.result = c.result;
    p.engine = [&](std::string_view) { return c.value; };
    WatchClipboard(p.fields, p.options, kFeet, p.ini, p.hooks);
    EXPECT_EQ(p.evaluated.size(), c.evaluates ? 1u : 0u) << c.name;
    EXPECT_EQ(p.clipboard, c.clipboardAfter) << c.name;
    EXPECT_EQ(p.fields.result, c.resultAfter) << c.name;
  }
}

TEST(WatchClipboard, ARunTimeErrorGoesToTheFieldAndTheWatchGoesOn) {
  Page p;
  p.options.clipboard = true;
  p.clipboard = "1";
  p.engine = [](std::string_view) -> Evaluation { throw std::runtime_error("Division by zero"); };
  // Unlike Convert, the watch catches a run-time error: the message goes to the result field and
  // the marker to the clipboard.
  EXPECT_NO_THROW(WatchClipboard(p.fields, p.options, kFeet, p.ini, p.hooks));
  EXPECT_EQ(p.fields.result, "Division by zero");
  EXPECT_EQ(p.clipboard, "*Error*");
  // The next tick finds "*Error*" and does nothing; a new number is converted again.
  p.engine = [](std::string_view) { return Evaluation{"2", true}; };
  WatchClipboard(p.fields, p.options, kFeet, p.ini, p.hooks);
  // Still one: the throwing call was counted, and the tick that found "*Error*" called the engine
  // no more.
  EXPECT_EQ(p.evaluated.size(), 1u);
  p.clipboard = "5";
  WatchClipboard(p.fields, p.options, kFeet, p.ini, p.hooks);
  EXPECT_EQ(p.clipboard, "2");
  // Without "Clipboard" the watch reads nothing.
  p.options.clipboard = false;
  p.clipboard = "6";
  WatchClipboard(p.fields, p.options, kFeet, p.ini, p.hooks);
  // Two is the count from the tick that converted 5; the tick with the option off added no call.
  EXPECT_EQ(p.evaluated.size(), 2u);
}

TEST(ConversionScriptTemplate, ThirtySevenLinesDatedAndCompiling) {
  const kv::LineList lines = ConversionScriptTemplate("16.12.2026 01:02:03");
  ASSERT_EQ(lines.count(), 37);
  EXPECT_EQ(lines[0], "#language PascalScript");
  EXPECT_EQ(lines[5], "Date     : 16.12.2026 01:02:03");
  EXPECT_EQ(lines[12], cp("   function ИмяФункции(X_in : extended; NrMode : integer) : extended;"));
  EXPECT_EQ(lines[17], cp("Более подробно об этом см. в файле Kvoran.doc или на сайте ") +
                           std::string(kProductWebAddress));
  EXPECT_EQ(lines[36], "END.");

  lib::test::TempDir dir;
  const std::string name = dir / "Kvoran_UM_Script.pas";
  // The writer returns false when the file was written and true when it could not be, as with a
  // missing directory; the written bytes must equal the template's text.
  ASSERT_FALSE(WriteConversionScriptTemplate(name, "16.12.2026 01:02:03"));
  EXPECT_EQ(readFileBytes(osPath(name)), lines.text());
  EXPECT_TRUE(WriteConversionScriptTemplate(dir / "missing/dir/x.pas", "d"));

  // A freshly reset engine with its routines registered must compile the template as it stands.
  CalculatorEngine engine(dir.dir());
  engine.ResetAndRegister();
  engine.script().Lines = lines;
  EXPECT_TRUE(engine.script().Compile()) << engine.script().ErrorMsg;
}

TEST(ScriptErrorMessage, NamesTheFile) {
  EXPECT_EQ(ScriptErrorMessage("Unknown identifier"),
            cp("Ошибки в скрипте: Unknown identifier  (файл: Kvoran_UM_Script.pas)"));
}

}  // namespace
}  // namespace kv::app
