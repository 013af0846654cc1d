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

// The forms' controls and the export dialog.
// Копировать в Clipboard
inline constexpr std::string_view kHintCopy =
    "\xCA\xEE\xEF\xE8\xF0\xEE\xE2\xE0\xF2\xFC \xE2 Clipboard";
// Закрыть
inline constexpr std::string_view kClose = "\xC7\xE0\xEA\xF0\xFB\xF2\xFC";
// Редактирование
inline constexpr std::string_view kEdition =
    "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5";
// Новый
inline constexpr std::string_view kHintNew = "\xCD\xEE\xE2\xFB\xE9";
// Взять из Clipboard
inline constexpr std::string_view kHintFromClipboard = "\xC2\xE7\xFF\xF2\xFC \xE8\xE7 Clipboard";
// Взять из текстового файла
inline constexpr std::string_view kHintFromFile =
    "\xC2\xE7\xFF\xF2\xFC \xE8\xE7 \xF2\xE5\xEA\xF1\xF2\xEE\xE2\xEE\xE3\xEE \xF4\xE0\xE9\xEB\xE0";
// Шрифт
inline constexpr std::string_view kHintFont = "\xD8\xF0\xE8\xF4\xF2";
// Сохранить в Clipboard
inline constexpr std::string_view kHintToClipboard =
    "\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC \xE2 Clipboard";
// Сохранить в текстовый файл
inline constexpr std::string_view kHintToFile =
    "\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC \xE2 \xF2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE9 "
    "\xF4\xE0\xE9\xEB";
// Фон
inline constexpr std::string_view kHintBackground = "\xD4\xEE\xED";
// Перенос строк
inline constexpr std::string_view kWordWrap = "\xCF\xE5\xF0\xE5\xED\xEE\xF1 \xF1\xF2\xF0\xEE\xEA";
// Скролл-бар :
inline constexpr std::string_view kScrollBars = "\xD1\xEA\xF0\xEE\xEB\xEB-\xE1\xE0\xF0 : ";
// Гориз.+Верт.
inline constexpr std::string_view kScrollBoth = "\xC3\xEE\xF0\xE8\xE7.+\xC2\xE5\xF0\xF2.";
// Верт
inline constexpr std::string_view kScrollVert = "\xC2\xE5\xF0\xF2";
// Гориз
inline constexpr std::string_view kScrollHorz = "\xC3\xEE\xF0\xE8\xE7";
// Нет
inline constexpr std::string_view kScrollNone = "\xCD\xE5\xF2";
// Текстовые файлы|*.txt|Все файлы|*.*
inline constexpr std::string_view kTextFilter =
    "\xD2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE5 \xF4\xE0\xE9\xEB\xFB|*.txt|\xC2\xF1\xE5 "
    "\xF4\xE0\xE9\xEB\xFB|*.*";
// Текст перед таблицей :
inline constexpr std::string_view kTextBefore =
    "\xD2\xE5\xEA\xF1\xF2 \xEF\xE5\xF0\xE5\xE4 \xF2\xE0\xE1\xEB\xE8\xF6\xE5\xE9 : ";
// Текст после таблицы :
inline constexpr std::string_view kTextAfter =
    "\xD2\xE5\xEA\xF1\xF2 \xEF\xEE\xF1\xEB\xE5 \xF2\xE0\xE1\xEB\xE8\xF6\xFB : ";
// Экспортируемая таблица :
inline constexpr std::string_view kExportedTable =
    "\xDD\xEA\xF1\xEF\xEE\xF0\xF2\xE8\xF0\xF3\xE5\xEC\xE0\xFF \xF2\xE0\xE1\xEB\xE8\xF6\xE0 : ";
// Установить ширину колонок не более, чем
inline constexpr std::string_view kFixedWidthCheck =
    "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC \xF8\xE8\xF0\xE8\xED\xF3 "
    "\xEA\xEE\xEB\xEE\xED\xEE\xEA \xED\xE5 \xE1\xEE\xEB\xE5\xE5, \xF7\xE5\xEC";
