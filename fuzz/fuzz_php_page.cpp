// The PHP page on any option values, labels, field names and SQL lines: every value the page
// holds inside a PHP double-quoted string reads back as itself from that one string (no
// quote ends it early, no '$' interpolates), the heading and the labels read back as their
// markup-free text, and the title holds no '<'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "library/db/db_results.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The text of the PHP double-quoted string that starts at from (just after its quote), as PHP
// reads it, and where its closing quote stands; npos when it never closes or a '$' would
// interpolate.
std::string_view::size_type readPhpString(std::string_view line, std::size_t from,
                                          std::string& text) {
  text.clear();
  for (std::size_t i = from; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') return i;
    if (c == '$') return std::string_view::npos;
    if (c == '\\' && i + 1 < line.size() &&
        (line[i + 1] == '\\' || line[i + 1] == '"' || line[i + 1] == '$')) {
      text += line[++i];
      continue;
    }
    text += c;
  }
  return std::string_view::npos;
}

// The line holds prefix, then one string that reads as value, then suffix.
void checkString(const std::string& line, std::string_view prefix, std::string_view value,
                 std::string_view suffix) {
  check(line.compare(0, prefix.size(), prefix) == 0);
  std::string text;
  const auto end = readPhpString(line, prefix.size(), text);
  check(end != std::string_view::npos);
  check(text == value);
  check(std::string_view(line).substr(end + 1) == suffix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::lib;
  // Pieces split at NUL: six settings, then lines of the form kind:text (L label, F field,
  // S SQL line, P option line).
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else if (data[i] != '\r' && data[i] != '\n')
      pieces.back() += static_cast<char>(data[i]);
  }
  pieces.resize(std::max<std::size_t>(pieces.size(), 6));
  PhpPageSettings s{pieces[0], pieces[1], pieces[2], pieces[3], pieces[4], pieces[5]};
  std::vector<std::string> fields;
  kv::LineList display, sql, options;
  for (std::size_t i = 6; i < pieces.size(); ++i) {
    const std::string& p = pieces[i];
    const std::string rest = p.size() > 1 ? p.substr(1) : std::string();
    switch (p.empty() ? ' ' : p[0]) {
      case 'L':
        display.add(rest);
        break;
      case 'F':
        if (isPhpName(rest)) fields.push_back(rest);
        break;
      case 'S':
        sql.add(rest);
        break;
      default:
        options.add(p);
    }
  }
  (void)readPhpPageSettings(&options, PhpPageDefaults{});
  s.connect = options.count() % 2 == 0;
  normaliseDisplayList(display);

  kv::LineList page;
  writePhpPage(s, fields, display, sql, page);
  const int n = page.count();
  check(n == 112 + 50 * s.connect + 2 * display.count() + 2 * static_cast<int>(fields.size()) +
                 sql.count());

  const std::string& title = page[4];
  check(title.compare(0, 9, "  <title>") == 0);
  check(title.find('<', 9) == title.size() - 8);
  // The heading's print: row 73, after the 33 connection rows before it.
  checkString(page[s.connect ? 72 : 39], "  print \"", escapeHtml(s.head), ";");
  int label = 0, sqlLine = 0;
  for (int i = 0; i < n; ++i) {
    const std::string& line = page[i];
    static constexpr std::string_view kLabel = "  $SHead = $SHead . \"<td align='center'><b>";
    if (line.rfind(kLabel, 0) == 0) {
      std::string text;
      const auto end = readPhpString(line, kLabel.size(), text);
      check(end != std::string_view::npos);
      const std::string& want = display[label++];
      check(text == escapeHtml(want.substr(want.find('=') + 1)) + "</b></td>");
    }
    static constexpr std::string_view kSql = "$_SQL=$_SQL . \"";
    if (line.rfind(kSql, 0) == 0) checkString(line, kSql, sql[sqlLine++] + " ", ";");
    if (s.connect && line.rfind("$hostName = \"", 0) == 0) {
      std::string text;
      check(readPhpString(line, 13, text) != std::string_view::npos && text == s.hostName);
    }
  }
  check(label == display.count() && sqlLine == sql.count());
  return 0;
}
