/*
 * Builds the program's main window: four tabs for evaluation, script runs, conversion and
 * settings, a menu bar, a status strip with a clock, and the dialogs that library code reaches
 * through global slots. The constructor only lays out widgets and installs hooks. The real start
 * runs on the first tick of Timer1, with its message boxes queued in deferredBoxes_ and shown once
 * it finishes. Engine commands pass through busyCommand, which disables their actions and, if
 * closeEvent arrived meanwhile (closePending_), closes the window once the command has unwound.
 * Closing asks about an unsaved script, frees the engine's library slots, then writes all settings
 * in one batch through saveAtClose.
 */
#include "app/main_window.h"

#include "app/about_box.h"
#include "app/core/key_forwarding.h"
#include "app/core/language_list.h"
#include "app/dispatch/function_table.h"
#include "app/help_browser.h"
#include "app/script_panels.h"
#include "engine/runtime/values/alloc_limits.h"
#include "library/db/db_dialogs.h"
#include "library/desktop/viewers.h"
#include "library/dialogs/db_forms.h"
#include "library/dialogs/excel_open_dialog.h"
#include "library/dialogs/image_view.h"
#include "library/dialogs/key_codes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/convert_page.h"
#include "app/core/clock.h"
#include "app/core/conversion.h"
#include "app/core/expression_page.h"
#include "app/core/ui_texts.h"
#include "app/elided_label.h"
#include "app/qt_components.h"
#include "app/qt_user_messages.h"
#include "engine/editor/memo_widget.h"
#include "engine/stdlib/functions.h"
#include "library/base/clipboard.h"
#include "library/base/message_pump.h"
#include "library/desktop/net.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/qt_viewers.h"
#include "library/files/files.h"
#include "library/files/ini_file.h"
#include "library/strings/dates.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/qt_text.h"

