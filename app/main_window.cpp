#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/core/clock.h"
#include "app/core/expression_page.h"
#include "app/core/ui_texts.h"
#include "library/clipboard.h"
#include "library/dates.h"
#include "library/files.h"
#include "library/ini_file.h"
#include "library/message_pump.h"
#include "library/str_basics.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"

namespace kv::app {

using namespace kv::lib;

QString toQt(std::string_view cp1251) {
  const std::u16string wide = cp1251::toUtf16(cp1251);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string fromQt(const QString& text) {
  return cp1251::fromUtf16(text.toStdU16String());
}

// The result line: a label that reports a double click.
class ResultLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (onDoubleClick) onDoubleClick();
  }
};

namespace {

bool fileExists(const std::string& cp1251Name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(kv::osPath(cp1251Name), ec);
}

std::string directoryOf(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string fileNamePart(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string currentDirectory() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  return ec ? std::string() : kv::fromOsPath(dir.string());
}

// The last index of the script page's syntax combo ("pascal" .. "Text").
constexpr int kLastSyntaxIndex = 5;

}  // namespace

TForm1::TForm1(Options options, QWidget* parent)
    : QMainWindow(parent),
      programDir_(std::move(options.programDir)),
      commandLine_(std::move(options.commandLine)),
      engine_(programDir_),
      Timer1(this),
      Timer2(this) {
  setObjectName("Form1");
  setWindowTitle(toQt(text::kCaption));
  resize(434, 327);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  showMessage = [this](std::string_view message) {
    QMessageBox box(QMessageBox::Critical, windowTitle(), toQt(message), QMessageBox::Ok, this);
    box.exec();
  };
  confirm = [this](std::string_view question) {
    QMessageBox box(QMessageBox::Question, windowTitle(), toQt(question),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    return box.exec() == QMessageBox::Ok;
  };

  engine_.dispatcher().messageBox = [this](const MessageBoxRequest& request) {
    return showScriptMessageBox(request);
  };

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  TN1 = new QTabWidget(central);
  TN1->setObjectName("TN1");
  TN1->addTab(buildExpressionPage(), toQt(text::kPageEval));
  auto* runPage = new QWidget;
  runPage->setObjectName("TabSheet_Run");
  TN1->addTab(runPage, toQt(text::kPageRun));
  auto* convertPage = new QWidget;
  convertPage->setObjectName("TabSheet_Convert");
  TN1->addTab(convertPage, toQt(text::kPageConvert));
  TN1->addTab(buildSettingsPage(), toQt(text::kPageSettings));
  column->addWidget(TN1, 1);
  column->addWidget(buildStatusStrip());
  setCentralWidget(central);
  buildMenus();

  Timer1.setObjectName("Timer1");
  Timer1.setInterval(100);
  Timer2.setObjectName("Timer2");
  Timer2.setInterval(55);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // FormCreate.
  YesFirstTick = true;
  YesScriptFromCmdLine = YesSaveWithoutDialog = YesScriptRunning = false;
  CurrentScriptFile.clear();
  TN1->setCurrentIndex(kPageEval);
  FileListIndex = -1;
  if (commandLine_.startedForAutomation()) SetYesOLEAutomation();
  guarded([this] { WriteAboutSection(iniName(), programDir_, NowDateTimeText()); });
  Timer1.start();
}

TForm1::~TForm1() = default;

std::string TForm1::iniName() const {
  return programFile(programDir_, files::kIni);
}

void TForm1::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    if (showMessage) showMessage(e.what());
  } catch (...) {
    if (showMessage) showMessage("Unknown error");
  }
}

