// The user constants text: any bytes split into lines and added to a script. Bad lines are
// skipped; nothing may come out, and every constant added must carry a name and a value. Each
// line is also read by the rule spelt out with the library's string routines, and both
// readings must agree byte for byte.
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/dispatch/user_constants.h"
#include "engine/engine_init.h"
#include "fuzz_support.h"
#include "library/strings/str_basics.h"

namespace {

std::string takeField(const kv::lib::TSetOfChars& seps, std::string& rest) {
  const int a = kv::lib::Get_PosCharOfSet_in_String(seps, rest, false);
  if (a <= 0) return {};
  std::string field =
      kv::lib::UpCaseCyrLatStr(kv::lib::Trim(std::string_view(rest).substr(0, a - 1)));
  rest = kv::lib::LTrimSep(seps, std::string_view(rest).substr(a));
  return field;
}

std::optional<kv::app::UserConstant> referenceReading(std::string_view line) {
  static const kv::lib::TSetOfChars seps =
      kv::lib::Convert_String_to_CharSet(kv::app::kUserConstSeparators);
  std::string rest = kv::lib::AllTrim(line);
  if (rest.empty() || std::string_view("*/;{").find(rest.front()) != std::string_view::npos)
    return std::nullopt;
  kv::app::UserConstant c;
  c.name = takeField(seps, rest);
  c.typeName = takeField(seps, rest);
  static constexpr std::string_view kTypes[] = {"BYTE",     "WORD",     "INTEGER", "LONGINT",
                                                "CARDINAL", "BOOLEAN",  "REAL",    "SINGLE",
                                                "DOUBLE",   "EXTENDED", "CHAR",    "STRING"};
  bool listed = false;
  for (std::string_view t : kTypes) listed = listed || t == c.typeName;
  if (!rest.empty() && rest.front() == '\'') rest.erase(0, 1);
  if (c.name.empty() || !listed || rest.empty()) return std::nullopt;
  c.value = rest;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kv::engine::EngineScope engine;
  kv::LineList lines;
  lines.setText(kv::fuzz::AsText(data, size));
  for (const std::string& line : lines.lines()) {
    const auto c = kv::app::ParseUserConstantLine(line);
    if (c && (c->name.empty() || c->typeName.empty() || c->value.empty())) std::abort();
    const auto want = referenceReading(line);
    if (c.has_value() != want.has_value()) std::abort();
    if (c && (c->name != want->name || c->typeName != want->typeName || c->value != want->value))
      std::abort();
  }
  kv::engine::TfsScript script;
  const int added = kv::app::AddUserConstants(script, &lines);
  if (added < 0 || added > lines.count()) std::abort();
  return 0;
}