namespace kv::app {

using namespace kv::cp1251::literals;

using namespace kv::lib;
using lib::dialogs::KeyCharacter;
using lib::dialogs::ShiftByte;
using lib::dialogs::VirtualKeyCode;

namespace {

// The constant Kvoran_Version as registered.
std::string_view KvoranVersion() {
  // A linear scan of the registered script constants. std::get throws std::bad_variant_access if
  // the matching entry holds something other than a string_view.
  for (const ScriptConstantEntry& c : scriptConstants())
    if (c.name == "Kvoran_Version") return std::get<std::string_view>(c.value);
  // With no such constant the view is empty, so the About box shows just "Version ".
  return {};
}

std::string currentDirectory() {
  // The error_code overload is used, so an unreadable working directory gives an empty string
  // instead of an exception.
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  return ec ? std::string() : kv::fromOsPath(dir.string());
}

}  // namespace

// engine_ is built from programDir_, so programDir_ must be declared before engine_ in the class,
// since members are initialised in declaration order.
TForm1::TForm1(Options options, QWidget* parent)
    : QMainWindow(parent),
      programDir_(std::move(options.programDir)),
      commandLine_(std::move(options.commandLine)),
      engine_(programDir_),
      Timer1(this) {
  setObjectName("Form1");
  setWindowTitle(toQt(text::kCaption));
  // The design size is centred on the primary screen's free area. For an area of 1920x1040 at the
  // origin, the centre is (959,519), and subtracting (217,163) places the window at (742,356).
  resize(434, 327);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  // All four callbacks use the current window title as their caption. Later code tests each one
  // before calling it, so any of them may be cleared or replaced.
  showMessage = [this](std::string_view message) {
    ShowMessageBox(this, windowTitle(), message, lib::MessageIcon::None);
  };
  showError = [this](std::string_view message) {
    ShowMessageBox(this, windowTitle(), message, lib::MessageIcon::Error);
  };
  confirm = [this](std::string_view question) {
    return AskQuestionBox(this, windowTitle(), question, lib::QuestionButtons::OkCancel) ==
           lib::Answer::Ok;
  };
  ask = [this](std::string_view question, lib::QuestionButtons buttons) {
    return AskQuestionBox(this, windowTitle(), question, buttons);
  };

  // A script's message box goes to showScriptMessageBox, and the button the user picked comes back
  // as a modal result code.
  engine_.dispatcher().messageBox = [this](const MessageBoxRequest& request) {
    return showScriptMessageBox(request);
  };
  // The scripts and the grids measure against the screen the window is on.
  lib::dialogs::installQtScreenSize();
  // Scripts look up widgets by name only inside this window.
  engine_.dispatcher().component = [this](std::string_view name) {
    return findWindowComponent(*this, name);
  };

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  TN1 = new QTabWidget(central);
  TN1->setObjectName("TN1");
  TN1->addTab(buildExpressionPage(), toQt(text::kPageEval));
  TN1->addTab(buildScriptPage(), toQt(text::kPageRun));
  // The settings page is built before the conversion page but added after it, so the tabs run
  // evaluation, run, conversion, settings.
  QWidget* settingsPage = buildSettingsPage();
  // Messages from the conversion page go through report, so during the deferred start they are
  // queued like the window's own. Its confirm hook answers false when no confirm callback is set.
  convertPage_ = new ConvertPage(
      programDir_, engine_, CB_UM_YesLoadFunc,
      ConvertPage::Hooks{[this](std::string_view m) { report(false, m); },
                         [this](std::string_view m) { report(true, m); },
                         [this](std::string_view q) { return confirm && confirm(q); },
                         [] { QCoreApplication::processEvents(); },
                         [] { return NowDateTimeText(); }});
  TN1->addTab(convertPage_, toQt(text::kPageConvert));
  TN1->addTab(settingsPage, toQt(text::kPageSettings));
  // Qt reports the change after the switch; the conversion page never refuses it.
  connect(TN1, &QTabWidget::currentChanged, this, [this](int index) {
    // Run through guarded, so an exception in the page's handler becomes an error box instead of
    // leaving the Qt slot.
    if (index == kPageConvert) guarded([this] { convertPage_->TN1Change(); });
  });
  column->addWidget(TN1, 1);
  column->addWidget(buildStatusStrip());
  setCentralWidget(central);
  buildMenus();
  // Content never widens the window: the frame keeps the least size of its design, and a
  // longer text is cut or scrolls inside its own field.
  central->setMinimumSize(central->minimumSizeHint());

  Timer1.setObjectName("Timer1");
  // The first tick comes after 100 ms and does the deferred start. Timer1Timer then sets the
  // interval to one second for the clock.
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // ShowMessage of the scripts shows the platform's plain box.
  engine::SetShowMessageHook([this](std::string_view message) {
    if (showMessage) showMessage(message);
  });
  // The dialogs made at start and kept for the run, in the platform's order.
  AboutBox = std::make_unique<TAboutBox>(this);
  Dlg_ImageView = std::make_unique<lib::TDlg_ImageView>(this);
  lib::setCanvas(&Dlg_ImageView->canvas());
  lib::setGraphicsWindow(Dlg_ImageView.get());
  Dlg_Excel_Open = std::make_unique<lib::dialogs::TDlg_Excel_Open>(this);
  lib::setExcelOpenDialog(Dlg_Excel_Open.get());
  Dlg_ListFunc_Scripts =
      std::make_unique<TDlg_ListFunc_Scripts>(programDir_, options.shippedDir, this);
  databaseDialogs_ = std::make_unique<lib::dialogs::QtDatabaseDialogs>(this);
  lib::setDatabaseDialogs(databaseDialogs_.get());

  // FormCreate.
  YesFirstTick = true;
  page_->YesScriptFromCmdLine = page_->YesSaveWithoutDialog = page_->YesScriptRunning = false;
  page_->CurrentScriptFile.clear();
  TN1->setCurrentIndex(kPageEval);
  page_->FileListIndex = -1;
  // With the run flags just cleared, this enables the engine commands unless the engine reports
  // busy, and disables Stop.
  updateBusyActions();
  if (commandLine_.startedForAutomation()) SetYesOLEAutomation();
  // guarded, so a settings file that cannot be written produces an error box instead of aborting
  // construction.
  guarded([this] { WriteAboutSection(iniName(), programDir_, NowDateTimeText()); });
  Timer1.start();
}

void TForm1::ShowHelpBrowser(std::string_view searchText) {
  // The result is not used: OK has put what it took on the clipboard.
  Dlg_ListFunc_Scripts->Execute(searchText);
}

void TForm1::N1Click() {
  // KvoranVersion gives a string_view, so it is copied into a std::string to be joined with the
  // prefix.
  AboutBox->Version->setText(toQt("Version " + std::string(KvoranVersion())));
  lib::dialogs::runModal(*AboutBox);
}

TForm1::~TForm1() {
  // The global hooks and slots are cleared first, so library code cannot reach the dialogs or this
  // window while members are destroyed.
  engine::SetShowMessageHook(nullptr);
  // The database slot is cleared only if it still points at this window's dialogs, so a different
  // object registered there later is kept.
  if (lib::databaseDialogs() == databaseDialogs_.get()) lib::setDatabaseDialogs(nullptr);
  lib::setGraphicsWindow(nullptr);
  lib::setCanvas(nullptr);
  // The panels are Qt children and outlive the models they show.
  engine_.dispatcher().setMessageWindow(nullptr);
  messageWindow_->setObserver(nullptr);
  fileList_->setObserver(nullptr);
}

std::string TForm1::iniName() const {
  return programFile(programDir_, files::kIni);
}

// Every exception from the handler ends as an error box: std::exception through ExceptionText,
// anything else with a fixed text. Nothing propagates, which lets Qt slot lambdas call it
// directly.
void TForm1::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    report(true, engine::ExceptionText(e));
  } catch (...) {
    report(true, "Unknown error");
  }
}

