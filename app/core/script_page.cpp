/*
 * Runs the script page: the syntax choice and the editor's file (new from a template, open, save,
 * save as). It remembers the caret per file name in a separate INI, and checks and runs the
 * editor's text in the calculator engine. Commands share state through public fields. OD1 and SD1
 * carry the open and save dialogs' file, folder and filter; CurrentScriptFile names the loaded
 * file and FileListIndex the file lists' selection. The Yes flags decide whether saving needs a
 * dialog and whether a run is active. What the user sees goes through the view, and settings go to
 * the program's INI files.
 */
#include "app/core/script_page.h"

#include <array>
#include <filesystem>
#include <utility>

#include "app/core/clock.h"
#include "app/core/command_line.h"
#include "app/core/settings.h"
#include "app/core/ui_texts.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/finally.h"
#include "library/base/message_pump.h"
#include "library/files/file_dialogs.h"
#include "library/files/files.h"
#include "library/files/ini_file.h"
#include "library/strings/str_basics.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/line_list.h"

namespace kv::app {

using editor::TSyntaxType;
using namespace kv::lib;

namespace {

// The combo's items, in index order, with the editor syntax each selects.
struct SyntaxItem {
  std::string_view text;
  TSyntaxType syntax;
};
// Its order must match ScriptFileList's masks, since both are indexed by the combo position.
constexpr std::array<SyntaxItem, kSyntaxCount> kSyntaxItems = {{
    {"pascal", TSyntaxType::stPascal},
    {"Cpp", TSyntaxType::stCpp},
    {"VB", TSyntaxType::stVB},
    {"Js", TSyntaxType::stJs},
    {"SQL", TSyntaxType::stSQL},
    {"Text", TSyntaxType::stText},
}};

constexpr std::string_view kCaretIni = "Kvoran_scr.ini";
constexpr std::string_view kCannotOpen = "Cannot open file %s";
constexpr std::string_view kCannotCreate = "Cannot create file %s";
// A name read with '\' would name another file: refused, never changed.
constexpr std::string_view kBadFileName = "Invalid file name: %s";

// Save as's default extension by the dialog's filter index (2, 3, 4: "c", "vb", "js").
constexpr std::array<std::string_view, 5> kExtensionOfIndex = {"pas", "pas", "c", "vb", "js"};

// The template of each syntax: the language named on the first line and the lines after the
// common head. Indexed by TSyntaxType; ORDER TSyntaxType.
struct Template {
  std::string_view language;  // '' for a syntax without a template
  std::vector<std::string_view> tail;
};
// Built once, on the first call.
const std::array<Template, editor::kSyntaxTypeCount>& templates() {
  static const std::array<Template, editor::kSyntaxTypeCount> table = {{
      // stPascal
      {"PascalScript",
       {"//Uses", "// 'unit1.pas',", "// 'unit2.pas';", "", "//Const", "", "//Type", "", "//Var",
        "", "", "BEGIN", "", text::kTemplateBody, "", "END.", ""}},
      // stCpp
      {"C++Script",
       {"//#include", "// \"unit1.cpp\",", "// \"unit2.cpp\"", "", "", "{", "", text::kTemplateBody,
        "", "}", ""}},
      // stJs
      {"JScript", {"//import ", "// \"unit1.js\",", "// \"unit2.js\"", "", "//Var ", "", ""}},
      // stVB: comments start with "'" in BasicScript, and stand on lines of their own.
      {"BasicScript", {"'imports  ", "' \"unit1.vb\",", "' \"unit2.vb\"", "", "'Dim ", "", ""}},
      {},
      {},
      {},
      {},
      {},  // stSQL, stText, stPHP, st1Cv7, stMdl
  }};
  return table;
}

}  // namespace

TSyntaxType SyntaxOfComboIndex(int index) {
  return index >= 0 && index < kSyntaxCount ? kSyntaxItems[static_cast<std::size_t>(index)].syntax
                                            : TSyntaxType::stPascal;
}

std::string_view SyntaxComboItem(int index) {
  return index >= 0 && index < kSyntaxCount ? kSyntaxItems[static_cast<std::size_t>(index)].text
                                            : std::string_view();
}

std::vector<std::string> ScriptTemplate(TSyntaxType syntax, std::string_view dateTimeText) {
  const Template& t = templates()[static_cast<std::size_t>(syntax)];
  // A syntax with no language (SQL, Text and the rest) gets an empty template, which N9Click
  // treats as leaving the editor empty.
  if (t.language.empty()) return {};
  // BasicScript has no "//" comment: its head's comment lines start with "'" as well.
  const std::string_view c = syntax == TSyntaxType::stVB ? "'" : "//";
  // The head is nine lines: the #language line, a blank, six comment lines (one stamped with the
  // given date text) and a blank; the syntax's tail follows.
  std::vector<std::string> lines = {
      "#language " + std::string(t.language),
      "",
      std::string(c) + "WhatIsIt : ???",
      std::string(c) + "Date     : " + std::string(dateTimeText),
      std::string(c) + "Version  : 1.00",
      std::string(c) + "(c) ???",
      std::string(c) + "mailto:",
      std::string(c) + "http://",
      "",
  };
  for (std::string_view line : t.tail) lines.emplace_back(line);
  return lines;
}

std::string DefaultExtensionOfFilter(int filterIndex) {
  // Only filter indexes 2 to 4 choose their own extension, e.g. 3 gives "vb"; any other index,
  // including 1 and out-of-range values, gives "pas".
  return filterIndex >= 2 && filterIndex <= 4
             ? std::string(kExtensionOfIndex[static_cast<std::size_t>(filterIndex)])
             : std::string(kExtensionOfIndex[0]);
}

std::string ExtensionOfFilterPattern(std::string_view filter, int filterIndex) {
  // Entries are "description|pattern" pairs; the pattern of entry n is field 2n (from 1).
  std::size_t start = 0;
  // Skips 2n-1 bars to reach field 2n. For filterIndex 2 the loop passes three bars and lands on
  // the second entry's pattern; a filterIndex below 1 skips none and reads the first field.
  for (int field = 1; field < 2 * filterIndex; ++field) {
    start = filter.find('|', start);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  const std::size_t end = filter.find('|', start);
  const std::string_view pattern =
      filter.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // Only a plain "*.ext" pattern yields an extension. "*.*", a list such as "*.pas;*.pp", and
  // anything with a wildcard, dot or space give an empty result, and the caller uses its default.
  if (pattern.size() < 3 || pattern.substr(0, 2) != "*.") return {};
  const std::string_view ext = pattern.substr(2);
  if (ext.find_first_of("*?;. ") != std::string_view::npos) return {};
  return std::string(ext);
}

std::string CaretSection(std::string_view fileName) {
  // The section is the name part, trimmed and upper-cased, so the carets of same-named files in
  // different folders share one section, and letter case does not matter.
  return UpCaseCyrLatStr(Trim(std::string(nameOf(fileName))));
}

// ---- the page

ScriptPage::ScriptPage(std::string programDir, editor::SyntaxMemoModel& memo,
                       CalculatorEngine& engine, ScriptPageView& view)
    : programDir_(std::move(programDir)), memo_(memo), engine_(engine), view_(view) {
  nowText = [] { return NowDateTimeText(); };
}

std::string ScriptPage::scriptIniName() const {
  return programFile(programDir_, kCaretIni);
}
std::string ScriptPage::iniName() const {
  return programFile(programDir_, files::kIni);
}

void ScriptPage::setSyntaxIndex(int index) {
  syntaxIndex_ = index >= 0 && index < kSyntaxCount ? index : 0;
  memo_.SetSyntaxType(SyntaxOfComboIndex(syntaxIndex_));
}

void ScriptPage::CB_syntaxChange(int index) {
  setSyntaxIndex(index);
  PutToINI_IntegerParamW(iniName(), ini::kScript, ini::kSyntax, syntaxIndex_);
}

// ---- caret memory

bool ScriptPage::ReadCaretPos(const std::string& FileName, int& X, int& Y) const {
  const std::string section = CaretSection(FileName);
  if (section.empty()) return false;
  const IniReads carets(scriptIniName());
  // A missing key reads as -1, so a position counts only when both X and Y were stored and are
  // non-negative.
  X = carets.getInteger(section, "X", -1);
  Y = carets.getInteger(section, "Y", -1);
  return X >= 0 && Y >= 0;
}

void ScriptPage::WriteCaretPos(const std::string& FileName, int X, int Y) const {
  const std::string section = CaretSection(FileName);
  if (section.empty()) return;
  // The INI writer refuses a section it could not read back (']' or a line end in it).
  PutToINI_IntegerParamW(scriptIniName(), section, "X", X);
  PutToINI_IntegerParamW(scriptIniName(), section, "Y", Y);
}

bool ScriptPage::RestoreCaretPos(const std::string& FileName) {
  int X = 0, Y = 0;
  // A stored line beyond the end of the current text is ignored, and the caret stays where
  // SetLines left it.
  if (!ReadCaretPos(FileName, X, Y) || Y >= memo_.LineCount()) return false;
  memo_.SetPos(X, Y);
  return true;
}

void ScriptPage::SaveCaretPos(const std::string& FileName) const {
  const editor::TextPos p = memo_.GetPos();
  WriteCaretPos(FileName, p.X, p.Y);
}

// ---- files

void ScriptPage::LoadScriptIntoEditor(const std::string& FileName) {
  const std::optional<kv::TextFile> file = kv::readTextFile(kv::osPath(FileName));
  // An unreadable file raises an error with its name before the editor is changed.
  if (!file) engine::raise(kCannotOpen, FileName);
  kv::LineList lines;
  lines.setText(file->text);
  memo_.SetLines(lines);
  // The encoding that was read is kept, so writeEditorTo saves the text back in the same encoding.
  encoding_ = file->encoding;
  // Restored after SetLines, so the line-count check sees the new text.
  RestoreCaretPos(FileName);
  memo_.SetModified(false);
  OD1.fileName = FileName;
}

void ScriptPage::ClearEditor() {
  memo_.SetLines(kv::LineList());
  memo_.SetModified(false);
  // After clearing, new text is saved in CP1251 until a file in another encoding is loaded.
  encoding_ = kv::TextEncoding::Cp1251;
}

void ScriptPage::setCurrentFile(const std::string& name) {
  view_.SetScriptCaption(std::string(text::kScriptCaption) + name);
  CurrentScriptFile = name;
  view_.SetWindowCaption(std::string(text::kCalcCaption) + std::string(nameOf(name)));
}

void ScriptPage::AdoptScriptFile(const std::string& FileName) {
  // Copies the open dialog's filter and folder to the save dialog, so Save as starts where the
  // file came from.
  SD1.filterIndex = OD1.filterIndex;
  SD1.fileName = FileName;
  SD1.initialDir = OD1.initialDir;
  setCurrentFile(FileName);
}

void ScriptPage::writeEditorTo(const std::string& name) const {
  // A link is followed, so the file it names gets the text and the link stays.
  std::string path = kv::osPath(name);
  std::error_code ec;
  // With an error code, a failing check answers false instead of throwing, and a failed canonical
  // leaves path as the link itself.
  if (std::filesystem::is_symlink(path, ec)) {
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (!ec) path = target.string();
  }
  // The error names the user's file name, not the resolved target.
  if (!kv::writeFileAtomic(path, kv::encodeTextFile(memo_.Lines().text(), encoding_)))
    engine::raise(kCannotCreate, name);
}

void ScriptPage::SaveLastScript() {
  const std::string last = programFile(programDir_, files::kScriptLast);
  // An empty editor or a read-only program folder leaves the last-script file and the modified
  // flag as they were.
  if (!ThisDiskIsWritable(programDir_) || memo_.LineCount() == 0) return;
  if (!kv::writeFileAtomic(kv::osPath(last), memo_.Lines().text())) return;
  SaveCaretPos(last);
  // Once Modified is cleared, a later New or Open does not ask before replacing this text.
  memo_.SetModified(false);
  // The INI gets CurrentScriptFile, not the last-script file's name, so it is empty for text never
  // saved under a name.
  PutToINI_StringParamW(iniName(), ini::kScript, ini::kFnScript, CurrentScriptFile);
}

bool ScriptPage::acceptableName(const std::string& name) {
  // Only a backslash is refused; the message is shown and the caller does not use the name.
  if (name.find('\\') == std::string::npos) return true;
  view_.ShowMessage(engine::formatMessage(kBadFileName, name));
  return false;
}

bool ScriptPage::mayReplaceText() {
  return !memo_.Modified() ||
         view_.Ask(text::kAskContinue, QuestionButtons::OkCancel) == Answer::Ok;
}

void ScriptPage::saveTo(const std::string& name) {
  YesScriptFromCmdLine = false;
  writeEditorTo(name);  // a failure leaves every state below as it was
  SaveCaretPos(name);
  memo_.SetModified(false);
  SD1.fileName = name;
  // Points the open dialog at the saved file, so the next Open starts there with the same filter.
  OD1.filterIndex = SD1.filterIndex;
  OD1.fileName = SD1.fileName;
  OD1.initialDir = SD1.initialDir;
  setCurrentFile(name);
  PutToINI_StringParamW(iniName(), ini::kScript, ini::kFnScript, CurrentScriptFile);
  // From here on, plain Save writes to this name without a dialog.
  YesSaveWithoutDialog = true;
  // The view adds the name to the file lists and answers its index, which becomes the page's
  // selection.
  FileListIndex = view_.AddToFileLists(name);
}

// ---- commands

void ScriptPage::N9Click() {
  YesScriptFromCmdLine = false;
  // With unsaved edits, the user is asked first; declining returns before anything changes.
  if (!mayReplaceText()) return;
  OD1.fileName.clear();
  SD1.fileName.clear();
  view_.SetScriptCaption(text::kScriptCaption);
  view_.SetWindowCaption(text::kCalcCaptionBare);
  CurrentScriptFile.clear();
  ClearEditor();
  view_.UnselectFileLists();
  FileListIndex = -1;
  // nowText supplies the template's date text; the constructor sets it to the clock's current
  // text.
  const std::vector<std::string> lines = ScriptTemplate(memo_.SyntaxType(), nowText());
  if (!lines.empty()) memo_.SetLines(kv::LineList(lines));
  memo_.SetModified(false);
  YesSaveWithoutDialog = false;
  view_.FocusEditor();
}

void ScriptPage::N7Click() {
  YesScriptFromCmdLine = false;
  if (!mayReplaceText()) return;
  OD1.initialDir = std::string(folderOf(OD1.fileName));
  FileDialogs* dialogs = fileDialogs();
  std::optional<FileDialogResult> chosen;
  // With no dialogs available, chosen stays empty and the command only refocuses the editor.
  if (dialogs) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::Open;
    r.initialDir = OD1.initialDir;
    r.fileName = OD1.fileName;
    r.filter = std::string(text::kScriptFilter);
    r.filterIndex = OD1.filterIndex;
    r.defaultExt = OD1.defaultExt;
    chosen = dialogs->selectFileWithFilter(r);
  }
  if (chosen && acceptableName(chosen->fileName)) {
    OD1.filterIndex = chosen->filterIndex;
    // A failed load raises before the dialog state, caption and selection below change.
    LoadScriptIntoEditor(chosen->fileName);
    AdoptScriptFile(chosen->fileName);
    YesSaveWithoutDialog = false;
    FileListIndex = view_.SelectInFileLists(chosen->fileName);
  }
  view_.FocusEditor();
}

void ScriptPage::N8Click() {
  // The caret is taken before the dialog and put back afterwards, whether or not the user saved.
  const editor::TextPos caret = memo_.GetPos();
  SD1.defaultExt = DefaultExtensionOfFilter(SD1.filterIndex);
  FileDialogs* dialogs = fileDialogs();
  std::optional<FileDialogResult> chosen;
  if (dialogs) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::Save;
    r.initialDir = SD1.initialDir;
    r.fileName = SD1.fileName;
    r.filter = std::string(text::kScriptFilter);
    r.filterIndex = SD1.filterIndex;
    r.defaultExt = SD1.defaultExt;
    chosen = dialogs->selectFileWithFilter(r);
  }
  if (chosen && acceptableName(chosen->fileName)) {
    std::string name = chosen->fileName;
    // A name without an extension takes it from the chosen filter's pattern, e.g. "*.vb" adds
    // ".vb"; a pattern such as "*.*" falls back to SD1.defaultExt.
    if (extensionOf(name).empty()) {
      // The type the user picked names the extension; else the one set before the dialog.
      std::string ext = ExtensionOfFilterPattern(text::kScriptFilter, chosen->filterIndex);
      name += "." + (ext.empty() ? SD1.defaultExt : ext);
    }
    SD1.filterIndex = chosen->filterIndex;
    saveTo(name);
  }
  memo_.SetPos(caret.X, caret.Y);
  view_.FocusEditor();
}

