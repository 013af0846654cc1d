// The settings file "Kvoran.ini" and the state files of the program's directory: their names,
// the sections and keys the main window reads and writes, and the start-up settings read at
// the first tick. Every value goes through the library's INI helpers, which skip a write
// silently when the file cannot be written; the first tick reads its settings in one reading.
#pragma once

#include <string>
#include <string_view>

namespace kv::app {

namespace files {
inline constexpr std::string_view kIni = "Kvoran.ini";
inline constexpr std::string_view kEvalExprLast = "~EvalExpr_Last.txt";
inline constexpr std::string_view kScriptLast = "~Script_Last.pas";
inline constexpr std::string_view kListFilesShort = "~ListFilesShort_Script.txt";
inline constexpr std::string_view kListFilesFull = "~ListFilesFull_Script.txt";
inline constexpr std::string_view kMessageWindowSave = "KvoranWM_001.txt";
}  // namespace files

namespace ini {
inline constexpr const char* kAbout = "ABOUT";
inline constexpr const char* kEval = "EVAL";
inline constexpr const char* kScript = "SCRIPT";
inline constexpr const char* kStart = "START";
inline constexpr const char* kUm = "UM";

// EVAL
inline constexpr const char* kEvalExprResLast = "EvalExprRes_Last";
inline constexpr const char* kLeftJustifyRes = "Yes_taLeftJustify_EvalExprRes";
inline constexpr const char* kClearEvalExpr = "YesClear_EvalExpr";
inline constexpr const char* kToClipboardRes = "YesToClipboard_EvalExprRes";
// SCRIPT
inline constexpr const char* kSyntax = "Syntax";
inline constexpr const char* kListFilesVisible = "ListFiles_Visible";
inline constexpr const char* kFnScript = "fnScript";
// START
inline constexpr const char* kYesMaximized = "YesMaximized";
inline constexpr const char* kYesRestore = "YesRestore";
inline constexpr const char* kGoToScripts = "GoTo_Scripts";
inline constexpr const char* kGoToLast = "GoTo_Last";
inline constexpr const char* kWinLeft = "Win_Left";
inline constexpr const char* kWinTop = "Win_Top";
inline constexpr const char* kWinWidth = "Win_Width";
inline constexpr const char* kWinHeight = "Win_Height";
inline constexpr const char* kPageIndexLast = "PageIndex_Last";
// UM
inline constexpr const char* kUmYesClipboard = "YesClipboard";
inline constexpr const char* kUmYesRound = "UM_YesRound";
inline constexpr const char* kUmResPrecis = "UM_Res_Precis";
}  // namespace ini

// ProgramDir + name.
std::string programFile(std::string_view programDir, std::string_view name);

// The window's bounds in screen pixels.
struct WindowBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowBounds&) const = default;
};

// What the first tick reads from the settings file in normal mode. Defaults are those of a
// missing file; the window bounds default to the window's current ones.
struct StartSettings {
  // EVAL
  std::string evalExprResLast;
  bool leftJustifyRes = false;
  bool clearEvalExpr = true;
  bool toClipboardRes = false;
  // SCRIPT
  int syntax = 0;
  bool listFilesVisible = true;
  std::string fnScript;
  // START
  bool yesMaximized = false;
  bool yesRestore = false;
  bool goToScripts = false;
  bool goToLast = false;
  WindowBounds bounds;
  int pageIndexLast = 0;
  // UM
  bool umYesClipboard = false;
  bool umYesRound = false;
  std::string umResPrecis = "5";
};

// Reads every key above from the settings file; currentBounds stands in for missing bounds.
StartSettings ReadStartSettings(const std::string& iniName, const WindowBounds& currentBounds);

// The syntax combo index: a negative value or one above lastIndex becomes 0.
int ClampSyntaxIndex(int n, int lastIndex);

// The page shown after the start: with goToLast a stored page p with 0 < p <= lastPage, then
// with goToScripts (after goToLast cleared it) page 1; else the page shown now.
int StartPageIndex(const StartSettings& s, int currentPage, int lastPage);

// The precision field's value: the blank-trimmed text when it reads as a number, else "5".
std::string PrecisionText(std::string_view stored);

// The ABOUT section written at creation, in its order; DATE_STOP is written empty.
void WriteAboutSection(const std::string& iniName, const std::string& programDir,
                       const std::string& startDateTime);

// The mutually exclusive pairs of the settings page: a user's click that checks one box
// unchecks its partner and writes both keys at once.
void WriteExclusivePair(const std::string& iniName, const char* checkedKey, const char* partnerKey);

}  // namespace kv::app
