// The viewers' own texts, as CP1251 bytes.
#pragma once

#include <string_view>

namespace kv::lib::viewer_text {

// Кол-во строк =
inline constexpr std::string_view kListCountPrefix =
    "\xCA\xEE\xEB-\xE2\xEE \xF1\xF2\xF0\xEE\xEA = ";
// Кол-во строк = 0
inline constexpr std::string_view kListCountEmpty =
    "\xCA\xEE\xEB-\xE2\xEE \xF1\xF2\xF0\xEE\xEA = 0";
// Ваш выбор
inline constexpr std::string_view kListChoice = "\xC2\xE0\xF8 \xE2\xFB\xE1\xEE\xF0";
// Кол-во строк=
inline constexpr std::string_view kGridCountPrefix = "\xCA\xEE\xEB-\xE2\xEE \xF1\xF2\xF0\xEE\xEA= ";
// Некорректная ширина колонок
inline constexpr std::string_view kBadColumnWidth =
    "\xCD\xE5\xEA\xEE\xF0\xF0\xE5\xEA\xF2\xED\xE0\xFF \xF8\xE8\xF0\xE8\xED\xE0 "
    "\xEA\xEE\xEB\xEE\xED\xEE\xEA";
// Строка таблицы не выбрана
inline constexpr std::string_view kNoRowSelected =
    "\xD1\xF2\xF0\xEE\xEA\xE0 \xF2\xE0\xE1\xEB\xE8\xF6\xFB \xED\xE5 \xE2\xFB\xE1\xF0\xE0\xED\xE0";
// Значения полей текущей строки таблицы
inline constexpr std::string_view kRecordHead =
    "\xC7\xED\xE0\xF7\xE5\xED\xE8\xFF \xEF\xEE\xEB\xE5\xE9 \xF2\xE5\xEA\xF3\xF9\xE5\xE9 "
    "\xF1\xF2\xF0\xEE\xEA\xE8 \xF2\xE0\xE1\xEB\xE8\xF6\xFB";
// Список
inline constexpr std::string_view kListCaption = "\xD1\xEF\xE8\xF1\xEE\xEA";
// Текст
inline constexpr std::string_view kTextCaption = "\xD2\xE5\xEA\xF1\xF2";
// Таблица
inline constexpr std::string_view kGridCaption = "\xD2\xE0\xE1\xEB\xE8\xF6\xE0";

}  // namespace kv::lib::viewer_text
