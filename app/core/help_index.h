// The help browser's model: the list of the script language's names and the description text,
// read from the two help files of the program's directory, and the browser's commands over
// them (the entry of a name, the list and description searches, what OK takes). Qt-free: the
// window shows the state after each command, and questions, messages and input boxes go
// through injected functions so that tests answer them.
//
//   HelpBrowser help(prompts);
//   help.Execute(programDir, "Get_Word");   // steps 1-3: files read, the search pending
//   help.Timer1Timer();                     // the first entry shown, then the search
//   help.close(true);                       // step 4-5: OK puts the name on the clipboard
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::app {

namespace help_text {
// Элементы языка скриптов
inline constexpr std::string_view kCaption =
    "\xDD\xEB\xE5\xEC\xE5\xED\xF2\xFB \xFF\xE7\xFB\xEA\xE0 \xF1\xEA\xF0\xE8\xEF\xF2\xEE\xE2";
// Список :
inline constexpr std::string_view kListGroup = "\xD1\xEF\xE8\xF1\xEE\xEA : ";
// Не найден файл :
inline constexpr std::string_view kNotFound =
    "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xF4\xE0\xE9\xEB :";
//    Kvoran_Help_ListFunc.txt
inline constexpr std::string_view kListFileLine = "   Kvoran_Help_ListFunc.txt";
//    Kvoran_Help_Func.txt
inline constexpr std::string_view kFuncFileLine = "   Kvoran_Help_Func.txt";
// Правая кнопка мыши - меню ...
inline constexpr std::string_view kHint =
    "\xCF\xF0\xE0\xE2\xE0\xFF \xEA\xED\xEE\xEF\xEA\xE0 \xEC\xFB\xF8\xE8 - \xEC\xE5\xED\xFE ...";
// Скопировать в Clipboard
inline constexpr std::string_view kCopy =
    "\xD1\xEA\xEE\xEF\xE8\xF0\xEE\xE2\xE0\xF2\xFC \xE2 Clipboard";
// Искать
inline constexpr std::string_view kFind = "\xC8\xF1\xEA\xE0\xF2\xFC";
// вхождение
inline constexpr std::string_view kContains = "\xE2\xF5\xEE\xE6\xE4\xE5\xED\xE8\xE5";
// совпадение
inline constexpr std::string_view kMatches = "\xF1\xEE\xE2\xEF\xE0\xE4\xE5\xED\xE8\xE5";
// в списке ...
inline constexpr std::string_view kInList = "\xE2 \xF1\xEF\xE8\xF1\xEA\xE5 ...";
// Найдено. Yes-устраивает, No-продолжить, Cancel-прервать
inline constexpr std::string_view kFound =
    "\xCD\xE0\xE9\xE4\xE5\xED\xEE. Yes-\xF3\xF1\xF2\xF0\xE0\xE8\xE2\xE0\xE5\xF2, "
    "No-\xEF\xF0\xEE\xE4\xEE\xEB\xE6\xE8\xF2\xFC, Cancel-\xEF\xF0\xE5\xF0\xE2\xE0\xF2\xFC";
// Поиск по вхождению
inline constexpr std::string_view kSearchContains =
    "\xCF\xEE\xE8\xF1\xEA \xEF\xEE \xE2\xF5\xEE\xE6\xE4\xE5\xED\xE8\xFE";
// Поиск по совпадению
inline constexpr std::string_view kSearchMatches =
    "\xCF\xEE\xE8\xF1\xEA \xEF\xEE \xF1\xEE\xE2\xEF\xE0\xE4\xE5\xED\xE8\xFE";
// Введите строку
inline constexpr std::string_view kEnterText =
    "\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xF1\xF2\xF0\xEE\xEA\xF3";
// В списке больше ничего не найдено:
inline constexpr std::string_view kListExhausted =
    "\xC2 \xF1\xEF\xE8\xF1\xEA\xE5 \xE1\xEE\xEB\xFC\xF8\xE5 \xED\xE8\xF7\xE5\xE3\xEE \xED\xE5 "
    "\xED\xE0\xE9\xE4\xE5\xED\xEE: ";
// В описании больше ничего не найдено:
inline constexpr std::string_view kDescriptionExhausted =
    "\xC2 \xEE\xEF\xE8\xF1\xE0\xED\xE8\xE8 \xE1\xEE\xEB\xFC\xF8\xE5 \xED\xE8\xF7\xE5\xE3\xEE "
    "\xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE: ";
inline constexpr std::string_view kListFile = "Kvoran_Help_ListFunc.txt";
inline constexpr std::string_view kFuncFile = "Kvoran_Help_Func.txt";
}  // namespace help_text

enum class HelpAnswer { Yes, No, Cancel };
enum class HelpPane { List, Description };

struct HelpPrompts {
  // The question with Yes, No and Cancel.
  std::function<HelpAnswer(std::string_view text)> ask;
  std::function<void(std::string_view text)> show;
  // An input box: caption, prompt, proposed text; nullopt on Cancel.
  std::function<std::optional<std::string>(std::string_view caption, std::string_view prompt,
                                           std::string_view value)>
      input;
  // Puts a text on the clipboard.
  std::function<void(std::string_view text)> toClipboard;
};

class HelpBrowser {
 public:
  struct Selection {
    int start = 0;
    int length = 0;
  };

  explicit HelpBrowser(HelpPrompts prompts);
  // The window's prompts; tests replace them.
  HelpPrompts& prompts() { return prompts_; }

  // Execute's steps 1 to 3 (the modal run is the window's): the panes hold the files' lines,
  // or their design texts where a file is missing; the search text is kept for Timer1Timer.
  void Execute(const std::string& programDir, std::string_view SearchText);
  // Steps 4 and 5: what OK takes goes to the clipboard; both panes are emptied.
  void close(bool ok);

  const std::vector<std::string>& listLines() const { return list_; }
  // The description, one character a line break (as the rich edit counts).
  const std::string& description() const { return description_; }

  // The pane state the window shows.
  int selectedIndex = -1;
  Selection descriptionSelection;
  HelpPane activePane = HelpPane::List;
  // Set by ShowDescription and the description search: the window scrolls the selection
  // into view (and a few lines further) and clears it.
  bool scrollRequest = false;
  // The pop-up's items.
  bool matchesEnabled = true;  // "совпадение"
  bool inListVisible = false;  // "в списке ..."

  std::string InitialSearch;
  std::string SearchText;
  int ChosenIndex = -1;

  // The position of a name's entry, "[" + the trimmed name + "]" found case-blind; -1 when
  // the name is empty or has no entry.
  int entryOf(std::string_view name) const;

  void Timer1Timer();
  void ShowDescription();
  int Search(int Mode, std::string_view Text);
  int FindInDescription(std::string_view Text);

  void ListFuncClick(int index);
  // True when the window closes with OK, false with Cancel.
  bool ListFuncDblClick(int index);
  void ListFuncEnter();
  void RE_FuncEnter();
  void RE_FuncExit();
  void Clipboard1Click();
  void N3Click();  // "вхождение"
  void N2Click();  // "совпадение"
  void N5Click();  // "в списке ..."

 private:
  void searchWithInput(int mode, std::string_view caption);
  std::string selectedDescriptionText() const;

  HelpPrompts prompts_;
  std::vector<std::string> list_;
  std::string description_;
  std::string upperDescription_;  // upper-cased once a load, for every look-up
};

}  // namespace kv::app
