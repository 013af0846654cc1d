// The SQL text reader on any bytes: the single-statement guard, the parameter markers and the
// removal of comment lines, in each dialect. The marker rewrite keeps every byte outside the
// markers, a trailing ';' or blanks never change the guard's verdict, and what the strict
// reading lets through every dialect does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/db/sql_comment_lines.h"
#include "platform/cp1251.h"
#include "platform/db/sql_text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::db::sqltext;
  const std::string_view sql(reinterpret_cast<const char*>(data), size);

  for (const Dialect d : {Dialect::Sqlite, Dialect::Postgres, Dialect::Strict}) {
    const Verdict verdict = checkStatement(sql, d);
    check(checkStatement(std::string(sql) + ";", d) == verdict);
    check(checkStatement(std::string(sql) + " \r\n\t", d) == verdict);
    check(statementBody(sql, d).size() <= sql.size());
    // What the strict reading lets through, every dialect does.
    if (checkStatement(sql, Dialect::Strict) == Verdict::Single) check(verdict == Verdict::Single);
    for (const std::size_t p : placeholders(sql, d)) check(p < sql.size() && sql[p] == '?');
  }

  // The rewrite keeps every byte outside the markers: walking both texts, each '?' of a
  // marker stands for ':' and a spelling of its name, and everything else is equal.
  const Markers m = parseMarkers(sql, Dialect::Postgres);
  check(m.positions.size() == m.order.size());
  std::size_t j = 0, from = 0;
  for (std::size_t k = 0; k < m.positions.size(); ++k) {
    const std::size_t p = m.positions[k];
    check(p >= from);
    check(sql.substr(j, p - from) == std::string_view(m.rewritten).substr(from, p - from));
    j += p - from;
    check(j < sql.size() && sql[j] == ':');
    const std::string& name = m.names[static_cast<std::size_t>(m.order[k])];
    check(kv::cp1251::sameText(sql.substr(j + 1, name.size()), name));
    j += 1 + name.size();
    from = p + 1;
  }
  check(sql.substr(j) == std::string_view(m.rewritten).substr(from));

  kv::LineList lines;
  lines.setText(sql);
  const int before = lines.count();
  const int kept = kv::lib::SQL_DeleteCommentLines(&lines, true);
  check(kept <= before && kept == lines.count());
  return 0;
}
