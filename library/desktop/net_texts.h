// The texts of the network and shell routines, written as UTF-8 and stored as CP1251 bytes.
#pragma once

#include <string_view>

#include "platform/cp1251_text.h"

namespace kv::lib::net_text {

using namespace kv::cp1251::literals;

// Each constant is a UTF-8 literal that the _cp1251 suffix stores as CP1251 bytes. The code's text
// follows this prefix after " : ", which forms the network error box's text.
inline constexpr std::string_view kNetErrorPrefix = "СЕТЕВАЯ ОШИБКА : "_cp1251;
inline constexpr std::string_view kNetError5 = "ОТКАЗАНО В ДОСТУПЕ"_cp1251;
inline constexpr std::string_view kNetError8 = "НЕ хватает памяти"_cp1251;
inline constexpr std::string_view kNetError50 = "СЕТЕВЫЕ функции НЕ поддерживаются"_cp1251;
inline constexpr std::string_view kNetError59 = "СЕТЕВАЯ ОШИБКА"_cp1251;
inline constexpr std::string_view kNetError67 = "НЕ КОРРЕКТНОЕ СЕТЕВОЕ ИМЯ КОМПЬЮТЕРА"_cp1251;
inline constexpr std::string_view kNetError85 = "СОЕДИНЕНИЕ УЖЕ СУЩЕСТВУЕТ"_cp1251;
inline constexpr std::string_view kNetError86 = "НЕ КОРРЕКТНЫЙ ПАРОЛЬ"_cp1251;
// The numbers in these names are the error codes whose texts they hold. Code 50 is the answer that
// the network drive routines give.
inline constexpr std::string_view kNetError87 =
    "НЕ КОРРЕКТНЫЙ ВИРТУАЛЬНЫЙ ДИСК ИЛИ СЕТЕВОЕ ИМЯ"_cp1251;
inline constexpr std::string_view kNetError487 = "НЕ КОРРЕКТНЫЙ УКАЗАТЕЛЬ"_cp1251;
inline constexpr std::string_view kNetError1200 = "НЕ КОРРЕКТНОЕ ИМЯ ВИРТУАЛЬНОГО ДИСКА"_cp1251;
inline constexpr std::string_view kNetError2250 = "НЕ УДАЧНАЯ ПОПЫТКА СЕТЕВОГО СОЕДИНЕНИЯ"_cp1251;
inline constexpr std::string_view kNetError2401 =
    "НА ЗАДАННОМ ВИРТУАЛЬНОМ ДИСКЕ ОТКРЫТ ФАЙЛ"_cp1251;
inline constexpr std::string_view kNetError999998 =
    "ЗАПРОС НА СОЕДИНЕНИЕ С СОБСТВЕННЫМ КОМПЬЮТЕРОМ !"_cp1251;
inline constexpr std::string_view kNetError999999 = "ЗАПРЕТ НА СОЕДИНЕНИЕ С БАЗОЙ ДАННЫХ !"_cp1251;
// ???
inline constexpr std::string_view kNetErrorOther = "???";
// The document's name follows this prefix directly.
inline constexpr std::string_view kDocOpenError = "Ошибка при открытии документа : "_cp1251;
inline constexpr std::string_view kExeOpenError = "ОШИБКА ЗАПУСКА : "_cp1251;
// This part follows the program name in the launch error box. It starts with two blanks, and the
// code and a closing ")" are appended after it.
inline constexpr std::string_view kExeOpenCode = "  (КодОшибки="_cp1251;
inline constexpr std::string_view kWininetInit =
    "Неудачная инициализация библиотеки Wininet"_cp1251;
// %s is a printf-style placeholder that takes the URL. A cause in brackets may follow the whole
// text.
inline constexpr std::string_view kUrlOpenError = "Не удается открыть URL %s"_cp1251;

// The causes put after the "cannot open URL" text, in brackets.
inline constexpr std::string_view kCauseHttpStatus = "ответ HTTP "_cp1251;
// The cause texts hold no placeholder, and the caller supplies the brackets around them.
inline constexpr std::string_view kCauseHeaderTooLarge = "заголовок ответа слишком велик"_cp1251;
inline constexpr std::string_view kCauseConflictingLength =
    "заголовки Content-Length противоречат друг другу"_cp1251;
inline constexpr std::string_view kCauseNoProgress = "передача остановилась"_cp1251;
inline constexpr std::string_view kCauseTooLarge = "ответ больше предела размера"_cp1251;

}  // namespace kv::lib::net_text
