#include "app/core/conversion.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>

#include "app/core/product_info.h"
#include "app/core/settings.h"
#include "engine/runtime/values/alloc_limits.h"
#include "library/files/ini_file.h"
#include "library/strings/str_basics.h"
#include "library/strings/lists.h"
#include "library/strings/str_convert.h"
#include "platform/file_io.h"

namespace kv::app {

namespace {

// Line 6 takes the date, line 18 the web address.
constexpr int kDateLine = 5;
constexpr int kAddressLine = 17;
inline constexpr std::
    string_view
        kTemplate
            [] =
                {
                    "#language PascalScript",
                    "{",
                    "WhatIsIt : \xCC\xEE\xE4\xF3\xEB\xFC \xE4\xEB\xFF "
                    "\xF0\xE5\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xE8 \xE0\xEB\xE3\xEE\xF0\xE8\xEC\xEE\xE2 "
                    "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE0\xF6\xE8\xE8 \xE5\xE4\xE8\xED\xE8\xF6 "
                    "\xE8\xE7\xEC\xE5\xF0\xE5\xED\xE8\xE9",  // WhatIsIt : Модуль для реализации
                                                             // алгоримов конвертации единиц
                                                             // измерений
                    "           \xC2\xFB\xE7\xFB\xE2\xE0\xE5\xF2\xF1\xFF \xE8\xE7 "
                    "\xE4\xE5\xF0\xE5\xE2\xE0 \xF4\xF3\xED\xEA\xF6\xE8\xE9 "
                    "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE0\xF6\xE8\xE8.",  //            Вызывается из
                                                                      //            дерева функций
                                                                      //            конвертации.
                    "           \xDD\xF2\xE8 \xF4\xF3\xED\xEA\xF6\xE8\xE8 \xEC\xEE\xE6\xED\xEE "
                    "\xE2\xFB\xE7\xFB\xE2\xE0\xF2\xFC \xE8\xE7 \"\xE4\xE5\xF0\xE5\xE2\xE0 "
                    "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE0\xF6\xE8\xE8\" (\xF4\xE0\xE9\xEB "
                    "Kvoran_UM_Func_Tree.txt)",  //            Эти функции можно вызывать из "дерева
                                                 //            конвертации" (файл
                                                 //            Kvoran_UM_Func_Tree.txt)
                    "Date     : ",
                    "Version  : 1.00",
                    "(c) ???",
                    "mailto: ???",
                    "http://???",
                    "",
                    "\xC6\xE5\xEB\xE0\xF2\xE5\xEB\xFC\xED\xEE, \xF7\xF2\xEE\xE1\xFB \xE2\xF1\xE5 "
                    "\xF4\xF3\xED\xEA\xF6\xE8\xE8 \xFD\xF2\xEE\xE3\xEE \xEC\xEE\xE4\xF3\xEB\xFF "
                    "\xE1\xFB\xEB\xE8 \xEE\xE1\xFA\xFF\xE2\xEB\xE5\xED\xFB, \xEA\xE0\xEA  :",  // Желательно,
                                                                                               // чтобы
                                                                                               // все
                                                                                               // функции
                                                                                               // этого
                                                                                               // модуля
                                                                                               // были
                                                                                               // объявлены,
                                                                                               // как
                                                                                               // :
                    "   function \xC8\xEC\xFF\xD4\xF3\xED\xEA\xF6\xE8\xE8(X_in : extended; NrMode "
                    ": integer) : extended;",  //    function ИмяФункции(X_in : extended; NrMode :
                                               //    integer) : extended;
                    "\xE3\xE4\xE5",  // где
                    "   X_in   - \xE2\xF5\xEE\xE4\xED\xEE\xE5 \xE7\xED\xE0\xF7\xE5\xED\xE8\xE5 "
                    "(\xEA\xEE\xF2\xEE\xF0\xEE\xE5 \xED\xE0\xE4\xEE "
                    "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE8\xF0\xEE\xE2\xE0\xF2\xFC)",  //    X_in   -
                                                                                  //    входное
                                                                                  //    значение
                                                                                  //    (которое
                                                                                  //    надо
                                                                                  //    конвертировать)
                    "   NrMode - \xF0\xE5\xE6\xE8\xEC \xEA\xEE\xED\xE2\xE5\xF0\xF2\xE0\xF6\xE8\xE8",  //    NrMode - режим конвертации
                    "\xD0\xE5\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xFF \xF4\xF3\xED\xEA\xF6\xE8\xE9 "
                    "\xFD\xF2\xEE\xE3\xEE \xEC\xEE\xE4\xF3\xEB\xFF - \xED\xE0 "
                    "\xF3\xF1\xEC\xEE\xF2\xF0\xE5\xED\xE8\xE5 "
                    "\xCF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFF.",  // Реализация функций
                                                                          // этого модуля - на
                                                                          // усмотрение
                                                                          // Пользователя.
                    "\xC1\xEE\xEB\xE5\xE5 \xEF\xEE\xE4\xF0\xEE\xE1\xED\xEE \xEE\xE1 "
                    "\xFD\xF2\xEE\xEC \xF1\xEC. \xE2 \xF4\xE0\xE9\xEB\xE5 Kvoran.doc \xE8\xEB\xE8 "
                    "\xED\xE0 \xF1\xE0\xE9\xF2\xE5 ",  // Более подробно об этом см. в файле
                                                       // Kvoran.doc или на сайте
                    "}",
                    "",
                    "",
                    "{",
                    "\xC2\xCD\xC8\xCC\xC0\xCD\xC8\xC5 !",  // ВНИМАНИЕ !
                    "   \xDD\xF2\xEE\xF2 \xEC\xEE\xE4\xF3\xEB\xFC "
                    "\xEF\xF0\xE5\xE4\xED\xE0\xE7\xED\xE0\xF7\xE5\xED \xE4\xEB\xFF "
                    "\xF0\xE5\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xE8 "
                    "\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC\xF1\xEA\xE8\xF5 "
                    "\xE0\xEB\xE3\xEE\xF0\xE8\xF2\xEC\xEE\xE2 "
                    "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE0\xF6\xE8\xE8.",  //    Этот модуль предназначен
                                                                      //    для реализации
                                                                      //    пользовательских
                                                                      //    алгоритмов конвертации.
                    "   \xD1\xEB\xE5\xE4\xEE\xE2\xE0\xF2\xE5\xEB\xFC\xED\xEE, "
                    "\xCF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC \xEC\xEE\xE6\xE5\xF2 "
                    "\xE5\xE3\xEE \xEC\xEE\xE4\xE8\xF4\xE8\xF6\xE8\xF0\xEE\xE2\xE0\xF2\xFC "
                    "\xEF\xEE\xE4 \xF1\xE2\xEE\xE8 \xED\xF3\xE6\xE4\xFB, \xEA\xE0\xEA "
                    "\xF5\xEE\xF7\xE5\xF2 !",  //    Следовательно, Пользователь может его
                                               //    модифицировать под свои нужды, как хочет !
                    "}",
                    "",
                    "",
                    "// \xC7\xC4\xC5\xD1\xDC (\xEF\xE5\xF0\xE5\xE4 BEGIN) - "
                    "\xE4\xEE\xEB\xE6\xED\xFB \xE1\xFB\xF2\xFC "
                    "\xF0\xE0\xF1\xEF\xEE\xEB\xEE\xE6\xE5\xED\xFB \xF4\xF3\xED\xEA\xF6\xE8\xE8 "
                    "\xEA\xEE\xED\xE2\xE5\xF0\xF2\xE0\xF6\xE8\xE8 ...",  // // ЗДЕСЬ (перед BEGIN) -
                                                                         // должны быть расположены
                                                                         // функции конвертации ...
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
  if (c.empty() || lib::UpCaseCyrLatStr(c) == lib::UpCaseCyrLatStr(fields.result) ||
      !lib::IsNumber(c))
    return;
  const auto put = [&](std::string_view text) {
    if (hooks.setClipboardText) hooks.setClipboardText(text);
  };
  try {
    Convert(fields, options, node, iniName, hooks);
    put(lib::IsNumber(fields.result) ? std::string_view(fields.result) : conv_text::kError);
  } catch (const std::exception& e) {
    // The watch goes on: the error is shown in the field, not in a box.
    fields.result = engine::ExceptionText(e);
    put(conv_text::kError);
  }
}

std::string WatchedClipboard::text(const lib::Clipboard& board) {
  const std::optional<std::uint64_t> count = board.changeCount();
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
  lines.set(kDateLine, lines[kDateLine] + std::string(dateTime));
  lines.set(kAddressLine, lines[kAddressLine] + std::string(kProductWebAddress));
  return lines;
}

std::optional<std::string> WriteConversionScriptTemplate(const std::string& fileName,
                                                         std::string_view dateTime) {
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
