// The conversion page's work that needs no widgets: Convert's steps over the page's fields
// with the evaluation and the clipboard injected, the clipboard watch's tick, and the template
// of the user's conversion script.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/conversion_tree.h"
#include "library/base/clipboard.h"
#include "platform/cp1251_text.h"
#include "platform/line_list.h"

namespace kv::app {

namespace files {
inline constexpr std::string_view kUmScript = "Kvoran_UM_Script.pas";
inline constexpr std::string_view kUmTree = "Kvoran_UM_Func_Tree.txt";
}  // namespace files

namespace ini {
inline constexpr const char* kUmTreeSelectedIndex = "Tree_UM_SelectedIndex";
inline constexpr const char* kUmFuncName = "UM_FuncName";
inline constexpr const char* kUmX = "UM_X";
inline constexpr const char* kUmRes = "UM_Res";
inline constexpr const char* kUmYesLoadFunc = "UM_YesLoadFunc";
inline constexpr const char* kUmTreeExpanded = "Tree_UM_Expanded";
}  // namespace ini

namespace conv_text {

using namespace kv::cp1251::literals;

inline constexpr std::string_view kNodeTreeNotFound =
    "Не найден файл : Kvoran_UM_Func_Tree.txt"_cp1251;
inline constexpr std::string_view kNodeScriptNotFound =
    "Не найден файл : Kvoran_UM_Script.pas"_cp1251;
inline constexpr std::string_view kScriptErrors = "Ошибки в скрипте: "_cp1251;
inline constexpr std::string_view kScriptErrorsFile = "  (файл: "_cp1251;
inline constexpr std::string_view kAskCreateScript =
    "Не найден файл: Kvoran_UM_Script.pas. Создать ?"_cp1251;
inline constexpr std::string_view kScriptCreated =
    "Готово! Перейдите на вкладку \"Выполнить\", откройте файл Kvoran_UM_Script.pas и отредактируйте его !"_cp1251;
inline constexpr std::string_view kFileNotFoundLower = "файл не найден: "_cp1251;
inline constexpr std::string_view kCbRound = "Округл. до = "_cp1251;
inline constexpr std::string_view kDigits = "знаков"_cp1251;
inline constexpr std::string_view kCbClipboardAuto = "отслеживать автоматом"_cp1251;
inline constexpr std::string_view kGroupFunction = "Функция : "_cp1251;
// On the clipboard in place of a result that is no number.
inline constexpr std::string_view kError = "*Error*";
inline constexpr std::string_view kConvert = "=>";
}  // namespace conv_text

// The precision field: its value is clamped to these.
inline constexpr int kMinPrecision = 0;
inline constexpr int kMaxPrecision = 18;
// The value of a precision text: a number truncated and clamped, 5 for a text that is none.
int PrecisionValue(std::string_view text);

// The page's fields that Convert reads and writes.
struct ConvertFields {
  std::string precision = "5";  // the precision field's text
  std::string input = "0";      // Edit_UM_X
  std::string label;            // Label_UM_FuncName
  std::string result = "0";     // Edit_UM_Res
};

struct ConvertOptions {
  bool round = false;      // "Округл. до = "
  bool clipboard = false;  // "Clipboard"
};

// The engine's answer: its text, and whether the expression compiled (false: the text is the
// compile error).
struct Evaluation {
  std::string text;
  bool compiled = true;
};

struct ConvertHooks {
  std::function<std::string()> clipboardText;
  std::function<void(std::string_view)> setClipboardText;
  // Shows the fields and pumps the message queue once (between the name and the evaluation).
  std::function<void(const ConvertFields&)> pump;
  // The engine's Evaluate of the expression on the script object as it is; run-time errors
  // raise.
  std::function<Evaluation(std::string_view expression)> evaluate;
};

// The selected node: its text and absolute index.
struct SelectedNode {
  std::string text;
  int index = 0;
};

// Convert: clears the result, pastes the clipboard into the input when "Clipboard" is on,
// and when the input is a number and the node converts, evaluates its expression with the
// input in place of X_in, rounds the result when asked (not a compile error's text), copies
// it to the clipboard when "Clipboard" is on and writes the UM keys to iniName. True when it
// converted. Run-time errors of the evaluation raise (after the fields were changed).
bool Convert(ConvertFields& fields, const ConvertOptions& options,
             const std::optional<SelectedNode>& node, const std::string& iniName,
             const ConvertHooks& hooks);

// One tick of the clipboard watch (with "Clipboard" and "отслеживать автоматом" on): a
// clipboard number that differs from the result (case-blind) is converted and the result,
// or "*Error*" when it is no number, put on the clipboard. A run-time error puts its text in
// the result field and "*Error*" on the clipboard; nothing raises.
void WatchClipboard(ConvertFields& fields, const ConvertOptions& options,
                    const std::optional<SelectedNode>& node, const std::string& iniName,
                    const ConvertHooks& hooks);

// The clipboard's text as the watch reads it: fetched again only after the clipboard's change
// count moved, so a tick with an unchanged clipboard reads nothing; fetched every time from a
// clipboard that cannot tell, or after another clipboard was installed.
class WatchedClipboard {
 public:
  std::string text(const lib::Clipboard& board);
  // How often the text was fetched from a clipboard.
  std::uint64_t reads() const { return reads_; }

 private:
  const lib::Clipboard* board_ = nullptr;
  std::optional<std::uint64_t> seen_;
  std::string text_;
  std::uint64_t reads_ = 0;
};

// The new conversion script, 37 lines, dated with the text given.
kv::LineList ConversionScriptTemplate(std::string_view dateTime);
// Writes the template (CR LF line ends, atomically); the I/O error text when it fails.
std::optional<std::string> WriteConversionScriptTemplate(const std::string& fileName,
                                                         std::string_view dateTime);

// "Ошибки в скрипте: " + message + "  (файл: Kvoran_UM_Script.pas)".
std::string ScriptErrorMessage(std::string_view errorMsg);

}  // namespace kv::app
