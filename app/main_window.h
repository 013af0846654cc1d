// The calculator's main window: menus, the notebook of four pages, the status strip with the
// clock, the deferred start on the first timer tick and the close. It owns the script object
// and the dispatcher (through CalculatorEngine). Each page's widgets and commands have a file
// of their own: expression_page_view.cpp, script_page_view.cpp, convert_page.cpp and
// settings_page_view.cpp.
//
// Every entry point from the event loop catches what it raises and shows the text in a
// message box, as the platform's default handler would; nothing crosses the event loop.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/calculator_engine.h"
#include "app/core/command_line.h"
#include "app/core/script_page.h"
#include "app/core/settings.h"
#include "app/dispatch/message_box.h"
#include "library/base/user_messages.h"
#include "platform/file_names.h"
#include "platform/line_list.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace kv::editor {
class TfsSyntaxMemo;
}
namespace kv::lib {
class TDlg_ImageView;
namespace dialogs {
class QtDatabaseDialogs;
class TDlg_Excel_Open;
}  // namespace dialogs
}  // namespace kv::lib

namespace kv::app {

class ConvertPage;
class FileListPanel;
class MessagePanel;
class MessageWindow;
class ScriptFileList;
class ResultLabel;
class TAboutBox;
class TDlg_ListFunc_Scripts;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  struct Options {
    std::string programDir;  // ProgramDir, with its trailing separator
    CommandLine commandLine;
    // Where the files that ship with the program lie when ProgramDir does not hold them.
    std::string shippedDir = kv::executableDir();
  };

  explicit TForm1(Options options, QWidget* parent = nullptr);
  ~TForm1() override;

  // Message boxes and questions go through these; tests replace them. showMessage is the
  // plain box of ShowMessage and of the pages' messages, showError the error box of an
  // exception that reached a command; confirm returns true for OK; ask answers a question
  // with the buttons given.
  std::function<void(std::string_view text)> showMessage;
  std::function<void(std::string_view text)> showError;
  std::function<bool(std::string_view text)> confirm;
  std::function<lib::Answer(std::string_view text, lib::QuestionButtons buttons)> ask;

  // The notebook's pages by index.
  enum Page { kPageEval = 0, kPageRun = 1, kPageConvert = 2, kPageSettings = 3 };

  // Timer1's tick: the clock, and on the first tick the deferred start.
  void Timer1Timer();
  // Called once the first tick's deferred start is over (the automation service starts
  // serving then), and asked before a close (false keeps the window: clients still hold
  // automation objects).
  std::function<void()> onFirstTickDone;
  std::function<bool()> automationCloseQuery;
  bool firstTickDone() const { return !YesFirstTick; }

  // Expression page.
  void SpeedButton1Click();     // evaluate (F5)
  void N5Click();               // restore the last expression (F4)
  void Label_ResDblClick();     // copy the result to the clipboard
  void CB_EvalResAlignClick();  // result alignment

  // Settings page: act on a user's click that checked the box.
  void CB_YesMaximizedClick();
  void CB_YesRestoreHWClick();
  void CB_GoTo_ScriptsClick();
  void CB_GoTo_LastClick();

  // Script page (the commands of ScriptPage, run from the event loop).
  void N9Click();            // new (Ctrl+N)
  void N7Click();            // open (Ctrl+O)
  void N15Click();           // save (Ctrl+S)
  void N8Click();            // save as
  void SpeedButton5Click();  // check (F8)
  void SpeedButton4Click();  // run (F9)
  void StopScriptClick();    // stop the run (Ctrl+F2)
  ScriptPage& scriptPage() { return *page_; }

  // The help browser (F1, SpeedButton7: no search; Ctrl+F1: the editor's selection) and the
  // about box (menu "?").
  void ShowHelpBrowser(std::string_view searchText);
  void N1Click();
  TDlg_ListFunc_Scripts& helpBrowser() { return *Dlg_ListFunc_Scripts; }
  TAboutBox& aboutBox() { return *AboutBox; }

  // The close: false keeps the window open.
  bool FormCloseQuery();

  // ResetScriptEngine and RegisterScriptFunctions on the window's script object.
  void ResetScriptEngine();
  CalculatorEngine& engine() { return engine_; }

  // State for the other pages and for tests.
  const std::string& currentScriptFile() const { return page_->CurrentScriptFile; }
  bool scriptFromCommandLine() const { return page_->YesScriptFromCmdLine; }
  bool fileListVisible() const;
  // The file list and the message window (N21/N22, N47/N48 and their pop-up menus).
  void N21Click();  // show the file list
  void N22Click();  // hide the file list
  void N47Click();  // show the message window
  void N48Click();  // hide the message window
  void N52Click();  // the list of the engine's languages
  ScriptFileList& fileList() { return *fileList_; }
  MessageWindow& messageWindow() { return *messageWindow_; }
  MessagePanel& messagePanel() { return *GroupBox_WM; }
  int syntaxIndex() const { return page_->syntaxIndex(); }
  std::string precisionText() const;

  // Conversion page.
  void N37Click();  // open the conversion script in the editor
  void N39Click();  // open the tree file in its program

 protected:
  // While a run executes: the keys of the window's widgets go to the script's key
  // procedures first (FormKeyDown, FormKeyPress, FormKeyUp).
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // While the window is in its normal state, the offset of its client area in its frame.
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildMenus();
  QWidget* buildExpressionPage();
  QWidget* buildScriptPage();
  QWidget* buildSettingsPage();
  QWidget* buildStatusStrip();
  QAction* addItem(class QMenu* menu, std::string_view caption, const char* objectName,
                   const QKeySequence& shortcut, std::function<void()> handler);

