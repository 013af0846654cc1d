/*
 * Keeps the script page's list of script files as full names in memory. It writes them to two
 * files in the program directory, one of full names and one of their name parts, and reads both
 * back at start. One selection index covers both lists, and each change to entries or selection
 * notifies the observer. The commands load a picked entry into the editor through the script page,
 * add the open file, and build or extend the list from a folder's files matching the current
 * syntax's mask. Other commands remove entries, and the list is saved after each change.
 */
#include "app/core/script_file_list.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "app/core/settings.h"
#include "app/core/ui_texts.h"
#include "library/files/file_dialogs.h"
#include "library/files/files.h"
#include "library/files/ini_file.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/line_list.h"

namespace kv::app {

using namespace kv::cp1251::literals;

using namespace kv::lib;

namespace {

constexpr std::string_view kNotFound = "файл не найден: "_cp1251;
constexpr std::string_view kAlreadyListed = "Такой файл уже есть в списке"_cp1251;
// The two halves of the message about a listed file that is missing, around its name.
constexpr std::string_view kFileOpen = "Файл : <"_cp1251;
constexpr std::string_view kFileNotFoundClose = ">  не найден !"_cp1251;

// Indexed by the syntax combo's position, in the same order as the script page's combo items
// (pascal, Cpp, VB, Js, SQL, Text); MaskOfSyntax gives the first for any index out of range.
constexpr std::array<std::string_view, 6> kMasks = {"*.pas", "*.cpp", "*.vb",
                                                    "*.js",  "*.sql", "*.txt"};

// Linear search for an exact, case-sensitive match; -1 when absent.
int indexIn(const std::vector<std::string>& names, std::string_view name) {
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}
// A missing or unreadable file gives an empty list rather than an error.
std::vector<std::string> readLines(const std::string& name) {
  kv::LineList lines;
  if (const std::optional<std::string> bytes = kv::readStateFile(kv::osPath(name)))
    lines.setText(*bytes);
  return lines.lines();
}

}  // namespace

ScriptFileList::ScriptFileList(std::string programDir, ScriptPage& page,
                               editor::SyntaxMemoModel& memo, ScriptPageView& view)
    : programDir_(std::move(programDir)), page_(page), memo_(memo), view_(view) {}

std::string_view ScriptFileList::MaskOfSyntax(int index) {
  return index >= 0 && index < static_cast<int>(kMasks.size())
             ? kMasks[static_cast<std::size_t>(index)]
             : kMasks[0];
}

std::string ScriptFileList::shortFileName() const {
  return programFile(programDir_, files::kListFilesShort);
}
std::string ScriptFileList::fullFileName() const {
  return programFile(programDir_, files::kListFilesFull);
}

std::vector<std::string> ScriptFileList::shortNames() const {
  std::vector<std::string> names;
  names.reserve(full_.size());
  for (const std::string& name : full_) names.push_back(std::string(nameOf(name)));
  return names;
}

void ScriptFileList::changed() {
  if (observer_) observer_->listChanged();
}

void ScriptFileList::setSelected(int index) {
  // Any index outside the entries, such as -1 or count(), clears the selection rather than
  // failing.
  selected_ = index >= 0 && index < count() ? index : -1;
  changed();
}

// Both files are written and flushed beside their targets first and then renamed, so that a
// crash seldom leaves one of the pair new and the other old, and a full disk leaves both old.
void ScriptFileList::save() const {
  // When the folder cannot be written, nothing is saved and the list lives only in memory until a
  // later save succeeds.
  if (!ThisDiskIsWritable(fullFileName())) return;
  kv::ReplacingFile shortFile(kv::osPath(shortFileName()));
  kv::ReplacingFile fullFile(kv::osPath(fullFileName()));
  // The short list is derived from full_ at each save, so both files get the same number of lines;
  // if any write or flush fails, neither file is committed.
  if (shortFile.write(kv::LineList(shortNames()).text()) &&
      fullFile.write(kv::LineList(full_).text()) && shortFile.flush() && fullFile.flush()) {
    shortFile.commit();
    fullFile.commit();
  }
}

void ScriptFileList::Load() {
  // The full names are the model; the short list must match them entry for entry.
  const std::vector<std::string> shortList = readLines(shortFileName());
  full_ = readLines(fullFileName());
  // Discarding both when the counts differ keeps a name part from being paired with the wrong full
  // name.
  if (shortList.size() != full_.size()) full_.clear();
  // CurrentScriptFile must be known before Load, since the selection and FileListIndex come from
  // it.
  page_.FileListIndex = SelectFile(page_.CurrentScriptFile);
}

int ScriptFileList::SelectFile(const std::string& name) {
  setSelected(name.empty() ? -1 : indexIn(full_, name));
  return selected_;
}

void ScriptFileList::Unselect() {
  setSelected(-1);
}

int ScriptFileList::AddFile(const std::string& name) {
  if (indexIn(full_, name) < 0) {
    full_.push_back(name);
    save();
  }
  // A name already listed is only selected, with no second entry and no save.
  return SelectFile(name);
}

void ScriptFileList::clearEditor() {
  page_.ClearEditor();
  view_.SetScriptCaption(text::kScriptCaption);
  page_.CurrentScriptFile.clear();
  view_.SetWindowCaption(text::kCalcCaption);
}

bool ScriptFileList::loadListed(const std::string& name) {
  // Checked first, so a missing file leaves the dialog fields and captions untouched; the callers
  // have already emptied the editor by then.
  if (!kv::isRegularFile(name)) return false;
  page_.OD1.fileName = name;
  page_.OD1.initialDir = std::string(folderOf(name));
  page_.LoadScriptIntoEditor(name);
  page_.AdoptScriptFile(name);
  return true;
}

void ScriptFileList::ListFiles_ShortClick(int index, bool userAction) {
  setSelected(index);
  if (!userAction || selected_ < 0) return;
  const std::string stored = full_[static_cast<std::size_t>(selected_)];
  hint_ = stored;
  page_.YesScriptFromCmdLine = false;
  // When the user keeps unsaved edits, the selection goes back to the entry whose file is loaded
  // (FileListIndex) and the editor is left as it is.
  if (memo_.Modified() && view_.Ask(text::kAskContinue, QuestionButtons::OkCancel) != Answer::Ok) {
    setSelected(page_.FileListIndex);
    return;
  }
  // The caret of the file being left is stored before the editor is emptied, so reopening that
  // file restores it.
  page_.SaveCaretPos(page_.OD1.fileName);
  clearEditor();
  // A list written on another drive letter would try the program's drive; names here have
  // no drive, so the name is tried as stored.
  const std::string name = Trim(stored);
  if (loadListed(name))
    page_.FileListIndex = selected_;
  else
    view_.ShowMessage(std::string(kNotFound) + name + "   [" + stored + "]");
  view_.FocusEditor();
}

void ScriptFileList::N23Click() {
  const std::string& name = page_.CurrentScriptFile;
  if (name.empty()) return;
  // An open file that is already listed is only selected, with a message, and not appended again.
  if (indexIn(full_, name) >= 0) {
    page_.FileListIndex = SelectFile(name);
    view_.ShowMessage(kAlreadyListed);
    return;
  }
  page_.FileListIndex = AddFile(name);
}

void ScriptFileList::fromDirectory(bool create) {
  if (memo_.Modified() && view_.Ask(text::kAskContinue, QuestionButtons::OkCancel) != Answer::Ok)
    return;
  std::string dir = std::string(folderOf(page_.CurrentScriptFile));
  // When SelectDir_WithCreate answers false, the list stays as it was.
  if (!SelectDir_WithCreate(dir)) return;
  kv::LineList found;
  const BorrowedList borrowed(found);
  GetListFiles(dir + std::string(MaskOfSyntax(page_.syntaxIndex())), borrowed.id());
  // No matching files leaves the list as it was, even when creating.
  if (found.empty()) return;
  if (create) full_.clear();
  for (const std::string& entry : found.lines()) {
    const std::string name = Trim(entry);
    // Blank lines are always skipped. When adding, names already listed are skipped too; when
    // creating, every non-blank name found is taken, since the list was just emptied.
    if (name.empty() || (!create && indexIn(full_, name) >= 0)) continue;
    full_.push_back(name);
    changed();
    // Notifies and pumps messages for each entry, so the widget shows the list growing during a
    // long scan.
    view_.PumpMessages();
  }
  save();
  // Creating selects the first entry, which is then loaded into the editor below.
  if (create) setSelected(0);
  // Adding with no entry selected (after New, say) keeps the editor and its file.
  if (selected_ < 0) return;
  clearEditor();
  const std::string name = full_[static_cast<std::size_t>(selected_)];
  // The INI records the selected entry as the current script even when loading it fails below.
  PutToINI_StringParamW(programFile(programDir_, files::kIni), ini::kScript, ini::kFnScript, name);
  if (loadListed(name)) {
    page_.FileListIndex = selected_;
    page_.YesSaveWithoutDialog = false;
  } else {
    view_.ShowMessage(std::string(kNotFound) + name);
  }
}

void ScriptFileList::N33Click() {
  fromDirectory(true);
}
void ScriptFileList::N34Click() {
  fromDirectory(false);
}

void ScriptFileList::N31Click() {
  if (kv::isRegularFile(page_.CurrentScriptFile))
    PutToINI_StringParamW(programFile(programDir_, files::kIni), ini::kScript, ini::kFnScript,
                          page_.CurrentScriptFile);
  else
    view_.ShowMessage(std::string(kFileOpen) + page_.CurrentScriptFile +
                      std::string(kFileNotFoundClose));
}

void ScriptFileList::N24Click() {
  if (selected_ < 0) return;
  // selected_ is kept within range by setSelected, so the erase index is valid here.
  full_.erase(full_.begin() + selected_);
  setSelected(-1);
  page_.FileListIndex = -1;
  save();
}

void ScriptFileList::N25Click() {
  full_.clear();
  setSelected(-1);
  page_.FileListIndex = -1;
  save();
}

}  // namespace kv::app
