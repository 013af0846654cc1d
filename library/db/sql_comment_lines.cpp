/*
 * Filters an SQL line list in one pass, keeping the lines that are not comments in their order,
 * either trimmed or as they were.
 */
#include "library/db/sql_comment_lines.h"

#include "library/strings/str_basics.h"

namespace kv::lib {
namespace {

bool isCommentLine(std::string_view t) {
  if (t.empty()) return true;
  if (t.starts_with("/*")) {
    const std::size_t close = t.find("*/", 2);
    // Open to the next lines, or a comment with nothing after it.
    return close == std::string_view::npos || Trim(t.substr(close + 2)).empty();
  }
  // "(* x *)" is dropped; "(**)" is only 4 characters long and stays.
  if (t.starts_with("(*") && t.size() > 4) return t.find("*)") == t.size() - 2;
  return false;
}

}  // namespace

int SQL_DeleteCommentLines(LineList* List, bool YesTrimLines) {
  if (!List || List->empty()) return 0;
  std::vector<std::string> kept;
  for (const std::string& line : List->lines()) {
    std::string t = Trim(line);
    if (isCommentLine(t)) continue;
    kept.push_back(YesTrimLines ? std::move(t) : line);
  }
  List->assignLines(std::move(kept));
  return List->count();
}

}  // namespace kv::lib
