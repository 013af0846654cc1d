/*
 * Puts a list of the script language's names beside a read-only description and hands every user
 * action to the HelpBrowser model. Each command runs through command(), which shows any
 * std::exception in an error box and then calls refresh() to copy the model's state back into the
 * widgets. The syncing_ flag is raised while this code changes the widgets itself, so the
 * selection and focus handlers do not report those changes to the model as the user's. Execute
 * fills both panes from the model, runs the dialog modally, closes the model with the outcome and
 * empties the panes.
 */
#include "app/help_browser.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

#include "app/qt_user_messages.h"
#include "engine/editor/memo_widget.h"
#include "engine/runtime/values/alloc_limits.h"
#include "library/dialogs/form_widgets.h"
#include "library/strings/lists.h"
#include "platform/cp1251.h"

namespace kv::app {
namespace {

using namespace help_text;

// Lines from the caret's line to the last visible one below which the description scrolls on.
constexpr int kLinesBeforeBottom = 5;

}  // namespace

// model_ is built before any widget exists and gets five callbacks: a Yes/No/Cancel question, an
// information message, a text prompt, a clipboard write and present(). They capture this and touch
// widgets only when the model calls them, which happens after the constructor has finished.
TDlg_ListFunc_Scripts::TDlg_ListFunc_Scripts(std::string programDir, std::string shippedDir,
                                             QWidget* parent)
    : QDialog(parent),
      programDir_(std::move(programDir)),
      shippedDir_(std::move(shippedDir)),
      model_(HelpPrompts{[this](std::string_view text) {
                           switch (AskQuestionBox(this, windowTitle(), text,
                                                  lib::QuestionButtons::YesNoCancel)) {
                             case lib::Answer::Yes:
                               return HelpAnswer::Yes;
                             case lib::Answer::No:
                               return HelpAnswer::No;
                             // Any answer other than Yes or No counts as Cancel, including a box
                             // closed without a button.
                             default:
                               return HelpAnswer::Cancel;
                           }
                         },
                         [this](std::string_view text) {
                           ShowMessageBox(this, windowTitle(), text, lib::MessageIcon::Information);
                         },
                         [this](std::string_view caption, std::string_view prompt,
                                std::string_view value) -> std::optional<std::string> {
                           QInputDialog dialog(this);
                           dialog.setWindowTitle(kv::toQt(caption));
                           dialog.setLabelText(kv::toQt(prompt));
                           dialog.setTextValue(kv::toQt(value));
                           // A rejected prompt gives nullopt, so the model can tell a cancel apart
                           // from an accepted empty text.
                           if (lib::dialogs::runModal(dialog) != QDialog::Accepted)
                             return std::nullopt;
                           return kv::fromQt(dialog.textValue());
                         },
                         [](std::string_view text) { lib::Put_to_Clipboard_from_String(text); },
                         [this] { present(); }}),
      Timer1(this) {
  setObjectName("Dlg_ListFunc_Scripts");
  setWindowTitle(kv::toQt(kCaption));
  resize(608, 437);

  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter1");
  splitter->setStyleSheet("QSplitter::handle { background: navy; }");
  auto* group = new QGroupBox(kv::toQt(kListGroup), splitter);
  group->setObjectName("GroupBox1");
  auto* groupLayout = new QVBoxLayout(group);
  ListFunc = new QListWidget(group);
  ListFunc->setObjectName("ListFunc");
  QFont listFont = ListFunc->font();
  listFont.setPixelSize(13);
  ListFunc->setFont(listFont);
  groupLayout->addWidget(ListFunc);
  RE_Func = new QPlainTextEdit(splitter);
  RE_Func->setObjectName("RE_Func");
  RE_Func->setReadOnly(true);
  RE_Func->setLineWrapMode(QPlainTextEdit::NoWrap);
  RE_Func->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RE_Func->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont courier(editor::kCourierNewStandIn);
  courier.setPixelSize(12);
  RE_Func->setFont(courier);
  // The selection stays visible while the description has no focus.
  QPalette palette = RE_Func->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  RE_Func->setPalette(palette);
  splitter->addWidget(group);
  splitter->addWidget(RE_Func);
  // Index 1 is the description pane, so the description takes the width the dialog gains and the
  // list keeps its size.
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);