// While deferBoxes_ is set, each message is queued in order with its error flag, for Timer1Timer
// to show later. Otherwise it goes to showError or showMessage, and is dropped if that callback is
// empty.
void TForm1::report(bool error, std::string_view text) {
  if (deferBoxes_) {
    deferredBoxes_.emplace_back(error, std::string(text));
    return;
  }
  const auto& box = error ? showError : showMessage;
  if (box) box(text);
}

// Each pointer is tested, so a menu action or tool button that is absent is simply skipped.
void TForm1::enableEngineCommands(bool on) {
  for (QAction* a : {N2, N10, N11})
    if (a) a->setEnabled(on);
  for (QToolButton* b : {SpeedButton1, SpeedButton5, SpeedButton4})
    if (b) b->setEnabled(on);
}

// The run commands are on only when the engine is idle and no script is running, and Stop is on
// exactly while a script runs. During a run, for example, stoppable is true, so Evaluate, Check
// and Run are off and Stop is on.
void TForm1::updateBusyActions() {
  const bool stoppable = page_ && page_->YesScriptRunning;
  enableEngineCommands(!engine_.busy() && !stoppable);
  if (N_Stop) N_Stop->setEnabled(stoppable);
  if (SpeedButton_Stop) SpeedButton_Stop->setEnabled(stoppable);
}

// Returns false without running the handler when the engine is busy. Otherwise it disables the
// commands for the handler's duration, and an exception from the handler reaches the caller.
bool TForm1::busyCommand(const std::function<void()>& handler) {
  // While the script object is in use (an event handled between two of its steps) the
  // command is off, as its disabled button is.
  if (engine_.busy()) return false;
  enableEngineCommands(false);
  struct Restore {
    TForm1& form;
    // The destructor also runs when the handler throws, so the actions are re-enabled on both
    // paths.
    ~Restore() {
      form.updateBusyActions();
      // A close asked for during the command goes on now that it has unwound.
      if (form.closePending_ && !form.engine_.busy())
        QTimer::singleShot(0, &form, [f = &form] { f->close(); });
    }
  } restore{*this};
  // The close is posted with a zero timeout rather than called here, so it runs after the current
  // event has returned.
  handler();
  return true;
}

QAction* TForm1::addItem(QMenu* menu, std::string_view caption, const char* objectName,
                         const QKeySequence& shortcut, std::function<void()> handler) {
  // An empty shortcut leaves the action without one. The handler is moved into the slot and always
  // run through guarded.
  QAction* action = menu->addAction(toQt(caption));
  action->setObjectName(objectName);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this,
          [this, handler = std::move(handler)] { guarded(handler); });
  return action;
}

