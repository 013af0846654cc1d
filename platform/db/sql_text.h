// SQL text as the dataset layer reads it before anything reaches a driver, in the dialect of
// the connection's driver:
//
//   SQLite      '...' with '' inside; "...", `...` and [...] identifiers; -- to the line feed;
//               /* */ that does not nest; $name, @name, #name and :name variables (with a
//               Tcl-style "(...)" suffix); no dollar quotes, no backslash escapes.
//   PostgreSQL  '...' (and N'', B'', X'', U&''), E'...' with backslash escapes, strings
//               continued on the next line, "..." and U&"..." identifiers, -- to the end of
//               the line, nested /* */, $tag$...$tag$ dollar quotes, $1 parameters. A plain
//               '...' takes backslash escapes while standard_conforming_strings is off, and
//               the number syntax differs between server versions; the guard accepts a text
//               only when every one of these readings finds one statement.
//   Strict      any other driver: the reader does not know its quotes, so no ';' may stand
//               anywhere but at the end.
//
//   if (sqltext::checkStatement(text, d) != sqltext::Verdict::Single) refuse;
//   const sqltext::Markers m = sqltext::parseMarkers(text, d);   // ":name" -> '?'
//   bind m.values in the order m.order gives.
//
// No driver gives one rule for all (SQLite's refuses a second statement, PostgreSQL's runs
// all of them), so the layer decides. An unterminated quote or comment runs to the end of the
// text: it is one statement, for the database to refuse. Pure functions, no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::db::sqltext {

enum class Dialect { Sqlite, Postgres, Strict };

// The dialect of a Qt SQL driver name: QSQLITE, QPSQL, anything else Strict.
Dialect dialectOfDriver(std::string_view driver);

// The verdict of the single-statement guard.
enum class Verdict {
  Single,   // at most one statement, followed by nothing but ';', blanks and comments
  Several,  // a ';' outside quotes and comments with more SQL after it (in some reading)
  HasNul,   // a NUL byte anywhere
};

Verdict checkStatement(std::string_view sql, Dialect dialect);

// The text up to the end of its statement: trailing ';', blanks and comments dropped (the
// drivers refuse a tail after the statement). The text itself when nothing trails. Strict
// drops only trailing ';' and blanks.
std::string_view statementBody(std::string_view sql, Dialect dialect);

// Parameter markers: ':' followed by a letter, '_' or a byte of 128 and above, then letters,
// digits, '_' and those bytes, outside quotes and comments; "::" is a cast, never a marker.
// Strict reads quotes and comments as PostgreSQL does.
struct Markers {
  // One name per distinct parameter (compared without regard to ASCII and CP1251 case), in
  // the order of first appearance, spelled as first written.
  std::vector<std::string> names;
  // For each marker in the text, in order, the index of its name in names.
  std::vector<int> order;
  // The text with each marker replaced by '?' and every other byte kept.
  std::string rewritten;
  // For each marker, the offset of its '?' in rewritten.
  std::vector<std::size_t> positions;
};

Markers parseMarkers(std::string_view sql, Dialect dialect);

// The offsets of the '?' bytes that stand outside quotes and comments (the placeholders of a
// statement with bound values).
std::vector<std::size_t> placeholders(std::string_view sql, Dialect dialect);

}  // namespace kv::db::sqltext