QAction* TForm1::addItem(QMenu* menu, std::string_view caption, const char* objectName,
                         const QKeySequence& shortcut, std::function<void()> handler) {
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
  const auto later = [] {};  // handled by the page that owns the command

  QMenu* expr = bar->addMenu(toQt(text::kMenuExpr));
  expr->setObjectName("N1");
  addItem(expr, text::kMenuEvaluate, "N2", QKeySequence(Qt::Key_F5),
          [this] { SpeedButton1Click(); });
  expr->addSeparator();
  addItem(expr, text::kMenuRestoreLast, "N5", QKeySequence(Qt::Key_F4), [this] { N5Click(); });

  QMenu* script = bar->addMenu(toQt(text::kMenuScript));
  script->setObjectName("N6");
  addItem(script, text::kMenuNew, "N9", QKeySequence(Qt::CTRL | Qt::Key_N), later);
  addItem(script, text::kMenuOpen, "N7", QKeySequence(Qt::CTRL | Qt::Key_O), later);
  addItem(script, text::kMenuSave, "N15", QKeySequence(Qt::CTRL | Qt::Key_S), later);
  addItem(script, text::kMenuSaveAs, "N8", {}, later);
  script->addSeparator();
  addItem(script, text::kMenuCheck, "N10", QKeySequence(Qt::Key_F8), later);
  addItem(script, text::kMenuRun, "N11", QKeySequence(Qt::Key_F9), later);
  script->addSeparator();
  QMenu* window = script->addMenu(toQt(text::kMenuMsgWindow));
  window->setObjectName("N_MsgWindow");
  addItem(window, text::kMenuShow, "N_MsgWindowShow", {}, later);
  addItem(window, text::kMenuHide, "N_MsgWindowHide", {}, later);
  script->addSeparator();
  QMenu* list = script->addMenu(toQt(text::kMenuFileList));
  list->setObjectName("N_FileList");
  addItem(list, text::kMenuShowLower, "N_FileListShow", {}, later);
  addItem(list, text::kMenuHideLower, "N_FileListHide", {}, later);
  script->addSeparator();
  addItem(script, text::kMenuHelpList, "N_HelpList", QKeySequence(Qt::Key_F1), later);
  addItem(script, text::kMenuHelpFind, "N_HelpFind", QKeySequence(Qt::CTRL | Qt::Key_F1), later);
  script->addSeparator();
  addItem(script, text::kMenuLanguages, "N_Languages", {}, later);

  QMenu* convert = bar->addMenu(toQt(text::kMenuConvert));
  convert->setObjectName("N_Convert");
  addItem(convert, text::kMenuEvaluate, "N_ConvertCalc", QKeySequence(Qt::Key_F2), later);
  convert->addSeparator();
  QMenu* open = convert->addMenu(toQt(text::kMenuOpen));
  open->setObjectName("N_ConvertOpen");
  addItem(open, text::kMenuConvScript, "N_ConvertOpenScript", {}, later);
  open->addSeparator();
  addItem(open, text::kMenuConvTree, "N_ConvertOpenTree", {}, later);

  QAction* about = bar->addAction("?");
  about->setObjectName("N_About");
  connect(about, &QAction::triggered, this, [this, later] { guarded(later); });
}

QWidget* TForm1::buildExpressionPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet_Eval");
  auto* layout = new QVBoxLayout(page);

  Label_Res = new ResultLabel(page);
  Label_Res->setObjectName("Label_Res");
  Label_Res->setAutoFillBackground(true);
  QPalette palette = Label_Res->palette();
  palette.setColor(QPalette::Window, Qt::white);
  Label_Res->setPalette(palette);
  QFont bold = Label_Res->font();
  bold.setBold(true);
  bold.setPixelSize(15);
  Label_Res->setFont(bold);
  Label_Res->setText(toQt("0  "));
  Label_Res->setToolTip(toQt(text::kResHint));
  Label_Res->setTextInteractionFlags(Qt::NoTextInteraction);
  Label_Res->onDoubleClick = [this] { guarded([this] { Label_ResDblClick(); }); };
  layout->addWidget(Label_Res);
  applyResultAlignment();

  auto* group = new QGroupBox(toQt(text::kGroupExpr), page);
  group->setObjectName("GroupBox_EvalExpr");
  auto* groupLayout = new QVBoxLayout(group);
  RE_EvalExpr = new QPlainTextEdit(group);
  RE_EvalExpr->setObjectName("RE_EvalExpr");
  RE_EvalExpr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette silver = RE_EvalExpr->palette();
  silver.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  RE_EvalExpr->setPalette(silver);
  setExpressionLines(kv::LineList({"10 * sin(0.01) * (ln(12.2/3+0.5) - ", "sqrt(2))"}));
  groupLayout->addWidget(RE_EvalExpr);
  layout->addWidget(group, 1);

  auto* strip = new QHBoxLayout;
  SpeedButton1 = new QToolButton(page);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText("=");
  SpeedButton1->setToolTip(toQt(text::kMenuEvaluate));
  connect(SpeedButton1, &QToolButton::clicked, this,
          [this] { guarded([this] { SpeedButton1Click(); }); });
  CheckBox1 = new QCheckBox(toQt(text::kCbClear), page);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  CheckBox2 = new QCheckBox(toQt(text::kCbToClipboard), page);
  CheckBox2->setObjectName("CheckBox2");
  strip->addWidget(SpeedButton1);
  strip->addWidget(CheckBox1);
  strip->addWidget(CheckBox2);
  strip->addStretch(1);
  layout->addLayout(strip);
  return page;
}