void TForm1::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");

  QMenu* expr = bar->addMenu(toQt(text::kMenuExpr));
  expr->setObjectName("N1");
  // The pointers kept here (N2, N10, N11, N_Stop) are the actions that enableEngineCommands and
  // updateBusyActions switch on and off.
  N2 = addItem(expr, text::kMenuEvaluate, "N2", QKeySequence(Qt::Key_F5),
               [this] { SpeedButton1Click(); });
  expr->addSeparator();
  addItem(expr, text::kMenuRestoreLast, "N5", QKeySequence(Qt::Key_F4), [this] { N5Click(); });

  QMenu* script = bar->addMenu(toQt(text::kMenuScript));
  script->setObjectName("N6");
  addItem(script, text::kMenuNew, "N9", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { N9Click(); });
  addItem(script, text::kMenuOpen, "N7", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { N7Click(); });
  addItem(script, text::kMenuSave, "N15", QKeySequence(Qt::CTRL | Qt::Key_S),
          [this] { N15Click(); });
  addItem(script, text::kMenuSaveAs, "N8", {}, [this] { N8Click(); });
  script->addSeparator();
  N10 = addItem(script, text::kMenuCheck, "N10", QKeySequence(Qt::Key_F8),
                [this] { SpeedButton5Click(); });
  N11 = addItem(script, text::kMenuRun, "N11", QKeySequence(Qt::Key_F9),
                [this] { SpeedButton4Click(); });
  N_Stop = addItem(script, text::kMenuStop, "N_Stop", QKeySequence(Qt::CTRL | Qt::Key_F2),
                   [this] { StopScriptClick(); });
  script->addSeparator();
  QMenu* window = script->addMenu(toQt(text::kMenuMsgWindow));
  window->setObjectName("N_MsgWindow");
  addItem(window, text::kMenuShow, "N_MsgWindowShow", {}, [this] { N47Click(); });
  addItem(window, text::kMenuHide, "N_MsgWindowHide", {}, [this] { N48Click(); });
  script->addSeparator();
  QMenu* list = script->addMenu(toQt(text::kMenuFileList));
  list->setObjectName("N_FileList");
  N21 = addItem(list, text::kMenuShowLower, "N_FileListShow", {}, [this] { N21Click(); });
  N22 = addItem(list, text::kMenuHideLower, "N_FileListHide", {}, [this] { N22Click(); });
  // N21 and N22 are made checkable, so the list's show and hide items can display a check mark.
  N21->setCheckable(true);
  N22->setCheckable(true);
  script->addSeparator();
  addItem(script, text::kMenuHelpList, "N_HelpList", QKeySequence(Qt::Key_F1),
          [this] { ShowHelpBrowser({}); });
  addItem(script, text::kMenuHelpFind, "N_HelpFind", QKeySequence(Qt::CTRL | Qt::Key_F1),
          [this] { ShowHelpBrowser(lib::Trim(fsSyntaxMemo1->GetSelText())); });
  script->addSeparator();
  addItem(script, text::kMenuLanguages, "N_Languages", {}, [this] { N52Click(); });

  QMenu* convert = bar->addMenu(toQt(text::kMenuConvert));
  convert->setObjectName("N_Convert");
  addItem(convert, text::kMenuEvaluate, "N_ConvertCalc", QKeySequence(Qt::Key_F2),
          [this] { convertPage_->SB_Calc_UMClick(); });
  convert->addSeparator();
  QMenu* open = convert->addMenu(toQt(text::kMenuOpen));
  open->setObjectName("N_ConvertOpen");
  addItem(open, text::kMenuConvScript, "N_ConvertOpenScript", {}, [this] { N37Click(); });
  open->addSeparator();
  addItem(open, text::kMenuConvTree, "N_ConvertOpenTree", {}, [this] { N39Click(); });

  // The "?" entry is an action placed straight on the menu bar, not a menu, and it still runs
  // through guarded.
  QAction* about = bar->addAction("?");
  about->setObjectName("N_About");
  connect(about, &QAction::triggered, this, [this] { guarded([this] { N1Click(); }); });
}

QWidget* TForm1::buildStatusStrip() {
  // The clock label sits on the left and the red automation label on the right. The latter stays
  // hidden until the first tick finds automation mode.
  Panel1 = new QFrame;
  Panel1->setObjectName("Panel1");
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setMinimumHeight(15);
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(4, 0, 4, 0);
  Label_DT = new QLabel(toQt(text::kClockPending), Panel1);
  Label_DT->setObjectName("Label_DT");
  Label_YesOLEAutomation = new QLabel(toQt(text::kOleAutomation), Panel1);
  Label_YesOLEAutomation->setObjectName("Label_YesOLEAutomation");
  QPalette red = Label_YesOLEAutomation->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label_YesOLEAutomation->setPalette(red);
  Label_YesOLEAutomation->hide();
  row->addWidget(Label_DT);
  row->addStretch(1);
  row->addWidget(Label_YesOLEAutomation);
  return Panel1;
}

// ---- the clock and the deferred start