void ScriptPage::N15Click() {
  const editor::TextPos caret = memo_.GetPos();
  // saveTo is the only place shown that sets YesSaveWithoutDialog, and Open, New and the list
  // commands clear it. A file that no longer exists as a regular file also leads to Save as.
  if (YesSaveWithoutDialog && kv::isRegularFile(SD1.fileName))
    saveTo(SD1.fileName);
  else
    N8Click();
  memo_.SetPos(caret.X, caret.Y);
  view_.FocusEditor();
}

void ScriptPage::prepareEngine() {
  engine_.context().currentScriptFile = CurrentScriptFile;
  engine_.ResetAndRegister();
  // The engine is reset first, and then the editor's current lines are copied into its script, so
  // each check or run uses the text as it stands.
  engine_.script().Lines = memo_.Lines();
}

void ScriptPage::SpeedButton5Click() {
  // A check started inside a running script's pump would free that script.
  if (engine_.busy()) return;
  view_.PumpMessages();
  const editor::TextPos caret = memo_.GetPos();
  prepareEngine();
  engine::TfsScript& script = engine_.script();
  if (script.Compile()) {
    memo_.Redraw();
    memo_.SetPos(caret.X, caret.Y);
    view_.ShowMessage("Ok");
  } else {
    memo_.Redraw();
    std::string message = "Error in " + script.ErrorPos + " -> " + script.ErrorMsg;
    if (script.ErrorUnit.empty()) {
      const TSetOfChars colon = Convert_String_to_CharSet(":");
      memo_.SetPos(Get_IntWordFromString(colon, script.ErrorPos, 2),
                   Get_IntWordFromString(colon, script.ErrorPos, 1));
    } else {
      // The position lies in the used file, not in the editor's text: the caret stays.
      message += " (" + script.ErrorUnit + ")";
    }
    view_.ShowMessage(message);
  }
  view_.FocusEditor();
}

