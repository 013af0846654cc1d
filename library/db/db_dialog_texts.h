// The database dialogs' texts, written as UTF-8 and stored as CP1251 bytes.
#pragma once

#include <string_view>

#include "platform/cp1251_text.h"

namespace kv::lib::db_dialog_text {

using namespace kv::cp1251::literals;

// The _cp1251 texts are CP1251 bytes, one byte per Cyrillic letter, so a view's size counts
// letters, not UTF-8 bytes. This caption means "Dataset contents".
inline constexpr std::string_view kQueryCaption = "Содержание Набора Данных"_cp1251;
inline constexpr std::string_view kPageData = "Данные"_cp1251;
// SQL
inline constexpr std::string_view kPageSql = "SQL";
// Means "Refresh"; it is the same text as kMenuRefresh.
inline constexpr std::string_view kHintRefresh = "Обновить"_cp1251;
// Means "Export to various formats ...".
inline constexpr std::string_view kHintExportFormats = "Экспорт в разные форматы ..."_cp1251;
// Means "Field names/column names".
inline constexpr std::string_view kFieldNamesCheck = "Имена полей/имена колонок"_cp1251;
inline constexpr std::string_view kBoxBefore = "Текст перед таблицей : "_cp1251;
inline constexpr std::string_view kBoxAfter = "Текст после таблицы : "_cp1251;
inline constexpr std::string_view kBoxExported = "Экспортируемая таблица : "_cp1251;
// Means "Double click on a cell: view in a separate window ...".
inline constexpr std::string_view kHintQueryGrid =
    "Двойной щелчок по ячейке - посмотреть в отдельном окне ..."_cp1251;
// Means "Number of rows = "; the trailing blank separates it from what follows.
inline constexpr std::string_view kCountPrefix = "Кол-во строк = "_cp1251;
// Means "Set column width no more than"; kChars means "chars.".
inline constexpr std::string_view kWidthCheck = "Установить ширину колонок не более, чем"_cp1251;
inline constexpr std::string_view kChars = "симв."_cp1251;
inline constexpr std::string_view kBoxParams = "Параметры : "_cp1251;
inline constexpr std::string_view kHintParams = "Двойной щелчок - редактировать ..."_cp1251;
inline constexpr std::string_view kRefreshParams = "Обновить параметры"_cp1251;
inline constexpr std::string_view kBoxSql = "SQL-текст : "_cp1251;
// Means "Data", the same text as kPageData.
inline constexpr std::string_view kMenuData = "Данные"_cp1251;
inline constexpr std::string_view kMenuRefresh = "Обновить"_cp1251;
inline constexpr std::string_view kMenuFieldValue =
    "Открыть содержание поля в отдельном окне"_cp1251;
// Means "Read the current record's field values into a list"; kPopupRecordValues says the same
// with the words reordered.
inline constexpr std::string_view kMenuRecordValues =
    "Прочитать значения полей текущей записи в список"_cp1251;
inline constexpr std::string_view kMenuStructure = "Структура набора данных"_cp1251;
inline constexpr std::string_view kMenuFieldNames = "прочитать имена полей в список"_cp1251;
// Means "read field names and their types into a list".
inline constexpr std::string_view kMenuFieldTypes =
    "прочитать имена полей и их типы в список"_cp1251;
// SQL
inline constexpr std::string_view kMenuSql = "SQL";
inline constexpr std::string_view kMenuEdit = "Редактировать"_cp1251;
inline constexpr std::string_view kMenuSqlText = "SQL-текст"_cp1251;
inline constexpr std::string_view kMenuParams = "Параметры"_cp1251;
inline constexpr std::string_view kMenuExport = "Экспорт"_cp1251;
// Means "to Excel (OLE), as is"; the next text means "all columns as text".
inline constexpr std::string_view kMenuExcelTyped = "в Excel (OLE), как есть"_cp1251;
inline constexpr std::string_view kMenuExcelText = "в Excel (OLE), все колонки текстовые"_cp1251;
inline constexpr std::string_view kMenuInteractiveFormats =
    "Интерактивно (в разные форматы)"_cp1251;
inline constexpr std::string_view kPopupRecordValues =
    "Прочитать в список значения полей текущей записи"_cp1251;
inline constexpr std::string_view kFieldValueCaption =
    "Информация из открытого набора данных"_cp1251;
inline constexpr std::string_view kFieldValueHead = "Значение поля : "_cp1251;
inline constexpr std::string_view kFieldListHead = "Список полей открытого набора данных"_cp1251;
// Means "Dataset is not open".
inline constexpr std::string_view kNotOpen = "Набор данных не открыт"_cp1251;
inline constexpr std::string_view kRecordValuesHead =
    "Значения полей текущей записи открытого набора данных"_cp1251;
inline constexpr std::string_view kEnterParams = "Введите значения параметров"_cp1251;
// Means "Heading". askExportHeading passes it as the input box's title, with kHeadingPrompt
// ("Enter a string") as the prompt and kHeadingDefault as the preset text.
inline constexpr std::string_view kHeadingTitle = "Заголовок"_cp1251;
inline constexpr std::string_view kHeadingPrompt = "Введите строку"_cp1251;
// ???
inline constexpr std::string_view kHeadingDefault = "???";
// Means "Editing a database table".
inline constexpr std::string_view kTableCaption = "Редактирование таблицы Базы Данных"_cp1251;
inline constexpr std::string_view kBoxExcel = "Экспорт в Excel (OLE) : "_cp1251;
inline constexpr std::string_view kHintExcel = "Экспорт в Excel (OLE)"_cp1251;
inline constexpr std::string_view kAllText = "Все колонки - текстовые"_cp1251;
inline constexpr std::string_view kHintMemoGrid = "Двойной щелчок - редактировать MEMO-поле"_cp1251;
inline constexpr std::string_view kMenuRefreshScreen = "Обновить на экране"_cp1251;
inline constexpr std::string_view kMenuEditMemo = "Редактировать MEMO-поле"_cp1251;
inline constexpr std::string_view kMenuExcel = "в Excel (OLE)"_cp1251;
inline constexpr std::string_view kMenuInteractive = "Интерактивно"_cp1251;
inline constexpr std::string_view kMemoCaption = "Содержание MEMO-поля"_cp1251;
// Means "This is not a MEMO field ...".
inline constexpr std::string_view kNotMemo = "Это - не MEMO-поле ..."_cp1251;
inline constexpr std::string_view kHintCopy = "Скопировать в Clipboard"_cp1251;
inline constexpr std::string_view kHintPaste = "Взять из Clipboard"_cp1251;
// Means "Clipboard is empty ...".
inline constexpr std::string_view kClipboardEmpty = "Clipboard пуст ..."_cp1251;
inline constexpr std::string_view kInputCaption = "Ввод информации в список"_cp1251;
inline constexpr std::string_view kParamColumn = "Параметр"_cp1251;
inline constexpr std::string_view kValueColumn = "Значение"_cp1251;
// Means "Auto-format columns".
inline constexpr std::string_view kHintResize = "Автоформатирование колонок"_cp1251;

}  // namespace kv::lib::db_dialog_text
