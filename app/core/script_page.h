// The script page's work that needs no widgets: the file the editor holds, the open and save
// dialogs' state, the commands New, Open, Save, Save as, Check and Run, the syntax combo, the
// new-script templates and the caret memory "Kvoran_scr.ini". The page drives the editor's
// text model, the window's engine and the process-wide file dialogs; what shows on screen
// (boxes, questions, captions, focus, the file lists) goes through ScriptPageView.
//
//   ScriptPage page(programDir, memo.Model(), engine, view);
//   page.LoadScriptIntoEditor(name);  page.AdoptScriptFile(name);
//   page.SpeedButton4Click();          // run: a run-time error leaves after the caret is back
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/calculator_engine.h"
#include "engine/editor/memo_model.h"
#include "library/base/user_messages.h"
#include "platform/text_file.h"

namespace kv::app {

// What the page shows through the window. Texts are CP1251.
class ScriptPageView {
 public:
  virtual ~ScriptPageView() = default;
  virtual void ShowMessage(std::string_view text) = 0;
  virtual lib::Answer Ask(std::string_view text, lib::QuestionButtons buttons) = 0;
  virtual void SetWindowCaption(std::string_view caption) = 0;
  // The caption of the group around the editor (GB_Script).
  virtual void SetScriptCaption(std::string_view caption) = 0;
  virtual void FocusEditor() {}
  // Lets the message queue run once (also the engine's poll during a run).
  virtual void PumpMessages() {}
  // YesScriptRunning changed: a run entered or left Execute.
  virtual void RunningChanged(bool running) { (void)running; }
  // The script file lists: selects name when listed and answers its index, else unselects
  // both and answers -1.
  virtual int SelectInFileLists(const std::string& name) {
    (void)name;
    return -1;
  }
  virtual void UnselectFileLists() {}
  // Appends name when it is not listed, saves the list files, selects it; its index.
  virtual int AddToFileLists(const std::string& name) {
    (void)name;
    return -1;
  }
};

// The state of the open (OD1) or save (SD1) dialog between uses.
struct ScriptDialogState {
  std::string fileName;
  std::string initialDir;
  int filterIndex = 1;  // 1-based, into the seven entries of kScriptFilter
  std::string defaultExt = "pas";
};

// The syntax combo's items and the editor syntax of each index.
inline constexpr int kSyntaxCount = 6;
inline constexpr int kLastSyntaxIndex = kSyntaxCount - 1;
editor::TSyntaxType SyntaxOfComboIndex(int index);  // stPascal for an index out of range
std::string_view SyntaxComboItem(int index);        // "pascal" .. "Text"

// The header template of a new script: its lines, the date line carrying dateTimeText.
// stSQL, stText and the syntaxes the combo does not offer have none (empty).
std::vector<std::string> ScriptTemplate(editor::TSyntaxType syntax, std::string_view dateTimeText);

// The save dialog's default extension before it opens: "c", "vb", "js" for filter index 2,
// 3, 4; "pas" otherwise.
std::string DefaultExtensionOfFilter(int filterIndex);
// The extension of filter entry filterIndex of a "description|pattern|..." filter when that
// pattern is one "*.ext"; '' otherwise.
std::string ExtensionOfFilterPattern(std::string_view filter, int filterIndex);

// The caret section of a script file: its name part, trimmed and upper-cased.
std::string CaretSection(std::string_view fileName);

class ScriptPage {
 public:
  ScriptPage(std::string programDir, editor::SyntaxMemoModel& memo, CalculatorEngine& engine,
             ScriptPageView& view);
  ScriptPage(const ScriptPage&) = delete;
  ScriptPage& operator=(const ScriptPage&) = delete;

  // --- Commands (each raises what the platform would show in its default box) ---
  void N9Click();            // new
  void N7Click();            // open
  void N15Click();           // save
  void N8Click();            // save as
  void SpeedButton5Click();  // check
  void SpeedButton4Click();  // run
  // The combo was changed by the user to index: editor syntax and SCRIPT "Syntax".
  void CB_syntaxChange(int index);
  // The stop of the run in progress (nothing when none runs).
  void StopScript();

  // Loads the file into the editor, restores its caret, clears Modified and makes it the open
  // dialog's file name. An unreadable file raises "Cannot open file %s".
  void LoadScriptIntoEditor(const std::string& FileName);
  // Makes a loaded file current: dialogs, captions and CurrentScriptFile.
  void AdoptScriptFile(const std::string& FileName);
  // Empties the editor (Modified cleared) for a text of no file, which is saved in code page
  // 1251.
  void ClearEditor();
  // The encoding the editor's file was read in and is saved in: a file read as UTF-8 goes
  // back as UTF-8 (with its mark when it had one); a new text is code page 1251.
  kv::TextEncoding FileEncoding() const { return encoding_; }

  // --- Caret memory ---
  bool ReadCaretPos(const std::string& FileName, int& X, int& Y) const;
  void WriteCaretPos(const std::string& FileName, int X, int Y) const;
  bool RestoreCaretPos(const std::string& FileName);
  void SaveCaretPos(const std::string& FileName) const;

  // --- State ---
  std::string CurrentScriptFile;
  bool YesScriptFromCmdLine = false;
  bool YesSaveWithoutDialog = false;
  bool YesScriptRunning = false;
  int FileListIndex = -1;
  ScriptDialogState OD1;
  ScriptDialogState SD1;

  // The combo's index (set by code without writing anything).
  int syntaxIndex() const { return syntaxIndex_; }
  void setSyntaxIndex(int index);

  // The close's save of the editor: "~Script_Last.pas", its caret, Modified cleared and
  // SCRIPT "fnScript", when ProgramDir is writable and the editor has lines.
  void SaveLastScript();

  // Clock text of the templates' date line; tests pin it.
  std::function<std::string()> nowText;

 private:
  std::string scriptIniName() const;
  std::string iniName() const;
  // Saves the editor to name (temporary file and rename); raises "Cannot create file %s".
  void writeEditorTo(const std::string& name) const;
  // Save as's step 2 for name.
  void saveTo(const std::string& name);
  void setCurrentFile(const std::string& name);
  // The dialog's answer, refused with a message when the name holds a '\'.
  bool acceptableName(const std::string& name);
  // The question before the text is replaced; false: the user cancelled.
  bool mayReplaceText();
  void prepareEngine();

  std::string programDir_;
  editor::SyntaxMemoModel& memo_;
  CalculatorEngine& engine_;
  ScriptPageView& view_;
  int syntaxIndex_ = 0;
  kv::TextEncoding encoding_ = kv::TextEncoding::Cp1251;
};

}  // namespace kv::app