void TForm1::Timer1Timer() {
  // The timer is stopped while the tick runs and restarted at the end. A long first tick that
  // processes events therefore cannot re-enter this handler.
  Timer1.stop();
  guarded([this] { Label_DT->setText(toQt(NowDateTimeText())); });
  if (YesFirstTick) {
    YesFirstTick = false;
    // After the start, the timer only refreshes the clock once a second.
    Timer1.setInterval(1000);
    fsSyntaxMemo1->SetDir_KeyWords(programDir_);
    fileListVisible_ = false;
    Label_YesOLEAutomation->hide();
    // An error in the deferred start is shown; the clock keeps running. Its boxes come once
    // the start is over and the service has taken its name.
    deferBoxes_ = true;
    // Either branch runs under guarded, so a failing start leaves the window usable and sets the
    // flag back.
    guarded([this] { YesOLEAutomation() ? firstTickAutomation() : firstTickNormal(); });
    deferBoxes_ = false;
    // onFirstTickDone runs after deferral ends, so anything it reports is shown before the queued
    // boxes.
    if (onFirstTickDone) guarded(onFirstTickDone);
    // std::exchange empties the queue before the replay, and the replay cannot refill it because
    // deferral is off by now.
    for (const auto& [error, text] : std::exchange(deferredBoxes_, {})) report(error, text);
  }
  Timer1.start();
}

void TForm1::firstTickAutomation() {
  // Automation mode reads no settings. It shows the run page with an empty editor, syntax 0, the
  // file list hidden and a reset engine.
  Label_YesOLEAutomation->show();
  TN1->setCurrentIndex(kPageRun);
  showFileList(false);
  setSyntaxCombo(0);
  fsSyntaxMemo1->SetLines(kv::LineList());
  ResetScriptEngine();
}

void TForm1::firstTickNormal() {
  const std::string ini = iniName();
  showFileList(true);

  if (auto last = LoadLastExpression(programDir_)) {
    setExpressionLines(last->lines);
    setResultText(last->result);
    // cappedExpression_ holds the loaded text only when the stored expression was cut short.
    // saveAtClose compares against it so the shortened text does not overwrite the full one on
    // disk.
    cappedExpression_.reset();
    if (last->capped) cappedExpression_ = expressionLines().text();
  }
  const StartSettings s = ReadStartSettings(ini, bounds());
  CB_EvalResAlign->setChecked(s.leftJustifyRes);
  applyResultAlignment();
  CheckBox1->setChecked(s.clearEvalExpr);
  CheckBox2->setChecked(s.toClipboardRes);
  // Focus is set only on the evaluation page and only once the window is shown.
  if (TN1->currentIndex() == kPageEval && isVisible()) RE_EvalExpr->setFocus();

  fsSyntaxMemo1->SetSyntaxType(editor::TSyntaxType::stPascal);
  setSyntaxCombo(ClampSyntaxIndex(s.syntax, kLastSyntaxIndex));
  showFileList(s.listFilesVisible);

  // Without a script parameter, the script named in the settings is loaded if it is a regular
  // file. Failing that, the program's last-script file is loaded with the program folder as
  // current directory. If neither exists, the editor stays empty, but the group title still names
  // the stored file.
  if (!commandLine_.scriptParameter) {
    ScriptPage& p = *page_;
    p.CurrentScriptFile = s.fnScript;
    GB_Script->setTitle(toQt(std::string(text::kScriptCaption) + p.CurrentScriptFile));
    if (kv::isRegularFile(p.CurrentScriptFile)) {
      LoadScriptIntoEditor(p.CurrentScriptFile);
      p.SD1.fileName = p.CurrentScriptFile;
      ChangeDir(std::string(folderOf(p.CurrentScriptFile)));
    } else if (const std::string last = programFile(programDir_, files::kScriptLast);
               kv::isRegularFile(last)) {
      LoadScriptIntoEditor(last);
      p.SD1.fileName = last;
      ChangeDir(programDir_);
    }
  } else {
    restoreCommandLineScript(*commandLine_.scriptParameter);
  }
  fileList_->Load();
  pumpMessages();

  // The boxes are set before restorePlacement, which clears CB_YesMaximized when placement is
  // restored. Go-to-last wins over go-to-scripts, so with both stored true, only go-to-last stays
  // checked.
  CB_YesMaximized->setChecked(s.yesMaximized);
  CB_YesRestoreHW->setChecked(s.yesRestore);
  CB_GoTo_Scripts->setChecked(s.goToScripts);
  CB_GoTo_Last->setChecked(s.goToLast);
  restorePlacement(s);
  if (s.goToLast) CB_GoTo_Scripts->setChecked(false);
  // The last usable page index is passed as count()-1, which is 3 with the four tabs.
  const int page = StartPageIndex(s, TN1->currentIndex(), TN1->count() - 1);
  if (page != TN1->currentIndex()) TN1->setCurrentIndex(page);

  // The conversion tree (without compiling), then its options; the script file lists are
  // restored by their own page.
  convertPage_->FirstTickTree();
  convertPage_->FirstTickOptions(s.umYesClipboard, s.umYesRound, PrecisionText(s.umResPrecis));
}

