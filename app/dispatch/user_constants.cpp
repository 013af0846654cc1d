#include "app/dispatch/user_constants.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "library/message_pump.h"
#include "library/str_basics.h"
#include "platform/file_io.h"
#include "platform/streams.h"

namespace kv::app {

namespace {

// The type names a constant may declare, upper-cased.
constexpr std::array<std::string_view, 12> kConstantTypes = {
    "BYTE",   "WORD",   "INTEGER", "LONGINT",  "CARDINAL", "BOOLEAN",
    "REAL",   "SINGLE", "DOUBLE",  "EXTENDED", "CHAR",     "STRING"};

bool isConstantType(std::string_view upperName) {
  for (std::string_view t : kConstantTypes)
    if (t == upperName) return true;
  return false;
}

const lib::TSetOfChars& separators() {
  static const lib::TSetOfChars set = lib::Convert_String_to_CharSet(kUserConstSeparators);
  return set;
}

bool isComment(std::string_view t) {
  return t.empty() || t.front() == '*' || t.front() == '/' || t.front() == ';' || t.front() == '{';
}

// Takes the field before the first separator off the front of rest (with the separators
// after it) and gives it trimmed and upper-cased; '' when no separator follows.
std::string takeField(std::string& rest) {
  const int a = lib::Get_PosCharOfSet_in_String(separators(), rest, false);
  if (a <= 0) return {};
  std::string field = lib::UpCaseCyrLatStr(lib::Trim(std::string_view(rest).substr(0, a - 1)));
  rest = lib::LTrimSep(separators(), std::string_view(rest).substr(a));
  return field;
}

}  // namespace

std::optional<UserConstant> ParseUserConstantLine(std::string_view line) {
  std::string rest = lib::AllTrim(line);
  if (isComment(rest)) return std::nullopt;
  UserConstant c;
  c.name = takeField(rest);
  if (c.name.empty()) return std::nullopt;
  c.typeName = takeField(rest);
  if (c.typeName.empty() || !isConstantType(c.typeName)) return std::nullopt;
  if (!rest.empty() && rest.front() == '\'') rest.erase(0, 1);
  if (rest.empty()) return std::nullopt;
  c.value = std::move(rest);
  return c;
}

int AddUserConstants(engine::TfsScript& script, const LineList* lines) {
  if (!lines) return 0;
  int added = 0;
  // The lines are copied first: a pump may run code that changes the caller's list.
  const std::vector<std::string> copy = lines->lines();
  for (const std::string& line : copy) {
    if (const auto c = ParseUserConstantLine(line)) {
      script.AddConst(c->name, c->typeName, engine::Variant(c->value));
      ++added;
    }
    lib::pumpMessages();
  }
  return added;
}

int LoadUserConstants(engine::TfsScript& script, std::string_view fileName) {
  const std::string name = lib::Trim(fileName);
  if (name.empty()) return 0;
  const std::string path = osPath(name);
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return 0;
  const std::optional<std::string> bytes = readFileBytes(path);
  if (!bytes) throw StreamError(fileMessage(kCannotOpenFile, name));
  if (bytes->empty()) return 0;
  LineList lines;
  lines.setText(*bytes);
  return AddUserConstants(script, &lines);
}

}  // namespace kv::app
