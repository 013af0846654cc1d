/*
 * Models the help browser's window, which has a list of names and a description text. Execute
 * resets the selection state, loads both panes and keeps an upper-cased copy of the description.
 * Timer1Timer then selects the first entry and runs the pending search. Searches walk the list or
 * the description, depending on activePane, and ask about each hit through the injected prompts.
 * close copies to the clipboard what ChosenIndex points at and then empties the panes.
 */
#include "app/core/help_index.h"

#include <utility>

#include "library/strings/str_basics.h"
#include "platform/file_io.h"
#include "platform/line_list.h"

namespace kv::app {
namespace {

using namespace help_text;

// Gives nothing when the file cannot be read, so the caller can show the design text instead.
std::optional<LineList> readLines(const std::string& path) {
  const std::optional<std::string> bytes = kv::readStateFile(kv::osPath(path));
  if (!bytes) return std::nullopt;
  LineList lines;
  lines.setText(*bytes);
  return lines;
}

// Joins with a single '\n', so each line break counts as one character, which is how the
// description's selection offsets count. The reserve adds one byte per line for the breaks.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// The list search's comparison: both sides upper-cased and blank-trimmed; Mode 0 contains,
// Mode 1 begins with.
bool listMatches(std::string_view entry, const std::string& upperText, int mode) {
  // The caller passes upperText already upper-cased and trimmed. Mode 1 means "begins with", and
  // every other value means "contains".
  const std::string e = lib::AllTrim(lib::UpCaseCyrLatStr(entry));
  return mode == 1 ? e.starts_with(upperText) : e.find(upperText) != std::string::npos;
}

}  // namespace

HelpBrowser::HelpBrowser(HelpPrompts prompts) : prompts_(std::move(prompts)) {}

// State from the previous opening is cleared first, so a stale selection or ChosenIndex cannot
// reach close.
void HelpBrowser::Execute(const std::string& programDir, std::string_view SearchText_,
                          const std::string& shippedDir) {
  InitialSearch.clear();
  ChosenIndex = -1;
  selectedIndex = -1;
  descriptionSelection = {};
  activePane = HelpPane::List;
  // A missing file shows its pane's design text, at every opening.
  if (std::optional<LineList> names = readLines(kv::shippedFile(programDir, kListFile, shippedDir)))
    list_ = std::move(names->lines());
  else
    list_ = {std::string(kNotFound), std::string(), std::string(kListFileLine)};
  if (std::optional<LineList> text = readLines(kv::shippedFile(programDir, kFuncFile, shippedDir)))
    description_ = joinLines(text->lines());
  else
    description_ = std::string(kNotFound) + "\n\n" + std::string(kFuncFileLine);
  // Positions found in this copy are used as offsets into description_ by selectedDescriptionText,
  // so the two texts must stay byte-aligned.
  upperDescription_ = lib::UpCaseCyrLatStr(description_);
  InitialSearch = lib::Trim(SearchText_);
}

// A negative ChosenIndex means the description pane was chosen last, so its selected text is
// copied. Otherwise the trimmed list name is copied. An empty text is never copied.
void HelpBrowser::close(bool ok) {
  if (ok) {
    if (ChosenIndex < 0) {
      const std::string selected = selectedDescriptionText();
      if (!selected.empty() && prompts_.toClipboard) prompts_.toClipboard(selected);
    } else if (selectedIndex >= 0 && selectedIndex < static_cast<int>(list_.size())) {
      const std::string name = lib::Trim(list_[static_cast<std::size_t>(selectedIndex)]);
      if (!name.empty() && prompts_.toClipboard) prompts_.toClipboard(name);
    }
  }
  list_.clear();
  description_.clear();
  upperDescription_.clear();
  selectedIndex = -1;
  descriptionSelection = {};
}

// For example, "trim " looks for "[TRIM]" and gives the first occurrence.
int HelpBrowser::entryOf(std::string_view name) const {
  const std::string trimmed = lib::Trim(name);
  if (trimmed.empty()) return -1;
  const std::size_t p = upperDescription_.find("[" + lib::UpCaseCyrLatStr(trimmed) + "]");
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

HelpAnswer HelpBrowser::askFound() {
  if (prompts_.present) prompts_.present();
  // Without an ask prompt the answer is Cancel, which ends either search at its first hit.
  return prompts_.ask ? prompts_.ask(kFound) : HelpAnswer::Cancel;
}

std::string HelpBrowser::selectedDescriptionText() const {
  // A negative start turns into a huge size_t here and yields an empty text. substr shortens a
  // length that runs past the end.
  const auto start = static_cast<std::size_t>(descriptionSelection.start);
  if (descriptionSelection.length <= 0 || start >= description_.size()) return {};
  return description_.substr(start, static_cast<std::size_t>(descriptionSelection.length));
}

// ListFuncEnter sets ChosenIndex to the index just selected, so OK takes the first name unless the
// search moves the selection.
void HelpBrowser::Timer1Timer() {
  if (!list_.empty()) {
    selectedIndex = 0;
    ShowDescription();
  }
  ListFuncEnter();
  if (!InitialSearch.empty()) Search(0, InitialSearch);
}

void HelpBrowser::ShowDescription() {
  if (selectedIndex < 0 || selectedIndex >= static_cast<int>(list_.size())) return;
  const std::string name = lib::Trim(list_[static_cast<std::size_t>(selectedIndex)]);
  if (name.empty()) return;
  const int p = entryOf(name);
  if (p < 0) return;
  // Two is added for the brackets: "Trim" found at 40 gives the selection {40, 6}. When no entry
  // exists, the previous selection stays.
  descriptionSelection = {p, static_cast<int>(name.size()) + 2};
  scrollRequest = true;
  activePane = HelpPane::List;
}

// Each matching entry from the top is shown and asked about: Yes accepts it, No moves on and
// Cancel stops. When nothing is accepted, selectedIndex stays on the last match shown, or on the
// earlier selection if nothing matched, and that value is returned.
int HelpBrowser::Search(int Mode, std::string_view Text) {
  SearchText = lib::Trim(Text);
  if (SearchText.empty()) return -1;
  if (activePane == HelpPane::Description) {
    const int found = FindInDescription(lib::UpCaseCyrLatStr(SearchText));
    if (found < 0 && prompts_.show) prompts_.show(std::string(kDescriptionExhausted) + SearchText);
    return found;
  }
  const std::string upperText = lib::AllTrim(lib::UpCaseCyrLatStr(SearchText));
  int accepted = -1;
  for (std::size_t i = 0; i < list_.size(); ++i) {
    if (!listMatches(list_[i], upperText, Mode)) continue;
    selectedIndex = static_cast<int>(i);
    ShowDescription();
    const HelpAnswer answer = askFound();
    if (answer == HelpAnswer::Yes) {
      accepted = selectedIndex;
      break;
    }
    if (answer == HelpAnswer::Cancel) break;
  }
  if (accepted < 0) {
    if (prompts_.show) prompts_.show(std::string(kListExhausted) + SearchText);
  } else {
    selectedIndex = accepted;
    ShowDescription();
  }
  return selectedIndex;
}

int HelpBrowser::FindInDescription(std::string_view Text) {
  if (Text.empty()) return -1;
  std::size_t from = 0;
  for (;;) {
    // After No the search resumes at p + 1, so overlapping hits are found as well. The selection
    // stays on the last hit when none is left.
    const std::size_t p = upperDescription_.find(Text, from);
    if (p == std::string::npos) return -1;
    descriptionSelection = {static_cast<int>(p), static_cast<int>(Text.size())};
    activePane = HelpPane::Description;
    scrollRequest = true;
    const HelpAnswer answer = askFound();
    if (answer != HelpAnswer::No) return static_cast<int>(p);
    from = p + 1;
  }
}

void HelpBrowser::ListFuncClick(int index) {
  selectedIndex = index;
  // ChosenIndex follows the click only while the list pane is active.
  ChosenIndex = activePane == HelpPane::List ? selectedIndex : -1;
  ShowDescription();
}

bool HelpBrowser::ListFuncDblClick(int index) {
  selectedIndex = index;
  ChosenIndex = selectedIndex;
  // The return value tells whether the index names a list entry.
  return selectedIndex >= 0 && selectedIndex < static_cast<int>(list_.size());
}

void HelpBrowser::ListFuncEnter() {
  matchesEnabled = true;
  inListVisible = false;
  ChosenIndex = selectedIndex;
  activePane = HelpPane::List;
}

void HelpBrowser::RE_FuncEnter() {
  matchesEnabled = false;
  inListVisible = true;
  // ChosenIndex becomes -1, so close copies the description's selected text.
  ChosenIndex = -1;
  activePane = HelpPane::Description;
}

// Only the pop-up items are restored: activePane and ChosenIndex keep the description's values.
void HelpBrowser::RE_FuncExit() {
  matchesEnabled = true;
  inListVisible = false;
}

void HelpBrowser::Clipboard1Click() {
  if (!prompts_.toClipboard) return;
  if (activePane == HelpPane::Description) {
    prompts_.toClipboard(selectedDescriptionText());
  } else if (selectedIndex >= 0 && selectedIndex < static_cast<int>(list_.size())) {
    // The list line is copied untrimmed, unlike in close.
    prompts_.toClipboard(list_[static_cast<std::size_t>(selectedIndex)]);
  }
}

void HelpBrowser::searchWithInput(int mode, std::string_view caption) {
  if (!prompts_.input) return;
  // The last SearchText is offered as the proposed text. Cancel does nothing.
  const std::optional<std::string> answer = prompts_.input(caption, kEnterText, SearchText);
  if (answer) Search(mode, lib::Trim(*answer));
}

void HelpBrowser::N3Click() {
  searchWithInput(0, kSearchContains);
}

void HelpBrowser::N2Click() {
  searchWithInput(1, kSearchMatches);
}

void HelpBrowser::N5Click() {
  std::string text = lib::Trim(selectedDescriptionText());
  // One bracket is removed at each end: "[Trim]" gives "Trim". The search then runs in the list,
  // in contains mode.
  if (!text.empty() && text.front() == '[') text.erase(0, 1);
  if (!text.empty() && text.back() == ']') text.pop_back();
  text = lib::Trim(text);
  if (text.empty()) return;
  ListFuncEnter();
  Search(0, text);
}

}  // namespace kv::app