std::string TForm1::precisionText() const {
  return convertPage_->precisionText();
}

void TForm1::N37Click() {
  // Unsaved editor text is not dropped without a question.
  if (scriptModified() &&
      (!ask || ask(text::kAskContinue, lib::QuestionButtons::OkCancel) != lib::Answer::Ok))
    return;
  ScriptPage& p = *page_;
  // The editor and titles are reset before the file is checked. A missing conversion script
  // therefore leaves an empty, unnamed editor on the current page.
  p.ClearEditor();
  GB_Script->setTitle(toQt(text::kScriptCaption));
  p.CurrentScriptFile.clear();
  setWindowTitle(toQt(text::kCalcCaption));
  const std::string name = programFile(programDir_, files::kUmScript);
  if (!kv::isRegularFile(name)) {
    showMessage(std::string(conv_text::kFileNotFoundLower) + name);
    return;
  }
  TN1->setCurrentIndex(kPageRun);
  p.OD1.fileName = name;
  p.OD1.initialDir = std::string(folderOf(name));
  LoadScriptIntoEditor(name);
  // OD1 is pointed at the file's folder before loading, and AdoptScriptFile takes the file on as
  // the current script.
  p.AdoptScriptFile(name);
}

void TForm1::N39Click() {
  lib::DOC_Open(1, programFile(programDir_, files::kUmTree), 3 /* shown maximised */);
}

// ---- keys for running scripts

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only key presses and releases are handled. Returning true consumes the event when a running
  // script took the key.
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // Only the keys of this window's widgets; the script's own dialogs keep theirs.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  const auto showError = [this](std::string_view text) {
    if (this->showError) this->showError(text);
  };
  engine::TfsScript& script = engine_.script();
  const bool running = page_->YesScriptRunning;
  const int code = VirtualKeyCode(key);
  const std::uint8_t shift = ShiftByte(key);
  if (type == QEvent::KeyRelease) {
    // Auto-repeat releases are passed on, so holding a key produces repeated downs and characters
    // but a single up.
    if (key.isAutoRepeat()) return false;
    return ForwardKey(script, running, {KeyEventKind::Up, code, shift, std::nullopt}, showError);
  }
  // One press is the platform's key down and then its character.
  bool taken =
      ForwardKey(script, running, {KeyEventKind::Down, code, shift, std::nullopt}, showError);
  // ForwardKey is evaluated before the ||, so the character is forwarded even when the down was
  // taken. The running flag is read again because handling the down may have ended the run.
  taken = ForwardKey(script, page_->YesScriptRunning,
                     {KeyEventKind::Press, 0, 0, KeyCharacter(key)}, showError) ||
          taken;
  return taken;
}

void TForm1::restoreCommandLineScript(const std::string& parameter) {
  // A command-line script maximises the window on the run page with the file list hidden. The list
  // setting itself is not saved at close in this case.
  showFileList(false);
  ScriptPage& p = *page_;
  p.YesScriptFromCmdLine = true;
  setWindowState(windowState() | Qt::WindowMaximized);
  TN1->setCurrentIndex(kPageRun);
  p.ClearEditor();
  // The parameter is resolved against the working directory, which is empty if it could not be
  // read.
  const std::string name = ScriptFileOfParameter(parameter, currentDirectory());
  if (!name.empty() && kv::isRegularFile(name)) {
    LoadScriptIntoEditor(name);
    p.OD1.initialDir = std::string(folderOf(name));
    p.SD1.fileName = name;
    p.SD1.initialDir = p.OD1.initialDir;
    GB_Script->setTitle(toQt(std::string(text::kScriptCaption) + name));
    p.CurrentScriptFile = name;
    setWindowTitle(toQt(std::string(text::kCalcCaption) + std::string(nameOf(name))));
    ChangeDir(std::string(folderOf(name)));
  } else {
    // During the first tick this box is queued by report and shown after the start completes.
    report(false, std::string(text::kFileNotFound) + parameter);
  }
  if (isVisible()) fsSyntaxMemo1->setFocus();
}

