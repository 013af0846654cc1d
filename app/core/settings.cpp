/*
 * Reads the start-up settings in one pass over the settings file, and writes the ABOUT section and
 * the exclusive checkbox pairs as single batched commits. It also holds three pure helpers that
 * range-check the syntax index, choose the start page and check the precision text.
 * ReadStartSettings opens one IniReads and sends every key through three small lambdas. The
 * writers queue their keys in an IniWrites, which touches the file only when commit is called.
 */
#include "app/core/settings.h"

#include "app/core/product_info.h"
#include "library/files/ini_file.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"

namespace kv::app {

using namespace kv::lib;

// No separator is inserted, so programDir must already end with one, or the name is glued onto the
// last directory's name.
std::string programFile(std::string_view programDir, std::string_view name) {
  std::string path(programDir);
  path += name;
  return path;
}

StartSettings ReadStartSettings(const std::string& iniName, const WindowBounds& currentBounds) {
  StartSettings s;
  // One reading of the file for every key (the file may hold large values).
  const IniReads file(iniName);
  // All three lambdas share the one reading. Each default equals the StartSettings member default,
  // except the bounds, so an absent key leaves the struct as if default-built.
  auto str = [&](const char* section, const char* key, const std::string& def) {
    return file.getString(section, key, def, true);
  };
  auto flag = [&](const char* section, const char* key, bool def) {
    return file.getBoolean(section, key, def);
  };
  auto num = [&](const char* section, const char* key, int def) {
    return file.getInteger(section, key, def);
  };
  s.evalExprResLast = str(ini::kEval, ini::kEvalExprResLast, "");
  s.leftJustifyRes = flag(ini::kEval, ini::kLeftJustifyRes, false);
  s.clearEvalExpr = flag(ini::kEval, ini::kClearEvalExpr, true);
  s.toClipboardRes = flag(ini::kEval, ini::kToClipboardRes, false);

  // Stored as read, with no range check, so a hand-edited file can put any integer here.
  s.syntax = num(ini::kScript, ini::kSyntax, 0);
  s.listFilesVisible = flag(ini::kScript, ini::kListFilesVisible, true);
  s.fnScript = str(ini::kScript, ini::kFnScript, "");

  s.yesMaximized = flag(ini::kStart, ini::kYesMaximized, false);
  s.yesRestore = flag(ini::kStart, ini::kYesRestore, false);
  s.goToScripts = flag(ini::kStart, ini::kGoToScripts, false);
  s.goToLast = flag(ini::kStart, ini::kGoToLast, false);
  // Each side falls back on its own: a file holding only Win_Left keeps the current top, width and
  // height.
  s.bounds = {num(ini::kStart, ini::kWinLeft, currentBounds.left),
              num(ini::kStart, ini::kWinTop, currentBounds.top),
              num(ini::kStart, ini::kWinWidth, currentBounds.width),
              num(ini::kStart, ini::kWinHeight, currentBounds.height)};
  s.pageIndexLast = num(ini::kStart, ini::kPageIndexLast, 0);

  s.umYesClipboard = flag(ini::kUm, ini::kUmYesClipboard, false);
  s.umYesRound = flag(ini::kUm, ini::kUmYesRound, false);
  // Kept as raw text; PrecisionText is what turns a non-number into "5".
  s.umResPrecis = str(ini::kUm, ini::kUmResPrecis, "5");
  return s;
}

// An out-of-range value resets to 0 rather than to the nearest end. With lastIndex 5: -1 gives 0,
// 6 gives 0, 3 gives 3.
int ClampSyntaxIndex(int n, int lastIndex) {
  return n < 0 || n > lastIndex ? 0 : n;
}

// goToLast wins over goToScripts even when no stored page is used. With goToLast and goToScripts
// both set and pageIndexLast 0, the result is currentPage, not 1. With pageIndexLast 3 and
// lastPage 4, the result is 3. Page 0 is never restored through goToLast, because the test is
// strictly greater than 0.
int StartPageIndex(const StartSettings& s, int currentPage, int lastPage) {
  int page = currentPage;
  bool goToScripts = s.goToScripts;
  if (s.goToLast) {
    goToScripts = false;
    if (s.pageIndexLast > 0 && s.pageIndexLast <= lastPage) page = s.pageIndexLast;
  }
  if (goToScripts) page = 1;
  return page;
}

// Surrounding blanks are trimmed before the test and are absent from the result: " 7 " gives "7",
// "abc" gives "5".
std::string PrecisionText(std::string_view stored) {
  std::string text = AllTrim(stored);
  return IsNumber(text) ? text : std::string("5");
}

void WriteAboutSection(const std::string& iniName, const std::string& programDir,
                       const std::string& startDateTime) {
  // The four maker lines identify this build's makers; nothing reads the section.
  const std::pair<const char*, std::string> about[] = {
      {"PRG", "Calculator"},
      {"OS", "Win-95/98/2000/XP"},
      {"Version", "1.58  (19.05.2009)"},
      {"Status", "Freeware"},
      {"Author", "Kvoran developers"},
      {"Author_Short", "Kvoran"},
      {"WWW", std::string(kProductWebAddress)},
      {"E-mail", "kvoran@example.org"},
      {"DIR", programDir},
      {"DATE_START", startDateTime},
      {"DATE_STOP", ""},
  };
  // One reading and one writing of the file for the eleven keys, in their order: a key at a
  // time would read and write a large file eleven times before the start goes on.
  IniWrites writes;
  // putString only queues the key; the file is read and written once, by commit, with the keys in
  // array order.
  for (const auto& [key, value] : about) writes.putString(ini::kAbout, key, value);
  writes.commit(iniName);
}

// Both keys go out in one commit: the checked key true and its partner false.
void WriteExclusivePair(const std::string& iniName, const char* checkedKey,
                        const char* partnerKey) {
  IniWrites writes;
  writes.putBoolean(ini::kStart, checkedKey, true);
  writes.putBoolean(ini::kStart, partnerKey, false);
  writes.commit(iniName);
}

}  // namespace kv::app
