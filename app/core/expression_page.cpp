/*
 * Prepares the expression page's text for the engine and keeps the last expression between runs.
 * PrepareExpressionText joins the editor's lines and passes them through ForceFloatLiteral, which
 * scans the words split at FloatScanSeparators. LoadLastExpression and SaveLastExpression pair the
 * expression file with its result in the ini file.
 */
#include "app/core/expression_page.h"

#include "app/core/settings.h"
#include "library/files/files.h"
#include "library/files/ini_file.h"
#include "library/strings/lists.h"
#include "library/strings/str_convert.h"
#include "platform/file_io.h"

namespace kv::app {

using namespace kv::lib;

TSetOfChars FloatScanSeparators() {
  return Convert_String_to_CharSet(" ()*+,-/:;");
}

std::string ForceFloatLiteral(std::string_view S) {
  std::string text = AllTrim(S);
  const TSetOfChars separators = FloatScanSeparators();
  // Only the first number word is touched: the loop breaks after it whether or not it had a point,
  // so "1.5+2" stays as it is.
  const int count = Get_CountWordInString(separators, text);
  for (int n = 1; n <= count; ++n) {
    const std::string word = Get_WordFromString(separators, text, n);
    if (!IsNumber(word)) continue;
    if (word.find('.') == std::string::npos) {
      const std::size_t p = text.find(word);
      if (p != std::string::npos) text.insert(p + word.size(), ".00");
    }
    break;
  }
  return text;
}

std::string PrepareExpressionText(const kv::LineList& lines) {
  return ForceFloatLiteral(joinLines(lines, 0, ""));
}

std::string ResultCaption(const engine::Variant& value) {
  std::string text;
  if (!value.isEmpty() && !value.isNull()) text = value.toString();
  return text + "  ";
}

std::optional<LastExpression> LoadLastExpression(const std::string& programDir) {
  const std::string name = programFile(programDir, files::kEvalExprLast);
  LastExpression last;
  std::optional<std::string> bytes = kv::readStateFile(kv::osPath(name));
  // A missing file returns before the ini is read, so a stored result is never loaded without its
  // expression.
  if (!bytes) return std::nullopt;
  if (bytes->size() > kMaxLoadedExpression) {
    // The cut is made at a byte count, so the last line kept may be cut short.
    bytes->resize(kMaxLoadedExpression);
    last.capped = true;
  }
  last.lines.setText(*bytes);
  last.result = AllTrim(GetFromINI_StringParamDef(programFile(programDir, files::kIni), ini::kEval,
                                                  ini::kEvalExprResLast, "", true));
  return last;
}

bool SaveLastExpression(const std::string& programDir, kv::LineList& lines,
                        const std::string& resultCaption, lib::IniWrites* settings) {
  const std::string name = programFile(programDir, files::kEvalExprLast);
  // This is checked before empty lines are deleted, so a read-only directory leaves lines as they
  // were given.
  if (!ThisDiskIsWritable(name)) return false;
  {
    BorrowedList list(lines);
    // The braces end the borrow before lines.text() reads the list. A zero count means no line
    // remained, and then nothing is written.
    if (List_DeleteEmptyLines(list.id()) == 0) return false;
  }
  if (!kv::writeFileAtomic(kv::osPath(name), lines.text())) return false;
  if (settings)
    settings->putString(ini::kEval, ini::kEvalExprResLast, resultCaption);
  else
    PutToINI_StringParamW(programFile(programDir, files::kIni), ini::kEval, ini::kEvalExprResLast,
                          resultCaption);
  return true;
}

}  // namespace kv::app