// симв.
inline constexpr std::string_view kChars = "\xF1\xE8\xEC\xE2.";
// Формат
inline constexpr std::string_view kMenuFormat = "\xD4\xEE\xF0\xEC\xE0\xF2";
// Автоформатирование колонок по ширине
inline constexpr std::string_view kMenuAutoFormat =
    "\xC0\xE2\xF2\xEE\xF4\xEE\xF0\xEC\xE0\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5 "
    "\xEA\xEE\xEB\xEE\xED\xEE\xEA \xEF\xEE \xF8\xE8\xF0\xE8\xED\xE5";
// Установить фиксированную ширину колонок
inline constexpr std::string_view kMenuFixedWidth =
    "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC \xF4\xE8\xEA\xF1\xE8\xF0\xEE\xE2\xE0\xED\xED\xF3\xFE "
    "\xF8\xE8\xF0\xE8\xED\xF3 \xEA\xEE\xEB\xEE\xED\xEE\xEA";
// Экспорт
inline constexpr std::string_view kMenuExport = "\xDD\xEA\xF1\xEF\xEE\xF0\xF2";
// Интерактивно (в разные форматы)
inline constexpr std::string_view kMenuInteractive =
    "\xC8\xED\xF2\xE5\xF0\xE0\xEA\xF2\xE8\xE2\xED\xEE (\xE2 \xF0\xE0\xE7\xED\xFB\xE5 "
    "\xF4\xEE\xF0\xEC\xE0\xF2\xFB)";
// Прочитать в список значения полей текущей записи
inline constexpr std::string_view kMenuRecord =
    "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xF2\xFC \xE2 \xF1\xEF\xE8\xF1\xEE\xEA "
    "\xE7\xED\xE0\xF7\xE5\xED\xE8\xFF \xEF\xEE\xEB\xE5\xE9 \xF2\xE5\xEA\xF3\xF9\xE5\xE9 "
    "\xE7\xE0\xEF\xE8\xF1\xE8";
// Экспорт данных
inline constexpr std::string_view kExportCaption =
    "\xDD\xEA\xF1\xEF\xEE\xF0\xF2 \xE4\xE0\xED\xED\xFB\xF5";
// Формат :
inline constexpr std::string_view kExportFormat = "\xD4\xEE\xF0\xEC\xE0\xF2 : ";
// Файл :
inline constexpr std::string_view kExportFile = "\xD4\xE0\xE9\xEB : ";
// Строка с названиями колонок
inline constexpr std::string_view kExportCaptionRow =
    "\xD1\xF2\xF0\xEE\xEA\xE0 \xF1 \xED\xE0\xE7\xE2\xE0\xED\xE8\xFF\xEC\xE8 "
    "\xEA\xEE\xEB\xEE\xED\xEE\xEA";
// В кодировке UTF-8
inline constexpr std::string_view kExportUtf8 = "\xC2 \xEA\xEE\xE4\xE8\xF0\xEE\xE2\xEA\xE5 UTF-8";
// Обзор ...
inline constexpr std::string_view kExportBrowse = "\xCE\xE1\xE7\xEE\xF0 ...";
// Текст перед таблицей
inline constexpr std::string_view kExportHeader =
    "\xD2\xE5\xEA\xF1\xF2 \xEF\xE5\xF0\xE5\xE4 \xF2\xE0\xE1\xEB\xE8\xF6\xE5\xE9";
// Текст после таблицы
inline constexpr std::string_view kExportFooter =
    "\xD2\xE5\xEA\xF1\xF2 \xEF\xEE\xF1\xEB\xE5 \xF2\xE0\xE1\xEB\xE8\xF6\xFB";
// Файл уже существует. Заменить ?
inline constexpr std::string_view kExportReplace =
    "\xD4\xE0\xE9\xEB \xF3\xE6\xE5 \xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2. "
    "\xC7\xE0\xEC\xE5\xED\xE8\xF2\xFC ?";
// Не задано имя файла
inline constexpr std::string_view kExportNoFile =
    "\xCD\xE5 \xE7\xE0\xE4\xE0\xED\xEE \xE8\xEC\xFF \xF4\xE0\xE9\xEB\xE0";

}  // namespace kv::lib::viewer_text
