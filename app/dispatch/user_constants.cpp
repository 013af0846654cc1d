#include "app/dispatch/user_constants.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "engine/runtime/types.h"
#include "library/base/message_pump.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "platform/streams.h"
#include "platform/text_file.h"

namespace kv::app {

namespace {

// The type names a constant may declare, upper-cased.
constexpr std::array<std::string_view, 12> kConstantTypes = {
    "BYTE", "WORD",   "INTEGER", "LONGINT",  "CARDINAL", "BOOLEAN",
    "REAL", "SINGLE", "DOUBLE",  "EXTENDED", "CHAR",     "STRING"};
constexpr std::size_t kLongestType = 8;

// A line is read at every registration, once per line of the file: the fields are taken as
// views of the line, and only the name is copied (upper-cased).
constexpr std::array<bool, 256> kSeparator = [] {
  std::array<bool, 256> table{};
  for (char c : kUserConstSeparators) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool isSeparator(char c) {
  return kSeparator[static_cast<unsigned char>(c)];
}
bool isControlOrBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

template <class Pred>
std::string_view trimmed(std::string_view s, Pred drop) {
  while (!s.empty() && drop(s.front())) s.remove_prefix(1);
  while (!s.empty() && drop(s.back())) s.remove_suffix(1);
  return s;
}

bool isComment(std::string_view t) {
  return t.empty() || t.front() == '*' || t.front() == '/' || t.front() == ';' || t.front() == '{';
}

// Takes the field before the first separator off the front of rest, with the separators after
// it, and gives it trimmed of blanks and control characters; '' when no separator follows.
std::string_view takeField(std::string_view& rest) {
  std::size_t a = 0;
  while (a < rest.size() && !isSeparator(rest[a])) ++a;
  if (a == rest.size()) return {};
  const std::string_view field = trimmed(rest.substr(0, a), isControlOrBlank);
  rest.remove_prefix(a + 1);
  while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
  return field;
}

// The index in kConstantTypes of the type that the field upper-cases to; -1 when none. The
// names are ASCII and upper-casing never turns another byte into an ASCII letter, so ASCII
// folding decides.
int constantType(std::string_view field) {
  if (field.empty() || field.size() > kLongestType) return -1;
  for (std::size_t k = 0; k < kConstantTypes.size(); ++k)
    if (cp1251::sameTextAscii(field, kConstantTypes[k])) return static_cast<int>(k);
  return -1;
}

// A line's fields: the name as written (trimmed), the type's index, the value.
struct LineFields {
  std::string_view name;
  int type = -1;
  std::string_view value;
};

std::optional<LineFields> splitLine(std::string_view line) {
  std::string_view rest = trimmed(line, [](char c) { return c == ' '; });
  if (isComment(rest)) return std::nullopt;
  LineFields f;
  f.name = takeField(rest);
  if (f.name.empty()) return std::nullopt;
  f.type = constantType(takeField(rest));
  if (f.type < 0) return std::nullopt;
  if (!rest.empty() && rest.front() == '\'') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  f.value = rest;
  return f;
}

void upperCased(std::string_view text, std::string& out) {
  out.assign(text);
  lib::UpCaseCyrLatVar(out);
}

// Hands the constants of lines to a script, one at a time, with what is kept from line to
// line: the buffer of the upper-cased name and the type codes asked so far.
class ConstantAdder {
 public:
  explicit ConstantAdder(engine::TfsScript& script) : script_(script) {}

  // The constant of one line, then one pump.
  void line(std::string_view text) {
    if (const auto f = splitLine(text)) {
      upperCased(f->name, name_);
      const std::string_view typeName = kConstantTypes[static_cast<std::size_t>(f->type)];
      std::optional<engine::TfsTypeCode>& code = codes_[static_cast<std::size_t>(f->type)];
      if (!code) code = engine::TypeCodeOfName(typeName);
      script_.AddConst(name_, typeName, *code, engine::Variant(f->value));
      ++added_;
    }
    lib::pumpMessages();
  }
  int added() const { return added_; }

 private:
  engine::TfsScript& script_;
  std::string name_;
  std::array<std::optional<engine::TfsTypeCode>, kConstantTypes.size()> codes_{};
  int added_ = 0;
};

// Calls each with every line of text as a line list reads them: CR, LF or CR LF ends a line,
// and the last line needs no end. The next CR and the next LF are each looked for only once
// the line start has passed the last one found.
template <class Each>
void forEachLine(std::string_view text, Each each) {
  const auto next = [text](char c, std::size_t from) {
    const std::size_t at = text.find(c, from);
    return at == std::string_view::npos ? text.size() : at;
  };
  std::size_t cr = next('\r', 0);
  std::size_t lf = next('\n', 0);
  std::size_t start = 0;
  while (start < text.size()) {
    if (cr < start) cr = next('\r', start);
    if (lf < start) lf = next('\n', start);
    const std::size_t end = std::min(cr, lf);
    each(text.substr(start, end - start));
    start = end + (end == cr && end + 1 == lf ? 2 : 1);
  }
}

}  // namespace

std::optional<UserConstant> ParseUserConstantLine(std::string_view line) {
  const auto f = splitLine(line);
  if (!f) return std::nullopt;
  UserConstant c;
  upperCased(f->name, c.name);
  c.typeName = kConstantTypes[static_cast<std::size_t>(f->type)];
  c.value = f->value;
  return c;
}

int AddUserConstants(engine::TfsScript& script, const LineList* lines) {
  if (!lines) return 0;
  ConstantAdder adder(script);
  // The lines are copied first: a pump may run code that changes the caller's list.
  const std::vector<std::string> copy = lines->lines();
  for (const std::string& line : copy) adder.line(line);
  return adder.added();
}

int LoadUserConstants(engine::TfsScript& script, std::string_view fileName) {
  const std::string name = lib::Trim(fileName);
  if (name.empty()) return 0;
  const std::string path = osPath(name);
  if (path.empty()) return 0;
  // A regular file of a sane size: a link to a device would never end reading.
  const FileBytes read = readRegularFile(path);
  if (read.fault == ReadFault::Missing) return 0;
  if (!read) throw StreamError(fileMessage(kCannotOpenFile, name));
  // Users write the file in an editor: UTF-8 (with the mark, or valid and beyond ASCII)
  // reads as the scripts do, anything else is code page 1251. Nothing else sees this text
  // while the lines pump.
  const std::string text = decodeTextFile(read.bytes).text;
  ConstantAdder adder(script);
  forEachLine(text, [&adder](std::string_view line) { adder.line(line); });
  return adder.added();
}

}  // namespace kv::app
