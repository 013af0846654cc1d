// The two executors against each other: a script that compiles is run by the tree alone and
// under each lowering choice, twice in a row, and every run must end alike: the same output
// of ShowMessage, the same error text, the same place of the last statement reported, the
// same values left in the script's variables. A difference is a finding. The first byte
// chooses: 0 to 3 (modulo 8), the rest is a script in that language; 4 to 7, the rest is the
// choices of a program that nearly always compiles, in the language the byte's next two bits
// name (divided by 8, modulo 4): PascalScript's by PascalProgramMaker, the others' by
// SyntaxProgramMaker.
//
// With a line handler, a run is bounded by statements, so that both executors stop at the
// same one: the handler asks for a stop after kStatementBudget statements. Every run is also
// bounded by the clock (the only bound of the runs without a handler, which take the records'
// fast paths), and a run the clock stopped is not compared.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/runtime/lowered_body.h"
#include "engine/runtime/run_poll.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/format_settings.h"
#include "engine/runtime/values/variant.h"
#include "engine/stdlib/functions.h"
#include "fuzz_support.h"
#include "pascal_program_maker.h"
#include "syntax_program_maker.h"

using namespace kv::engine;

namespace {

constexpr int kStatementBudget = 3000;
constexpr auto kTimeBudget = std::chrono::milliseconds(30);
// Texts are compared by their first bytes and their length: a script may grow one to the
// engine's cap of 256 MB.
constexpr std::size_t kShownBytes = 4096;

// Names of routines whose results differ from run to run (the clock, the random generator)
// or that make objects, whose values are addresses: a script that uses one is not compared.
// ShowMessage's texts are the script's output and are compared.
constexpr std::string_view kUnrepeatable[] = {"random", "randomize",       "now", "time",
                                              "create", "createoleobject", "new"};

bool repeatable(std::string_view text) {
  std::string word;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (std::isalnum(c) || c == '_') {
      word += static_cast<char>(std::tolower(c));
      continue;
    }
    if (std::find(std::begin(kUnrepeatable), std::end(kUnrepeatable), word) !=
        std::end(kUnrepeatable))
      return false;
    word.clear();
  }
  return true;
}

struct RunEnd {
  std::string shown;  // the texts of ShowMessage, a line each
  std::string exception;
  std::string place;
  std::vector<std::string> values;
  bool stopped = false;  // by the clock: such a run is never compared
  bool operator==(const RunEnd&) const = default;
};

std::string valueText(const Variant& value) {
  try {
    std::string text = varToStr(value);
    if (text.size() > kShownBytes)
      text = text.substr(0, kShownBytes) + "... (" + std::to_string(text.size()) + ")";
    return std::to_string(value.type()) + ":" + text;
  } catch (const ScriptError& e) {
    return std::string("raises ") + e.what();
  }
}

std::vector<std::string> variables(TfsScript& script) {
  std::vector<std::string> values;
  for (int i = 0; i < script.Count(); ++i) {
    TfsCustomVariable* item = script.Items(i);
    if (!item->HasKind(TfsCustomVariable::kVariableKind)) continue;
    values.push_back(item->Name.str() + "=" + valueText(item->GetValue()));
  }
  return values;
}

