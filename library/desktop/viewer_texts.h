// The viewers' own texts, written as UTF-8 and stored as CP1251 bytes.
#pragma once

#include <string_view>

#include "platform/cp1251_text.h"

namespace kv::lib::viewer_text {

using namespace kv::cp1251::literals;

// prepareShowList appends the list's line count to this prefix, hence the trailing space.
inline constexpr std::string_view kListCountPrefix = "Кол-во строк = "_cp1251;
// The whole count label of the select mode for an empty list; prepareSelectFromList replaces it
// with the choice prompt once the list has lines.
inline constexpr std::string_view kListCountEmpty = "Кол-во строк = 0"_cp1251;
inline constexpr std::string_view kListChoice = "Ваш выбор"_cp1251;
// The grid's count prefix has no space before the equals sign; prepareGridView appends "0" first,
// then the copy's row count, fixed row included.
inline constexpr std::string_view kGridCountPrefix = "Кол-во строк= "_cp1251;
// Shown by setFixedGridColumnWidths when the width text is not a number; the grid then keeps its
// widths.
inline constexpr std::string_view kBadColumnWidth = "Некорректная ширина колонок"_cp1251;
// Shown by currentRecordLines when the current row is fixed or past the last row.
inline constexpr std::string_view kNoRowSelected = "Строка таблицы не выбрана"_cp1251;
// The head List_View gets when showCurrentRecord lists a row's NAME=value lines.
inline constexpr std::string_view kRecordHead = "Значения полей текущей строки таблицы"_cp1251;
// RecordingViewers writes this as every list run's caption, since the list state carries none.
inline constexpr std::string_view kListCaption = "Список"_cp1251;
// Logged as the text viewer's caption when the state's own caption is empty.
inline constexpr std::string_view kTextCaption = "Текст"_cp1251;
inline constexpr std::string_view kGridCaption = "Таблица"_cp1251;

// The forms' controls and the export dialog.
inline constexpr std::string_view kHintCopy = "Копировать в Clipboard"_cp1251;
inline constexpr std::string_view kClose = "Закрыть"_cp1251;
inline constexpr std::string_view kEdition = "Редактирование"_cp1251;
inline constexpr std::string_view kHintNew = "Новый"_cp1251;
inline constexpr std::string_view kHintFromClipboard = "Взять из Clipboard"_cp1251;
inline constexpr std::string_view kHintFromFile = "Взять из текстового файла"_cp1251;
inline constexpr std::string_view kHintFont = "Шрифт"_cp1251;
inline constexpr std::string_view kHintToClipboard = "Сохранить в Clipboard"_cp1251;
inline constexpr std::string_view kHintToFile = "Сохранить в текстовый файл"_cp1251;
inline constexpr std::string_view kHintBackground = "Фон"_cp1251;
inline constexpr std::string_view kWordWrap = "Перенос строк"_cp1251;
inline constexpr std::string_view kScrollBars = "Скролл-бар : "_cp1251;
inline constexpr std::string_view kScrollBoth = "Гориз.+Верт."_cp1251;
inline constexpr std::string_view kScrollVert = "Верт"_cp1251;
inline constexpr std::string_view kScrollHorz = "Гориз"_cp1251;
inline constexpr std::string_view kScrollNone = "Нет"_cp1251;
// Descriptions and patterns alternate, all separated by '|', giving two entries: text files and
// all files.
inline constexpr std::string_view kTextFilter = "Текстовые файлы|*.txt|Все файлы|*.*"_cp1251;
inline constexpr std::string_view kTextBefore = "Текст перед таблицей : "_cp1251;
inline constexpr std::string_view kTextAfter = "Текст после таблицы : "_cp1251;
inline constexpr std::string_view kExportedTable = "Экспортируемая таблица : "_cp1251;
// The label beside the width box; kChars follows the box. Each literal here is a constant
// expression, so its CP1251 bytes are fixed at compile time.
inline constexpr std::string_view kFixedWidthCheck =
    "Установить ширину колонок не более, чем"_cp1251;
inline constexpr std::string_view kChars = "симв."_cp1251;
inline constexpr std::string_view kMenuFormat = "Формат"_cp1251;
inline constexpr std::string_view kMenuAutoFormat = "Автоформатирование колонок по ширине"_cp1251;
inline constexpr std::string_view kMenuFixedWidth =
    "Установить фиксированную ширину колонок"_cp1251;
inline constexpr std::string_view kMenuExport = "Экспорт"_cp1251;
inline constexpr std::string_view kMenuInteractive = "Интерактивно (в разные форматы)"_cp1251;
inline constexpr std::string_view kMenuRecord =
    "Прочитать в список значения полей текущей записи"_cp1251;
inline constexpr std::string_view kExportCaption = "Экспорт данных"_cp1251;
inline constexpr std::string_view kExportFormat = "Формат : "_cp1251;
inline constexpr std::string_view kExportFile = "Файл : "_cp1251;
inline constexpr std::string_view kExportCaptionRow = "Строка с названиями колонок"_cp1251;
inline constexpr std::string_view kExportUtf8 = "В кодировке UTF-8"_cp1251;
inline constexpr std::string_view kExportBrowse = "Обзор ..."_cp1251;
inline constexpr std::string_view kExportHeader = "Текст перед таблицей"_cp1251;
inline constexpr std::string_view kExportFooter = "Текст после таблицы"_cp1251;
inline constexpr std::string_view kExportReplace = "Файл уже существует. Заменить ?"_cp1251;
inline constexpr std::string_view kExportNoFile = "Не задано имя файла"_cp1251;

}  // namespace kv::lib::viewer_text
