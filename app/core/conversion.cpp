/*
 * Converts a number through the selected tree node's expression. The input, or the clipboard text,
 * is checked as a number, put into the expression, evaluated through the caller's hooks,
 * optionally rounded, and stored with the node's index in the INI file. The clipboard watch reruns
 * that conversion when a new number appears, and WatchedClipboard caches the clipboard text per
 * change count. Also builds the conversion script template and the text of script errors.
 */
#include "app/core/conversion.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>

#include "app/core/product_info.h"
#include "app/core/settings.h"
#include "engine/runtime/values/alloc_limits.h"
#include "library/files/ini_file.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"

namespace kv::app {

using namespace kv::cp1251::literals;

namespace {

// Line 6 takes the date, line 18 the web address.
constexpr int kDateLine = 5;
constexpr int kAddressLine = 17;
inline constexpr std::string_view kTemplate[] = {
    "#language PascalScript",
    "{",
    "WhatIsIt : Модуль для реализации алгоримов конвертации единиц измерений"_cp1251,
    "           Вызывается из дерева функций конвертации."_cp1251,
    "           Эти функции можно вызывать из \"дерева конвертации\" (файл Kvoran_UM_Func_Tree.txt)"_cp1251,
    "Date     : ",
    "Version  : 1.00",
    "(c) ???",
    "mailto: ???",
    "http://???",
    "",
    "Желательно, чтобы все функции этого модуля были объявлены, как  :"_cp1251,
    "   function ИмяФункции(X_in : extended; NrMode : integer) : extended;"_cp1251,
    "где"_cp1251,
    "   X_in   - входное значение (которое надо конвертировать)"_cp1251,
    "   NrMode - режим конвертации"_cp1251,
    "Реализация функций этого модуля - на усмотрение Пользователя."_cp1251,
    "Более подробно об этом см. в файле Kvoran.doc или на сайте "_cp1251,
    "}",
    "",
    "",
    "{",
    "ВНИМАНИЕ !"_cp1251,
    "   Этот модуль предназначен для реализации пользовательских алгоритмов конвертации."_cp1251,
    "   Следовательно, Пользователь может его модифицировать под свои нужды, как хочет !"_cp1251,
    "}",
    "",
    "",
    "// ЗДЕСЬ (перед BEGIN) - должны быть расположены функции конвертации ..."_cp1251,
    "",
    "",
    "",
    "",
    "BEGIN",
    "",
    "",
    "END.",
};

static_assert(std::size(kTemplate) == 37);

}  // namespace

// Text that is not a number gives 5. A number is clamped to kMinPrecision..kMaxPrecision and
// otherwise truncated, so "3.9" within that range gives 3. The !(v >= min) form also sends NaN to
// the minimum.
int PrecisionValue(std::string_view text) {
  const std::string t = lib::AllTrim(text);
  if (!lib::IsNumber(t)) return 5;
  const double v = lib::kvStrToReal(lib::NormalNumberString(t), 5);
  if (!(v >= kMinPrecision)) return kMinPrecision;
  if (v >= kMaxPrecision) return kMaxPrecision;
  return static_cast<int>(std::trunc(v));
}

bool Convert(ConvertFields& fields, const ConvertOptions& options,
             const std::optional<SelectedNode>& node, const std::string& iniName,
             const ConvertHooks& hooks) {
  // 1. The result goes; a precision that is no number becomes 5.
  fields.result.clear();
  fields.precision = lib::AllTrim(fields.precision);
  // The caller's precision field is rewritten here, so it shows a number after any conversion
  // attempt.
  if (!lib::IsNumber(fields.precision)) fields.precision = "5";
  // 2, 3.
  if (options.clipboard) fields.input = hooks.clipboardText ? hooks.clipboardText() : "";
  fields.input = lib::AllTrim(fields.input);
  fields.label.clear();
  // 4. Only a number, and only a node that converts.
  if (!lib::IsNumber(fields.input) || !node) return false;
  const ConversionItem item = SplitConversionNode(node->text);
  if (!item.converts) return false;
  // 5.
  const std::string x = lib::NormalNumberString(fields.input);
  fields.label = item.name;
  // The pump hook sees the label already set and the result still empty, before the evaluation
  // starts.
  if (hooks.pump) hooks.pump(fields);
  // 6, 7.
  const std::string expression = lib::Replace_Text_in_String(item.expression, kConversionInput, x);
  const Evaluation value = hooks.evaluate(expression);
  std::string r = lib::AllTrim(value.text);
  // 8. A compile error's text is shown as it is.
  if (options.round && value.compiled)
    r = lib::Round_NumberString(r, PrecisionValue(fields.precision));
  // 9.
  fields.result = r;
  if (options.clipboard && hooks.setClipboardText) hooks.setClipboardText(fields.result);
  // 10.
  lib::PutToINI_IntegerParamW(iniName, ini::kUm, ini::kUmTreeSelectedIndex, node->index);
  lib::PutToINI_StringParamW(iniName, ini::kUm, ini::kUmFuncName, fields.label);
  lib::PutToINI_StringParamW(iniName, ini::kUm, ini::kUmX, fields.input);
  lib::PutToINI_StringParamW(iniName, ini::kUm, ini::kUmRes, fields.result);
  return true;
}

void WatchClipboard(ConvertFields& fields, const ConvertOptions& options,
                    const std::optional<SelectedNode>& node, const std::string& iniName,
                    const ConvertHooks& hooks) {
  if (!options.clipboard || !hooks.clipboardText) return;
  const std::string c = lib::AllTrim(hooks.clipboardText());
  // The clipboard is ignored when it is empty, not a number, or equal to the last result ignoring
  // letter case. The last case keeps the result that this watch put on the clipboard from starting
  // another conversion.
  if (c.empty() || lib::UpCaseCyrLatStr(c) == lib::UpCaseCyrLatStr(fields.result) ||
      !lib::IsNumber(c))
    return;
  const auto put = [&](std::string_view text) {
    if (hooks.setClipboardText) hooks.setClipboardText(text);
  };
  try {
    Convert(fields, options, node, iniName, hooks);
    // A result that is not a number, such as a compile error's text, puts kError on the clipboard
    // instead.
    put(lib::IsNumber(fields.result) ? std::string_view(fields.result) : conv_text::kError);
  } catch (const std::exception& e) {
    // The watch goes on: the error is shown in the field, not in a box.
    fields.result = engine::ExceptionText(e);
    put(conv_text::kError);
  }
}

std::string WatchedClipboard::text(const lib::Clipboard& board) {
  const std::optional<std::uint64_t> count = board.changeCount();
  // The cached text is reused only when the board reports a change count equal to the one last
  // seen and it is the same board object. Without a count, every call reads the board and
  // increments reads_.
  if (count && seen_ == count && board_ == &board) return text_;
  text_ = board.text();
  ++reads_;
  board_ = &board;
  seen_ = count;
  return text_;
}

kv::LineList ConversionScriptTemplate(std::string_view dateTime) {
  kv::LineList lines;
  for (std::string_view line : kTemplate) lines.add(std::string(line));
  // The date and the product's web address are appended to the text those two lines already hold.
  lines.set(kDateLine, lines[kDateLine] + std::string(dateTime));
  lines.set(kAddressLine, lines[kAddressLine] + std::string(kProductWebAddress));
  return lines;
}

std::optional<std::string> WriteConversionScriptTemplate(const std::string& fileName,
                                                         std::string_view dateTime) {
  // errno is cleared first, so a failure that sets none reports EIO rather than a stale code.
  errno = 0;
  if (writeFileAtomic(osPath(fileName), ConversionScriptTemplate(dateTime).text()))
    return std::nullopt;
  return "I/O error " + std::to_string(errno ? errno : EIO);
}

std::string ScriptErrorMessage(std::string_view errorMsg) {
  return std::string(conv_text::kScriptErrors)
      .append(errorMsg)
      .append(conv_text::kScriptErrorsFile)
      .append(files::kUmScript)
      .append(")");
}

}  // namespace kv::app