void TForm1::restorePlacement(const StartSettings& s) {
  if (s.yesRestore) {
    CB_YesMaximized->setChecked(false);
    // Stored bounds are clamped to the primary screen's free area. With area (0,0,1920x1040) and
    // minimum 434x327, a stored width of 3000 becomes 1920. The left edge then lies between 0 and
    // max(0, 1919-1920+1) = 0, so it becomes 0.
    WindowBounds b = s.bounds;
    // Bounds from the file are kept on the screen that is there now.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      const QSize least = minimumSizeHint().expandedTo(minimumSize());
      // The std::max keeps the upper limit no smaller than the lower one, as std::clamp requires,
      // when the window's least size exceeds the screen.
      b.width = std::clamp(b.width, least.width(), std::max(least.width(), area.width()));
      b.height = std::clamp(b.height, least.height(), std::max(least.height(), area.height()));
      b.left = std::clamp(b.left, area.left(), std::max(area.left(), area.right() - b.width + 1));
      b.top = std::clamp(b.top, area.top(), std::max(area.top(), area.bottom() - b.height + 1));
    }
    // The maximised flag is removed first, so the move and resize apply to the normal window.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    move(b.left, b.top);
    resize(b.width, b.height);
  } else if (s.yesMaximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

int TForm1::showScriptMessageBox(const MessageBoxRequest& request) {
  struct Look {
    QMessageBox::Icon icon;
    const char* caption;  // empty: the window's caption
  };
  static constexpr Look kLooks[] = {{QMessageBox::Warning, "Warning"},
                                    {QMessageBox::Critical, "Error"},
                                    {QMessageBox::Information, "Information"},
                                    {QMessageBox::Question, "Confirm"},
                                    {QMessageBox::NoIcon, ""}};
  // The kind is used directly as an index into the five looks, so the order of the kinds must
  // match this table.
  const Look& look = kLooks[static_cast<int>(request.kind)];
  QMessageBox box(look.icon, *look.caption ? QString(look.caption) : windowTitle(),
                  toQt(request.text), QMessageBox::NoButton, this);
  static constexpr std::pair<MessageButton, QMessageBox::StandardButton> kStandard[] = {
      {MessageButton::Yes, QMessageBox::Yes},
      {MessageButton::No, QMessageBox::No},
      {MessageButton::OK, QMessageBox::Ok},
      {MessageButton::Cancel, QMessageBox::Cancel},
      {MessageButton::Abort, QMessageBox::Abort},
      {MessageButton::Retry, QMessageBox::Retry},
      {MessageButton::Ignore, QMessageBox::Ignore},
      {MessageButton::All, QMessageBox::YesToAll},
      {MessageButton::NoToAll, QMessageBox::NoToAll},
      {MessageButton::YesToAll, QMessageBox::YesToAll},
      {MessageButton::Help, QMessageBox::Help},
  };
  std::vector<std::pair<QAbstractButton*, MessageButton>> shown;
  // Each requested button is mapped through kStandard, and buttons without an entry are not shown.
  // All is added as its own "All" accept-role button rather than the standard YesToAll it is
  // paired with.
  for (MessageButton button : request.buttons) {
    for (const auto& [kind, standard] : kStandard) {
      if (kind != button) continue;
      QAbstractButton* b = kind == MessageButton::All
                               ? box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole)
                               : box.addButton(standard);
      shown.emplace_back(b, kind);
    }
  }
  lib::dialogs::runModal(box);
  // The clicked button is mapped back to its kind. If none of the added buttons was clicked, for
  // example when the box was closed another way, the result is kModalCancel.
  for (const auto& [widget, kind] : shown)
    if (widget == box.clickedButton()) return modalResultOf(kind);
  return kModalCancel;
}

// ---- the close

WindowBounds TForm1::bounds() const {
  // In the normal state this is the window's current position and size.
  if (!isMaximized()) return {x(), y(), width(), height()};
  // A maximized window keeps the bounds it is restored to. Those are the client area's; the
  // start restores the frame's (as move() takes them), so the frame's offset comes off, else
  // each close while maximized would move the window by its frame.
  const QRect r = normalGeometry();
  // Example: with a frame offset of (8,31) and normal geometry at (108,131), the stored position
  // is (100,100), which is where move() will put the frame at the next start.
  return {r.x() - frameOffset_.x(), r.y() - frameOffset_.y(), r.width(), r.height()};
}

void TForm1::rememberFrameOffset() {
  // The offset is recorded only in the normal state, since a maximised, minimised or full-screen
  // window's frame does not give the normal offset.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  frameOffset_ = geometry().topLeft() - frameGeometry().topLeft();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Every move and resize refreshes the offset, so bounds() has a current value when the window is
  // maximised.
  rememberFrameOffset();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  rememberFrameOffset();
}