  // Runs a handler from the event loop; an exception becomes a message box.
  void guarded(const std::function<void()>& handler);
  // A message (or, with error, an error box) of the window. During the deferred start it
  // waits until the start has ended and the automation service is up: a box the user has
  // not closed yet holds back neither the rest of the start nor the service's clients.
  void report(bool error, std::string_view text);
  // The commands that reset the engine (F5, F8, F9) are off while it is busy, and the stop is
  // on only while a run of the script page executes.
  void updateBusyActions();
  void enableEngineCommands(bool on);
  // Runs a command that uses the engine with those commands off; a close asked for meanwhile
  // goes on after it. False, and nothing run, while the engine is busy.
  bool busyCommand(const std::function<void()>& handler);
  class PageView;
  // Defined beside the page view, so that only that file needs the class whole.
  struct PageViewDeleter {
    void operator()(PageView* view) const;
  };
  // The window's side of the script page, made beside the deleter.
  std::unique_ptr<PageView, PageViewDeleter> makePageView();

  // MessageDlg of the scripts: the platform's box with the script's kind and buttons.
  int showScriptMessageBox(const MessageBoxRequest& request);

  void firstTickAutomation();
  void firstTickNormal();
  void restoreCommandLineScript(const std::string& parameter);
  void restorePlacement(const StartSettings& s);
  void saveAtClose();

  // The file list and the conversion tree are filled in by their own pages; until then
  // these keep the state the start and the close carry.
  void LoadScriptIntoEditor(const std::string& fileName);
  void showFileList(bool visible) { visible ? N21Click() : N22Click(); }
  bool scriptModified() const;
  void setSyntaxCombo(int index);

  kv::LineList expressionLines() const;
  void setExpressionLines(const kv::LineList& lines);
  std::string resultText() const;
  void setResultText(std::string_view text);
  void applyResultAlignment();
  // The bounds in frame coordinates (those move() takes): a maximized window's are those it
  // is restored to.
  WindowBounds bounds() const;
  void rememberFrameOffset();
  std::string iniName() const;

  std::string programDir_;
  CommandLine commandLine_;
  CalculatorEngine engine_;

  // Private state set at creation (the script page's own lives in page_).
  bool YesFirstTick = true;
  // The boxes of the deferred start, shown once it is over.
  bool deferBoxes_ = false;
  std::vector<std::pair<bool, std::string>> deferredBoxes_;  // error?, text
  // A close asked for while the engine was busy: it goes on once the engine is free.
  bool closePending_ = false;

  // The client area's offset in the frame, as last seen in the normal state.
  QPoint frameOffset_;
  // Values of the other pages that the close writes back as they were read.
  bool fileListVisible_ = false;
  // The editor's text as loaded from a stored expression that was cut to fit the editor.
  std::optional<std::string> cappedExpression_;

  QTimer Timer1;
  // The dialogs made at start and kept for the run.
  std::unique_ptr<TAboutBox> AboutBox;
  std::unique_ptr<lib::TDlg_ImageView> Dlg_ImageView;
  std::unique_ptr<lib::dialogs::TDlg_Excel_Open> Dlg_Excel_Open;
  std::unique_ptr<TDlg_ListFunc_Scripts> Dlg_ListFunc_Scripts;
  // DlgView_Query_1, DlgEdit_Table_2 and Dlg_EditMemo, behind Query_View and DB_Table_Edit.
  std::unique_ptr<lib::dialogs::QtDatabaseDialogs> databaseDialogs_;

  QTabWidget* TN1 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* Label_DT = nullptr;
  QLabel* Label_YesOLEAutomation = nullptr;

  ResultLabel* Label_Res = nullptr;
  QPlainTextEdit* RE_EvalExpr = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;

  QCheckBox* CB_YesMaximized = nullptr;
  QCheckBox* CB_YesRestoreHW = nullptr;
  QCheckBox* CB_GoTo_Scripts = nullptr;
  QCheckBox* CB_GoTo_Last = nullptr;
  QCheckBox* CB_UM_YesLoadFunc = nullptr;
  QCheckBox* CB_EvalResAlign = nullptr;

  // Script page.
  QToolButton* SpeedButton6 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QComboBox* CB_syntax = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* SpeedButton_Stop = nullptr;
  QToolButton* SpeedButton7 = nullptr;
  QGroupBox* GB_Script = nullptr;
  editor::TfsSyntaxMemo* fsSyntaxMemo1 = nullptr;
  QLabel* Label_EB_Err = nullptr;
  QAction* N2 = nullptr;
  QAction* N10 = nullptr;
  QAction* N11 = nullptr;
  QAction* N_Stop = nullptr;

  ConvertPage* convertPage_ = nullptr;  // owned by TN1

  std::unique_ptr<PageView, PageViewDeleter> pageView_;
  std::unique_ptr<ScriptPage> page_;
  std::unique_ptr<MessageWindow> messageWindow_;
  std::unique_ptr<ScriptFileList> fileList_;
  QSplitter* Splitter_Files = nullptr;
  QSplitter* Splitter_WM = nullptr;
  FileListPanel* GroupBox_Files = nullptr;
  MessagePanel* GroupBox_WM = nullptr;
  bool keysForwarded_ = false;
  QAction* N21 = nullptr;
  QAction* N22 = nullptr;
};

}  // namespace kv::app
