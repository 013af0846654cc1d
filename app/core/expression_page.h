// The expression page's work that needs no widgets: the text handed to the engine, the
// result line's text, and the last expression kept in the program's directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/values/variant.h"
#include "library/files/ini_file.h"
#include "library/strings/str_basics.h"
#include "platform/line_list.h"

namespace kv::app {

// The separators of the number scan: blank ( ) * + , - / : ; (the point is none of them).
lib::TSetOfChars FloatScanSeparators();

// The first word of S that is a number gets ".00" when it has no point, at the first place
// its text occurs in S (which may lie inside a name: "a2+2" becomes "a2.00+2"). S is
// blank-trimmed first; nothing else changes.
std::string ForceFloatLiteral(std::string_view S);

// The editor's lines as the engine receives them: the blank-trimmed non-empty lines joined
// without separator, the whole blank-trimmed, then ForceFloatLiteral.
std::string PrepareExpressionText(const kv::LineList& lines);

// The result line: the value as text followed by two blanks. Empty and null show as empty
// text (a value that has no text form never reaches the label as an error).
std::string ResultCaption(const engine::Variant& value);

// The last expression: "~EvalExpr_Last.txt" with its result in EVAL "EvalExprRes_Last".
struct LastExpression {
  kv::LineList lines;
  std::string result;  // blank-trimmed, '' when absent
  // The file held more than kMaxLoadedExpression bytes: lines hold its beginning only.
  bool capped = false;
};

// The most bytes of the stored expression that go into the editor: a larger state file (one
// huge line takes the text widget minutes to lay out) is loaded cut, and stays on disk as it
// is unless the user changes the text.
inline constexpr std::size_t kMaxLoadedExpression = std::size_t{64} << 10;

// The stored expression, or nothing when its file does not exist.
std::optional<LastExpression> LoadLastExpression(const std::string& programDir);

// Removes the lines that are empty after blank-trimming from lines; when some remain and the
// file can be written, saves them (atomically) and writes the result text (the writer
// blank-trims it). Nothing is written when the directory is read-only. True when saved.
// With settings, the result text joins those writes instead of being written at once.
bool SaveLastExpression(const std::string& programDir, kv::LineList& lines,
                        const std::string& resultCaption, lib::IniWrites* settings = nullptr);

}  // namespace kv::app