bool TForm1::FormCloseQuery() {
  // An automation client may veto the close through this hook.
  if (automationCloseQuery && !automationCloseQuery()) return false;
  if (YesOLEAutomation()) {
    // This call is not guarded, so an exception from it reaches closeEvent's guarded and keeps the
    // window open.
    engine_.FreeDllSlots();
    return true;  // nothing is saved for an automation client
  }
  if (scriptModified()) {
    // Yes saves and closes only when the save succeeded; No closes; Cancel stays.
    const lib::Answer answer =
        ask ? ask(text::kAskSaveScript, lib::QuestionButtons::YesNoCancel) : lib::Answer::Cancel;
    if (answer == lib::Answer::Cancel || answer == lib::Answer::Ok) return false;
    if (answer == lib::Answer::Yes) {
      page_->N15Click();                   // a failed save raises: the window stays
      if (scriptModified()) return false;  // the dialog was cancelled
    }
  }
  // The settings are written also when freeing a library failed.
  guarded([this] { engine_.FreeDllSlots(); });
  // Before the deferred start the window holds no settings of its own: writing it would
  // overwrite the user's with the design values.
  if (!YesFirstTick) guarded([this] { saveAtClose(); });
  return true;
}

void TForm1::saveAtClose() {
  // Settings are collected in writes and reach the file only at commit. If a step throws before
  // that, none of these settings are written.
  const std::string ini = iniName();
  // One read and one atomic write of the settings file for the whole close, under its lock.
  IniWrites writes;
  writes.putInteger(ini::kScript, ini::kSyntax, page_->syntaxIndex());
  // A start with a script on the command line hid the list for its own session only: the
  // user's setting stays as it was.
  if (!commandLine_.scriptParameter)
    writes.putBoolean(ini::kScript, ini::kListFilesVisible, fileListVisible());
  writes.putString(ini::kAbout, "DATE_STOP", NowDateTimeText());
  writes.putBoolean(ini::kEval, ini::kClearEvalExpr, CheckBox1->isChecked());
  writes.putBoolean(ini::kEval, ini::kToClipboardRes, CheckBox2->isChecked());
  writes.putBoolean(ini::kEval, ini::kLeftJustifyRes, CB_EvalResAlign->isChecked());
  // A stored expression too large to load whole stays on disk as it is, unless edited.
  const bool keepStored = cappedExpression_ && *cappedExpression_ == expressionLines().text();
  if (!keepStored && ThisDiskIsWritable(programDir_)) {
    kv::LineList lines = expressionLines();
    // The lines as they stand after the call are put back into the editor, but only when the save
    // reports success.
    if (SaveLastExpression(programDir_, lines, resultText(), &writes)) setExpressionLines(lines);
  }
  // A script opened from the command line is not stored as the last script.
  if (!page_->YesScriptFromCmdLine) page_->SaveLastScript();
  // bounds() supplies the restore bounds even when the window is maximised.
  const WindowBounds b = bounds();
  writes.putBoolean(ini::kStart, ini::kYesMaximized, CB_YesMaximized->isChecked());
  writes.putBoolean(ini::kStart, ini::kYesRestore, CB_YesRestoreHW->isChecked());
  writes.putInteger(ini::kStart, ini::kWinLeft, b.left);
  writes.putInteger(ini::kStart, ini::kWinTop, b.top);
  writes.putInteger(ini::kStart, ini::kWinWidth, b.width);
  writes.putInteger(ini::kStart, ini::kWinHeight, b.height);
  writes.putBoolean(ini::kStart, ini::kGoToScripts, CB_GoTo_Scripts->isChecked());
  writes.putBoolean(ini::kStart, ini::kGoToLast, CB_GoTo_Last->isChecked());
  writes.putInteger(ini::kStart, ini::kPageIndexLast, TN1->currentIndex());
  convertPage_->SaveAtClose(writes);
  writes.commit(ini);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The engine's routines are on the stack: a run is stopped first, and the close goes on
  // once it has unwound (busyCommand).
  if (engine_.busy()) {
    // The close is only marked and the run told to stop. busyCommand's Restore reissues the close
    // once the engine's routines have unwound.
    closePending_ = true;
    page_->StopScript();
    event->ignore();
    return;
  }
  closePending_ = false;
  // A close query that raised (a failed save) keeps the window open.
  bool canClose = false;
  // A close query that throws leaves canClose false, so the window stays open after the error box.
  guarded([&] { canClose = FormCloseQuery(); });
  if (canClose) {
    // Both timers are stopped on an accepted close, so no clock or conversion tick runs after the
    // settings are written.
    Timer1.stop();
    convertPage_->Timer2.stop();
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace kv::app