  auto* strip = new QHBoxLayout;
  auto* hint = new QLabel(kv::toQt(kHint), this);
  hint->setObjectName("Label1");
  strip->addWidget(hint, 1);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBtn");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  strip->addWidget(ok);
  strip->addWidget(cancel);
  layout->addLayout(strip);

  // The pop-up menu of both panes.
  menu_ = new QMenu(this);
  menu_->setObjectName("PopupMenu1");
  QAction* copy = menu_->addAction(kv::toQt(kCopy));
  copy->setObjectName("Clipboard1");
  connect(copy, &QAction::triggered, this,
          [this] { command([this] { model_.Clipboard1Click(); }); });
  QMenu* find = menu_->addMenu(kv::toQt(kFind));
  find->setObjectName("N1");
  QAction* contains = find->addAction(kv::toQt(kContains));
  contains->setObjectName("N3");
  contains->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  contains->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The action is also added to the dialog itself, so Ctrl+F works anywhere in the dialog while
  // the pop-up menu is closed.
  addAction(contains);
  connect(contains, &QAction::triggered, this, [this] { command([this] { model_.N3Click(); }); });
  N2 = find->addAction(kv::toQt(kMatches));
  N2->setObjectName("N2");
  connect(N2, &QAction::triggered, this, [this] { command([this] { model_.N2Click(); }); });
  find->addSeparator();
  N5 = find->addAction(kv::toQt(kInList));
  N5->setObjectName("N5");
  // The item stays hidden until refresh() shows it from the model's inListVisible.
  N5->setVisible(false);
  connect(N5, &QAction::triggered, this, [this] { command([this] { model_.N5Click(); }); });
  // Both panes pop up the one shared menu at the clicked point, mapped from the pane's coordinates
  // to the screen's.
  for (QWidget* pane : {static_cast<QWidget*>(ListFunc), static_cast<QWidget*>(RE_Func)}) {
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& at) { menu_->popup(pane->mapToGlobal(at)); });
  }
  // The filter forwards the panes' focus changes to the model (see eventFilter).
  ListFunc->installEventFilter(this);
  RE_Func->installEventFilter(this);

  connect(ListFunc, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    command([this, item] { model_.ListFuncClick(ListFunc->row(item)); });
  });
  // The double click bypasses command(), so no refresh follows. The model's answer closes the
  // dialog: true accepts it and false rejects it.
  connect(ListFunc, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const bool ok = model_.ListFuncDblClick(ListFunc->row(item));
    ok ? accept() : reject();
  });
  // A selection made by the user in the description is the model's.
  connect(RE_Func, &QPlainTextEdit::selectionChanged, this, [this] {
    if (syncing_) return;
    const QTextCursor c = RE_Func->textCursor();
    // The model keeps the selection as a start and a length. For example, characters 5 to 12
    // selected give {5, 7}.
    model_.descriptionSelection = {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
  });

  Timer1.setObjectName("Timer1");
  // A single 100 ms shot: Execute starts it once the panes are filled, and it calls
  // model_.Timer1Timer once after the dialog has had time to open.
  Timer1.setInterval(100);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] { command([this] { model_.Timer1Timer(); }); });
}

