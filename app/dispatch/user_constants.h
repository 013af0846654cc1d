// The user's own constants: lines of name, type and value, read from "Kvoran_Consts.txt" in
// the program's directory at every registration and handed in by automation clients with
// each batch. Every value is registered as a text, under its name and type in capitals.
//
//   kv::LineList lines({"MAX_ROWS Integer 100", "Title=String='Report"});
//   int n = AddUserConstants(script, &lines);   // 2: MAX_ROWS = '100', TITLE = 'Report'
//
// A line is: blanks at both ends ignored; empty, or starting with '*', '/', ';' or '{', a
// comment; then name, type and value separated by runs of kUserConstSeparators, the value
// being everything after the separators that follow the type. Lines that break a rule are
// skipped without a message. The engine keeps the first constant of a name, so a constant
// already visible (built-in, or from the file before a client's) wins; such a line still
// counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/script.h"
#include "platform/line_list.h"

namespace kv::app {

// UserConstSeparators: tab, blank, ',', ':', ';', '=', '|'.
inline constexpr std::string_view kUserConstSeparators = "\t ,:;=|";

// One line taken apart: name and type upper-cased, value with one leading apostrophe
// dropped. Nothing for a comment, an empty line, a missing field or a type outside the list.
struct UserConstant {
  std::string name;
  std::string typeName;
  std::string value;
};
std::optional<UserConstant> ParseUserConstantLine(std::string_view line);

// Adds the constants of lines (nil: none) to script and returns how many were handed to
// the engine. The message queue is pumped once after every line.
int AddUserConstants(engine::TfsScript& script, const LineList* lines);

// Reads the file (a CP1251 name; blanks and control characters at both ends ignored) and
// adds its constants. 0 when the name is empty or no such file exists; a file that exists
// but cannot be read raises "Cannot open file <name>".
int LoadUserConstants(engine::TfsScript& script, std::string_view fileName);

}  // namespace kv::app
