// The calculator's own user-interface texts: written here as UTF-8, stored in the program as
// CP1251 bytes (encoded while compiling, platform/cp1251_text.h).
#pragma once

#include <string_view>

#include "platform/cp1251_text.h"

namespace kv::app::text {

using namespace kv::cp1251::literals;

// Main window caption: "Programmable Calculator (with built-in interpreter)".
inline constexpr std::string_view kCaption =
    "Программируемый Калькулятор (с встроенным интерпретатором)"_cp1251;
// Captions of the four page tabs: evaluate, run, convert and settings.
inline constexpr std::string_view kPageEval = "Вычислить"_cp1251;
inline constexpr std::string_view kPageRun = "Выполнить"_cp1251;
inline constexpr std::string_view kPageConvert = "Конвертировать"_cp1251;
inline constexpr std::string_view kPageSettings = "Настройка"_cp1251;
// Expression menu with its evaluate and restore-last items.
inline constexpr std::string_view kMenuExpr = "Выражение"_cp1251;
inline constexpr std::string_view kMenuEvaluate = "Вычислить"_cp1251;
inline constexpr std::string_view kMenuRestoreLast = "Вернуть последнее"_cp1251;
// Script menu and its items: new, open, save, save as, error check and run.
inline constexpr std::string_view kMenuScript = "Скрипт"_cp1251;
inline constexpr std::string_view kMenuNew = "Новый"_cp1251;
inline constexpr std::string_view kMenuOpen = "Открыть"_cp1251;
inline constexpr std::string_view kMenuSave = "Сохранить"_cp1251;
inline constexpr std::string_view kMenuSaveAs = "Сохранить, как"_cp1251;
inline constexpr std::string_view kMenuCheck = "Контроль ошибок"_cp1251;
inline constexpr std::string_view kMenuRun = "Выполнить"_cp1251;
// Message-window menu with its show and hide items.
inline constexpr std::string_view kMenuMsgWindow = "Окно сообщений"_cp1251;
inline constexpr std::string_view kMenuShow = "Показать"_cp1251;
inline constexpr std::string_view kMenuHide = "Скрыть"_cp1251;
// File-list menu; its show and hide items are written in lower case, apart from the capitalised
// pair above.
inline constexpr std::string_view kMenuFileList = "Список файлов"_cp1251;
inline constexpr std::string_view kMenuShowLower = "показать"_cp1251;
inline constexpr std::string_view kMenuHideLower = "спрятать"_cp1251;
// Help items: the list of procedures, functions and constants, a search among them, and the list
// of supported programming languages.
inline constexpr std::string_view kMenuHelpList = "Список процедур, функций, констант"_cp1251;
inline constexpr std::string_view kMenuHelpFind =
    "Найти среди функций, процедур, констант ..."_cp1251;
inline constexpr std::string_view kMenuLanguages =
    "Список поддерживаемых языков программирования"_cp1251;
// Conversion menu: the unit-conversion script and the text file holding the tree of conversion
// operations.
inline constexpr std::string_view kMenuConvert = "Конвертация"_cp1251;
inline constexpr std::string_view kMenuConvScript = "Скрпит для конвертации Ед.Изм."_cp1251;
inline constexpr std::string_view kMenuConvTree =
    "Текстовый файл (дерево операций конвертации)"_cp1251;
// Settings page, start-up group. Its boxes read: maximize the window, restore its previous
// position, go to the "Run" tab, go to the last tab, and load the unit-conversion functions. The
// trailing " : " is part of the caption.
inline constexpr std::string_view kGroupStart = "При запуске программы : "_cp1251;
inline constexpr std::string_view kCbMaximized = "Окно: Максимизировать"_cp1251;
inline constexpr std::string_view kCbRestore = "Окно: Восстановить предыд.положение"_cp1251;
inline constexpr std::string_view kCbGoToScripts = "Перейти на вкладку \"Выполнить\""_cp1251;
inline constexpr std::string_view kCbGoToLast = "Перейти на послед.вкладку"_cp1251;
inline constexpr std::string_view kCbLoadFunc = "Загружать функции конверт. ед.изм."_cp1251;
// Settings page, calculation group: align the calculation result to the left. The text keeps its
// trailing blank.
inline constexpr std::string_view kGroupEval = "Вычисления :"_cp1251;
inline constexpr std::string_view kCbEvalResAlign =
    "Результат вычислений выравнивать влево "_cp1251;
// Hint on the result field: a double mouse click saves the result to the clipboard.
inline constexpr std::string_view kResHint =
    "Результат. Двойной щелчок мышки - сохранить в Clipboard"_cp1251;
// Expression group and its two boxes: clear, and to the clipboard.
inline constexpr std::string_view kGroupExpr = "Выражение : "_cp1251;
inline constexpr std::string_view kCbClear = "Очищать"_cp1251;
inline constexpr std::string_view kCbToClipboard = "в Clipboard"_cp1251;
// Question asked when the script text has been changed: save it?
inline constexpr std::string_view kAskSaveScript =
    "Текст скрипта был изменен. Желаете сохранить ?"_cp1251;
// Prefix with a trailing blank, so the file name can be appended straight after it.
inline constexpr std::string_view kFileNotFound = "Файл не найден: "_cp1251;
// Caption prefixes that end in ": ", so a file or expression can follow them directly.
inline constexpr std::string_view kScriptCaption = "Текст скрипта: "_cp1251;
inline constexpr std::string_view kCalcCaption = "Калькулятор: "_cp1251;

// ---- the script page

inline constexpr std::string_view kAskContinue = "Текст был модифицирован. Продолжим ?"_cp1251;
// Calculator caption without a suffix, and the editor group's caption as laid out in design.
inline constexpr std::string_view kCalcCaptionBare = "Калькулятор"_cp1251;
inline constexpr std::string_view kScriptCaptionDesign = "Текст скрипта :"_cp1251;
// Menu item and hint for stopping a running script.
inline constexpr std::string_view kMenuStop = "Остановить"_cp1251;
inline constexpr std::string_view kHintStop = "Остановить скрипт"_cp1251;
// Hints of the script page's toolbar: new, open, save, editor syntax, syntax error check, run, and
// the help list.
inline constexpr std::string_view kHintNew = "Новый скрипт"_cp1251;
inline constexpr std::string_view kHintOpen = "Открыть скрипт"_cp1251;
inline constexpr std::string_view kHintSave = "Сохранить скрипт"_cp1251;
inline constexpr std::string_view kHintSyntax = "Синтаксис редактора"_cp1251;
inline constexpr std::string_view kHintCheck = "Контроль синтаксических ошибок"_cp1251;
inline constexpr std::string_view kHintRun = "Выполнить скрипт"_cp1251;
inline constexpr std::string_view kHintHelp = "Список процедур, функций и констант ..."_cp1251;
// The open and save dialogs' filter.
inline constexpr std::string_view kScriptFilter =
    "PAS-файлы|*.pas|C-файлы|*.c|VB-файлы|*.vb|JScript-файлы|*.js|Текстовые файлы|*.txt|"
    "Скрипт для конверт. Ед.Изм.|Kvoran_UM_Script.pas|Все файлы|*.*"_cp1251;
// The template's body line, as it stands.
inline constexpr std::string_view kTemplateBody = "  //Тескт скрипта"_cp1251;
// Sample greeting followed by "result of the calculation=".
inline constexpr std::string_view kSampleResult = "Привет ! Результат вычисления="_cp1251;

// Plain ASCII texts, kept here with the other UI strings: the OLE Automation label and the
// three-dot text.
inline constexpr std::string_view kOleAutomation = "OLE Automation"_cp1251;
inline constexpr std::string_view kClockPending = "..."_cp1251;

}  // namespace kv::app::text