void ScriptPage::SpeedButton4Click() {
  if (engine_.busy()) return;
  YesScriptRunning = false;
  const editor::TextPos caret = memo_.GetPos();
  const std::string last = programFile(programDir_, files::kScriptLast);
  // Before each run, the text and its caret are saved to the last-script file when the program
  // folder is writable; a failed write does not stop the run.
  if (ThisDiskIsWritable(programDir_) && memo_.LineCount() > 0 &&
      kv::writeFileAtomic(kv::osPath(last), memo_.Lines().text())) {
    PutToINI_StringParamW(iniName(), ini::kScript, ini::kFnScript, CurrentScriptFile);
    SaveCaretPos(last);
  }
  YesScriptFromCmdLine = false;
  prepareEngine();
  engine::TfsScript& script = engine_.script();
  if (!script.Compile()) {
    // A compile error here shows only the message, with no position and no caret move, unlike the
    // check.
    view_.ShowMessage(script.ErrorMsg);
  } else {
    {
      YesScriptRunning = true;
      view_.RunningChanged(true);
      script.ClearStopRequest();
      // While the script runs, each poll pumps window messages, so the window and StopScript stay
      // responsive.
      script.OnPoll = [this] { view_.PumpMessages(); };
      // Long library routines (a download) hear the stop between their steps.
      lib::setStopQuery([&script] { return script.StopRequested(); });
      // The cleanup runs on both a normal return and an exception from Execute, clearing the stop
      // query, the poll hook and the running flag.
      engine::Finally after([&] {
        lib::setStopQuery({});
        script.OnPoll = nullptr;
        script.ClearStopRequest();
        YesScriptRunning = false;
        view_.RunningChanged(false);
        // Unless OLE automation is active, the engine is reset after the run.
        if (!YesOLEAutomation()) engine_.ResetWithoutRegistering();
        memo_.Redraw();
        memo_.SetPos(caret.X, caret.Y);
      });
      script.Execute();
    }
  }
  YesScriptRunning = false;
  view_.FocusEditor();
}

void ScriptPage::StopScript() {
  // Only records a request; the run ends when the engine next checks it, and the cleanup after the
  // run clears it.
  if (YesScriptRunning) engine_.script().RequestStop();
}

}  // namespace kv::app
