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

#include "platform/cp1251_text.h"
#include "platform/file_names.h"

namespace kv::app {

namespace help_text {

using namespace kv::cp1251::literals;

inline constexpr std::string_view kCaption = "Элементы языка скриптов"_cp1251;
inline constexpr std::string_view kListGroup = "Список : "_cp1251;
inline constexpr std::string_view kNotFound = "Не найден файл :"_cp1251;
//    Kvoran_Help_ListFunc.txt
inline constexpr std::string_view kListFileLine = "   Kvoran_Help_ListFunc.txt";
//    Kvoran_Help_Func.txt
inline constexpr std::string_view kFuncFileLine = "   Kvoran_Help_Func.txt";
inline constexpr std::string_view kHint = "Правая кнопка мыши - меню ..."_cp1251;
inline constexpr std::string_view kCopy = "Скопировать в Clipboard"_cp1251;
inline constexpr std::string_view kFind = "Искать"_cp1251;
inline constexpr std::string_view kContains = "вхождение"_cp1251;
inline constexpr std::string_view kMatches = "совпадение"_cp1251;
inline constexpr std::string_view kInList = "в списке ..."_cp1251;
inline constexpr std::string_view kFound =
    "Найдено. Yes-устраивает, No-продолжить, Cancel-прервать"_cp1251;
inline constexpr std::string_view kSearchContains = "Поиск по вхождению"_cp1251;
inline constexpr std::string_view kSearchMatches = "Поиск по совпадению"_cp1251;
inline constexpr std::string_view kEnterText = "Введите строку"_cp1251;
inline constexpr std::string_view kListExhausted = "В списке больше ничего не найдено: "_cp1251;
inline constexpr std::string_view kDescriptionExhausted =
    "В описании больше ничего не найдено: "_cp1251;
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
  // Shows the panes' state at once: called before each question, which asks about what the
  // panes show.
  std::function<void()> present;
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
  // The help files ship with the program: each is read from programDir when it holds it, else
  // from shippedDir (beside the executable).
  void Execute(const std::string& programDir, std::string_view SearchText,
               const std::string& shippedDir = kv::executableDir());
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
  // Shows the hit, then asks about it.
  HelpAnswer askFound();
  std::string selectedDescriptionText() const;

  HelpPrompts prompts_;
  std::vector<std::string> list_;
  std::string description_;
  std::string upperDescription_;  // upper-cased once a load, for every look-up
};

}  // namespace kv::app
