// SQL text as the dataset layer reads it before anything reaches a driver: one lexer over the
// quotes ('...' with '' inside), quoted identifiers ("..." with ""), line comments (--),
// block comments (/* */), dollar quotes ($tag$...$tag$) and the cast operator (::).
//
//   if (sqltext::checkStatement(text) != sqltext::Verdict::Single) refuse;
//   const sqltext::Markers m = sqltext::parseMarkers(text);   // ":name" -> '?'
//   bind m.values in the order m.order gives.
//
// No driver gives one rule for both (SQLite refuses a second statement, PostgreSQL's driver
// runs all of them), so the layer decides. An unterminated quote or comment runs to the end
// of the text: it is one statement, for the database to refuse. Pure functions, no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::db::sqltext {

// The verdict of the single-statement guard.
enum class Verdict {
  Single,   // at most one statement, followed by nothing but ';', blanks and comments
  Several,  // a ';' outside quotes and comments with more SQL after it
  HasNul,   // a NUL byte anywhere
};

Verdict checkStatement(std::string_view sql);

// The text up to the end of its statement: trailing ';', blanks and comments dropped (the
// drivers refuse a tail after the statement). The text itself when nothing trails.
std::string_view statementBody(std::string_view sql);

// Parameter markers: ':' followed by a letter, '_' or a byte of 128 and above, then letters,
// digits, '_' and those bytes, outside quotes and comments; "::" is a cast, never a marker.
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

Markers parseMarkers(std::string_view sql);

}  // namespace kv::db::sqltext