// Two runs of one compiled script; nothing when it does not compile.
std::vector<RunEnd> runTwice(int language, std::string_view source, Lowering lowering,
                             bool reporting) {
  SetLowering(lowering);
  TfsScript script;
  script.Parent = GlobalScript();
  script.SyntaxType = std::string(kv::fuzz::kLanguages[language]);
  script.Lines.setText(source);
  try {
    if (!script.Compile()) return {};
  } catch (const ScriptError&) {  // a "#language" line naming no language
    return {};
  }
  std::vector<RunEnd> ends;
  for (int run = 0; run < 2; ++run) {
    RunEnd end;
    SetShowMessageHook([&end](std::string_view text) {
      end.shown.append(text.substr(0, kShownBytes - std::min(end.shown.size(), kShownBytes)));
      end.shown.append("\n");
    });
    int statements = 0;
    const auto started = std::chrono::steady_clock::now();
    // The clock bounds every run: a loop of empty statements reports no line. A run it
    // stopped is not compared even when it ends with another error: a finally block may
    // raise one in place of the stop.
    script.OnPoll = [&] {
      if (std::chrono::steady_clock::now() - started > (reporting ? 10 : 1) * kTimeBudget) {
        end.stopped = true;
        script.RequestStop();
      }
    };
    if (reporting)
      // The stop is asked of the script itself, as a host does: the sender may be a
      // routine's scope, and a request left there waits for that routine's next run.
      script.OnRunLine = [&](TfsScript&, std::string_view, std::string_view pos) {
        end.place = pos;
        if (++statements == kStatementBudget) script.RequestStop();
      };
    try {
      script.Execute();
    } catch (const TfsStopError&) {
      end.exception = "<stopped>";
    } catch (const ScriptError& e) {
      end.exception = e.what();
    }
    SetShowMessageHook(nullptr);
    script.ClearStopRequest();
    end.values = variables(script);
    ends.push_back(std::move(end));
    // A run stopped by the clock is compared with nothing: the second is not worth its time.
    if (ends.back().stopped) break;
  }
  return ends;
}

void report(std::string_view what, Lowering lowering, const std::vector<RunEnd>& tree,
            const std::vector<RunEnd>& lowered) {
  constexpr const char* kNames[] = {"SecondRun", "Never", "FirstRun"};
  std::fprintf(stderr, "%.*s differ when lowered at %s\n", static_cast<int>(what.size()),
               what.data(), kNames[static_cast<int>(lowering)]);
  for (std::size_t run = 0; run < tree.size(); ++run) {
    for (const auto* side : {&tree, &lowered}) {
      const RunEnd& end = (*side)[run];
      std::fprintf(stderr, "  run %zu %s: '%s' at %s\n%s", run, side == &tree ? "tree" : "lowered",
                   end.exception.c_str(), end.place.c_str(), end.shown.c_str());
      for (const std::string& v : end.values) std::fprintf(stderr, "    %s\n", v.c_str());
    }
  }
}

bool anyStopped(const std::vector<RunEnd>& ends) {
  return std::any_of(ends.begin(), ends.end(), [](const RunEnd& e) { return e.stopped; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kv::fuzz::StartEngineOnce();
  static const bool fixedFormats = (setFormatSettings(FormatSettings::fixed()), true);
  (void)fixedFormats;
  const bool made = data[0] % 8 >= 4;
  const int language = made ? data[0] / 8 % 4 : data[0] % 4;
  std::string madeSource;
  if (made && language == 0) madeSource = kv::fuzz::PascalProgramMaker(data + 1, size - 1).make();
  if (made && language != 0) {
    // kLanguages: PascalScript, C++Script, JScript, BasicScript.
    using Syntax = kv::fuzz::SyntaxProgramMaker::Syntax;
    constexpr Syntax kSyntaxes[] = {Syntax::Cpp, Syntax::Cpp, Syntax::JScript, Syntax::Basic};
    madeSource = kv::fuzz::SyntaxProgramMaker(kSyntaxes[language], data + 1, size - 1).make();
  }
  const std::string_view source = made ? madeSource : kv::fuzz::AsText(data + 1, size - 1);
  if (!repeatable(source)) return 0;

  for (const bool reporting : {true, false}) {
    const std::vector<RunEnd> tree = runTwice(language, source, Lowering::Never, reporting);
    // A run too slow for the clock (a text doubled to the cap, a loop that never ends) is
    // not compared, and the other mode would be as slow.
    if (tree.empty() || anyStopped(tree)) return 0;
    for (const Lowering lowering : {Lowering::SecondRun, Lowering::FirstRun}) {
      const std::vector<RunEnd> lowered = runTwice(language, source, lowering, reporting);
      if (anyStopped(lowered)) return 0;
      if (lowered != tree) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(source.size()), source.data());
        report(reporting ? "with a line handler, the runs" : "the runs", lowering, tree, lowered);
        std::abort();
      }
    }
  }
  return 0;
}