QWidget* TForm1::buildSettingsPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet_Settings");
  auto* layout = new QVBoxLayout(page);

  auto* start = new QGroupBox(toQt(text::kGroupStart), page);
  start->setObjectName("GroupBox_Start");
  auto* startLayout = new QVBoxLayout(start);
  const auto box = [&](QCheckBox*& target, std::string_view caption, const char* name,
                       void (TForm1::*handler)()) {
    target = new QCheckBox(toQt(caption), start);
    target->setObjectName(name);
    startLayout->addWidget(target);
    if (handler)
      connect(target, &QCheckBox::clicked, this,
              [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
  };
  box(CB_YesMaximized, text::kCbMaximized, "CB_YesMaximized", &TForm1::CB_YesMaximizedClick);
  box(CB_YesRestoreHW, text::kCbRestore, "CB_YesRestoreHW", &TForm1::CB_YesRestoreHWClick);
  box(CB_GoTo_Scripts, text::kCbGoToScripts, "CB_GoTo_Scripts", &TForm1::CB_GoTo_ScriptsClick);
  box(CB_GoTo_Last, text::kCbGoToLast, "CB_GoTo_Last", &TForm1::CB_GoTo_LastClick);
  box(CB_UM_YesLoadFunc, text::kCbLoadFunc, "CB_UM_YesLoadFunc", nullptr);
  CB_UM_YesLoadFunc->setChecked(true);
  CB_UM_YesLoadFunc->setEnabled(false);
  CB_UM_YesLoadFunc->setVisible(false);
  layout->addWidget(start);

  auto* eval = new QGroupBox(toQt(text::kGroupEval), page);
  eval->setObjectName("GroupBox_Eval");
  auto* evalLayout = new QVBoxLayout(eval);
  CB_EvalResAlign = new QCheckBox(toQt(text::kCbEvalResAlign), eval);
  CB_EvalResAlign->setObjectName("CB_EvalResAlign");
  connect(CB_EvalResAlign, &QCheckBox::clicked, this,
          [this] { guarded([this] { CB_EvalResAlignClick(); }); });
  evalLayout->addWidget(CB_EvalResAlign);
  layout->addWidget(eval);
  layout->addStretch(1);
  return page;
}

QWidget* TForm1::buildStatusStrip() {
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
  Timer1.stop();
  guarded([this] { Label_DT->setText(toQt(NowDateTimeText())); });
  if (YesFirstTick) {
    YesFirstTick = false;
    Timer1.setInterval(1000);
    fileListVisible_ = false;
    Label_YesOLEAutomation->hide();
    // An error in the deferred start is shown; the clock keeps running.
    guarded([this] { YesOLEAutomation() ? firstTickAutomation() : firstTickNormal(); });
  }
  Timer1.start();
}

void TForm1::firstTickAutomation() {
  Label_YesOLEAutomation->show();
  TN1->setCurrentIndex(kPageRun);
  showFileList(false);
  syntaxIndex_ = 0;
  ResetScriptEngine();
}

void TForm1::firstTickNormal() {
  const std::string ini = iniName();
  showFileList(true);

  if (auto last = LoadLastExpression(programDir_)) {
    setExpressionLines(last->lines);
    setResultText(last->result);
    cappedExpression_.reset();
    if (last->capped) cappedExpression_ = expressionLines().text();
  }
  const StartSettings s = ReadStartSettings(ini, bounds());
  CB_EvalResAlign->setChecked(s.leftJustifyRes);
  applyResultAlignment();
  CheckBox1->setChecked(s.clearEvalExpr);
  CheckBox2->setChecked(s.toClipboardRes);
  if (TN1->currentIndex() == kPageEval && isVisible()) RE_EvalExpr->setFocus();

  syntaxIndex_ = ClampSyntaxIndex(s.syntax, kLastSyntaxIndex);
  showFileList(s.listFilesVisible);

  if (!commandLine_.scriptParameter) {
    CurrentScriptFile = s.fnScript;
    if (fileExists(CurrentScriptFile)) {
      LoadScriptIntoEditor(CurrentScriptFile);
      ChangeDir(directoryOf(CurrentScriptFile));
    } else if (const std::string last = programFile(programDir_, files::kScriptLast);
               fileExists(last)) {
      LoadScriptIntoEditor(last);
      ChangeDir(programDir_);
    }
  } else {
    restoreCommandLineScript(*commandLine_.scriptParameter);
  }
  pumpMessages();

  CB_YesMaximized->setChecked(s.yesMaximized);
  CB_YesRestoreHW->setChecked(s.yesRestore);
  CB_GoTo_Scripts->setChecked(s.goToScripts);
  CB_GoTo_Last->setChecked(s.goToLast);
  umYesClipboard_ = s.umYesClipboard;
  restorePlacement(s);
  if (s.goToLast) CB_GoTo_Scripts->setChecked(false);
  const int page = StartPageIndex(s, TN1->currentIndex(), TN1->count() - 1);
  if (page != TN1->currentIndex()) TN1->setCurrentIndex(page);

  // The conversion tree and the script file lists are restored by their own pages.
  umYesRound_ = s.umYesRound;
  umResPrecis_ = PrecisionText(s.umResPrecis);
}

void TForm1::restoreCommandLineScript(const std::string& parameter) {
  showFileList(false);
  YesScriptFromCmdLine = true;
  setWindowState(windowState() | Qt::WindowMaximized);
  TN1->setCurrentIndex(kPageRun);
  const std::string name = ScriptFileOfParameter(parameter, currentDirectory());
  if (!name.empty() && fileExists(name)) {
    LoadScriptIntoEditor(name);
    CurrentScriptFile = name;
    setWindowTitle(toQt(std::string(text::kCalcCaption) + fileNamePart(name)));
    ChangeDir(directoryOf(name));
  } else {
    showMessage(std::string(text::kFileNotFound) + parameter);
  }
}

void TForm1::restorePlacement(const StartSettings& s) {
  if (s.yesRestore) {
    CB_YesMaximized->setChecked(false);
    WindowBounds b = s.bounds;
    // Bounds from the file are kept on the screen that is there now.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      const QSize least = minimumSizeHint().expandedTo(minimumSize());
      b.width = std::clamp(b.width, least.width(), std::max(least.width(), area.width()));
      b.height = std::clamp(b.height, least.height(), std::max(least.height(), area.height()));
      b.left = std::clamp(b.left, area.left(), std::max(area.left(), area.right() - b.width + 1));
      b.top = std::clamp(b.top, area.top(), std::max(area.top(), area.bottom() - b.height + 1));
    }
    setWindowState(windowState() & ~Qt::WindowMaximized);
    move(b.left, b.top);
    resize(b.width, b.height);
  } else if (s.yesMaximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void TForm1::LoadScriptIntoEditor(const std::string& fileName) {
  // The script page loads the file into its editor; the window keeps which file it is.
  (void)fileName;
}

void TForm1::ResetScriptEngine() {
  engine_.ResetAndRegister();
}

// ---- the expression page

kv::LineList TForm1::expressionLines() const {
  kv::LineList lines;
  // The raw text: the plain-text export turns a no-break space into a blank.
  QString text = RE_EvalExpr->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  lines.setText(fromQt(text));
  return lines;
}

void TForm1::setExpressionLines(const kv::LineList& lines) {
  std::string text;
  for (int i = 0; i < lines.count(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  RE_EvalExpr->setPlainText(toQt(text));
}

std::string TForm1::resultText() const {
  return fromQt(Label_Res->text());
}
void TForm1::setResultText(std::string_view text) {
  Label_Res->setText(toQt(text));
}

void TForm1::applyResultAlignment() {
  Label_Res->setAlignment(
      Qt::AlignVCenter |
      (CB_EvalResAlign && CB_EvalResAlign->isChecked() ? Qt::AlignLeft : Qt::AlignRight));
}

void TForm1::SpeedButton1Click() {
  // While the script object is in use (an event handled between two of its steps) the
  // command is off, as a disabled button would be.
  if (engine_.busy()) return;
  // A run-time error leaves here: the label keeps its text and nothing below runs.
  const engine::Variant result =
      engine_.EvaluateExpression(PrepareExpressionText(expressionLines()));
  setResultText(ResultCaption(result));
  if (CheckBox1->isChecked()) {
    kv::LineList lines = expressionLines();
    SaveLastExpression(programDir_, lines, resultText());
    RE_EvalExpr->clear();
  }
  if (CheckBox2->isChecked()) clipboard().setText(AllTrim(resultText()));
  RE_EvalExpr->setFocus();
}

void TForm1::N5Click() {
  if (auto last = LoadLastExpression(programDir_)) {
    setExpressionLines(last->lines);
    setResultText(last->result);
    cappedExpression_.reset();
    if (last->capped) cappedExpression_ = expressionLines().text();
  }
}

void TForm1::Label_ResDblClick() {
  clipboard().setText(AllTrim(resultText()));
}

void TForm1::CB_EvalResAlignClick() {
  applyResultAlignment();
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
  for (MessageButton button : request.buttons) {
    for (const auto& [kind, standard] : kStandard) {
      if (kind != button) continue;
      QAbstractButton* b = kind == MessageButton::All
                               ? box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole)
                               : box.addButton(standard);
      shown.emplace_back(b, kind);
    }
  }
  box.exec();
  for (const auto& [widget, kind] : shown)
    if (widget == box.clickedButton()) return modalResultOf(kind);
  return kModalCancel;
}

// ---- the settings page

void TForm1::CB_YesMaximizedClick() {
  if (!CB_YesMaximized->isChecked()) return;
  CB_YesRestoreHW->setChecked(false);
  WriteExclusivePair(iniName(), ini::kYesMaximized, ini::kYesRestore);
}

void TForm1::CB_YesRestoreHWClick() {
  if (!CB_YesRestoreHW->isChecked()) return;
  CB_YesMaximized->setChecked(false);
  WriteExclusivePair(iniName(), ini::kYesRestore, ini::kYesMaximized);
}

void TForm1::CB_GoTo_ScriptsClick() {
  if (!CB_GoTo_Scripts->isChecked()) return;
  CB_GoTo_Last->setChecked(false);
  WriteExclusivePair(iniName(), ini::kGoToScripts, ini::kGoToLast);
}

void TForm1::CB_GoTo_LastClick() {
  if (!CB_GoTo_Last->isChecked()) return;
  CB_GoTo_Scripts->setChecked(false);
  WriteExclusivePair(iniName(), ini::kGoToLast, ini::kGoToScripts);
}

// ---- the close

WindowBounds TForm1::bounds() const {
  // A maximized window keeps the bounds it is restored to.
  const QRect r = isMaximized() ? normalGeometry() : QRect(pos(), size());
  return {r.x(), r.y(), r.width(), r.height()};
}

bool TForm1::FormCloseQuery() {
  if (YesOLEAutomation()) {
    engine_.FreeDllSlots();
    return true;  // nothing is saved for an automation client
  }
  if (scriptModified() && confirm && confirm(text::kAskSaveScript)) return false;
  // The settings are written also when freeing a library failed.
  guarded([this] { engine_.FreeDllSlots(); });
  // Before the deferred start the window holds no settings of its own: writing it would
  // overwrite the user's with the design values.
  if (!YesFirstTick) guarded([this] { saveAtClose(); });
  return true;
}

void TForm1::saveAtClose() {
  const std::string ini = iniName();
  // One read and one atomic write of the settings file for the whole close, under its lock.
  IniWrites writes;
  writes.putInteger(ini::kScript, ini::kSyntax, syntaxIndex_);
  writes.putBoolean(ini::kScript, ini::kListFilesVisible, fileListVisible_);
  writes.putString(ini::kAbout, "DATE_STOP", NowDateTimeText());
  writes.putBoolean(ini::kEval, ini::kClearEvalExpr, CheckBox1->isChecked());
  writes.putBoolean(ini::kEval, ini::kToClipboardRes, CheckBox2->isChecked());
  writes.putBoolean(ini::kEval, ini::kLeftJustifyRes, CB_EvalResAlign->isChecked());
  // A stored expression too large to load whole stays on disk as it is, unless edited.
  const bool keepStored = cappedExpression_ && *cappedExpression_ == expressionLines().text();
  if (!keepStored && ThisDiskIsWritable(programDir_)) {
    kv::LineList lines = expressionLines();
    if (SaveLastExpression(programDir_, lines, resultText(), &writes)) setExpressionLines(lines);
  }
  // The script editor's text and SCRIPT "fnScript" are saved by the script page.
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
  if (IsNumber(umResPrecis_))
    writes.putString(ini::kUm, ini::kUmResPrecis, AllTrim(umResPrecis_));
  writes.commit(ini);
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  guarded([&] { canClose = FormCloseQuery(); });
  if (canClose) {
    Timer1.stop();
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace kv::app