// The panes are filled under syncing_, so the selection changes that filling causes are not stored
// in the model as the user's selection.
bool TDlg_ListFunc_Scripts::Execute(std::string_view SearchText) {
  model_.Execute(programDir_, SearchText, shippedDir_);
  syncing_ = true;
  ListFunc->clear();
  for (const std::string& line : model_.listLines()) ListFunc->addItem(kv::toQt(line));
  RE_Func->setPlainText(kv::toQt(model_.description()));
  syncing_ = false;
  Timer1.start();
  QCoreApplication::processEvents();
  const bool ok = runModal(*this) == QDialog::Accepted;
  // The timer stops before model_.close(ok), so no late tick reaches a model that has already been
  // closed.
  Timer1.stop();
  model_.close(ok);
  // The panes are emptied under syncing_ for the same reason as when they were filled.
  syncing_ = true;
  ListFunc->clear();
  RE_Func->clear();
  syncing_ = false;
  return ok;
}

void TDlg_ListFunc_Scripts::command(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    // Whether run succeeds or throws, refresh() runs afterwards, so the widgets always show the
    // model's state after each command.
    ShowMessageBox(this, windowTitle(), engine::ExceptionText(e), lib::MessageIcon::Error);
  }
  refresh();
}

void TDlg_ListFunc_Scripts::present() {
  refresh();
  // Painted now: the question that follows blocks the event loop.
  ListFunc->viewport()->repaint();
  RE_Func->viewport()->repaint();
}

void TDlg_ListFunc_Scripts::refresh() {
  syncing_ = true;
  if (model_.selectedIndex >= 0 && model_.selectedIndex < ListFunc->count())
    ListFunc->setCurrentRow(model_.selectedIndex);
  QTextCursor c = RE_Func->textCursor();
  // characterCount includes the document's final paragraph separator, hence the minus one. For the
  // text "abc" the count is 4 and the length is 3. A stored selection {10, 5} then clamps to start
  // 3 and end 3, and a negative length clamps end to start.
  const int length = static_cast<int>(RE_Func->document()->characterCount()) - 1;
  const int start = std::clamp(model_.descriptionSelection.start, 0, std::max(length, 0));
  const int end =
      std::clamp(start + model_.descriptionSelection.length, start, std::max(length, 0));
  // The anchor goes to the end and the caret to the start, so ensureCursorVisible scrolls to the
  // selection's beginning and caretLine is the block in which it starts.
  c.setPosition(end);
  c.setPosition(start, QTextCursor::KeepAnchor);
  RE_Func->setTextCursor(c);
  if (model_.scrollRequest) {
    model_.scrollRequest = false;
    RE_Func->ensureCursorVisible();
    // Near the bottom, scroll on so that the text after the heading shows.
    QScrollBar* bar = RE_Func->verticalScrollBar();
    const int lineHeight = std::max(1, RE_Func->fontMetrics().lineSpacing());
    const int lastVisible = bar->value() + RE_Func->viewport()->height() / lineHeight - 1;
    const int caretLine = c.block().blockNumber();
    if (caretLine >= lastVisible - kLinesBeforeBottom) bar->setValue(caretLine);
  }
  N2->setEnabled(model_.matchesEnabled);
  N5->setVisible(model_.inListVisible);
  QWidget* pane = model_.activePane == HelpPane::List ? static_cast<QWidget*>(ListFunc)
                                                      : static_cast<QWidget*>(RE_Func);
  // Focus is moved only while the dialog is shown, not when refresh runs on a hidden dialog.
  if (isVisible()) pane->setFocus();
  syncing_ = false;
}

bool TDlg_ListFunc_Scripts::eventFilter(QObject* watched, QEvent* event) {
  // The list reports only gaining focus, while the description reports both gaining and losing it.
  // Focus moved by refresh() under syncing_ is ignored, and every event still goes on to
  // QDialog::eventFilter, so nothing is swallowed.
  if (!syncing_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const bool in = event->type() == QEvent::FocusIn;
    if (watched == ListFunc && in) command([this] { model_.ListFuncEnter(); });
    if (watched == RE_Func)
      command([this, in] { in ? model_.RE_FuncEnter() : model_.RE_FuncExit(); });
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kv::app
