/*
 * Builds the two Qt panels that show the script file list and the message window models. Each
 * panel registers as its model's observer once its widgets exist. The file panel refills its
 * QListWidget on listChanged and turns user clicks and menu items into model commands through the
 * guarded wrapper. The message panel gathers changed() calls into one mirror per 16 ms single-shot
 * timer. It also mirrors at once before copying a selection and after clearing.
 */
#include "app/script_panels.h"

#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "library/base/clipboard.h"
#include "library/files/file_dialogs.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/line_list.h"
#include "platform/qt_text.h"

namespace kv::app {

using namespace kv::cp1251::literals;

namespace {

constexpr std::string_view kGroupFiles = "Файлы : "_cp1251;
constexpr std::string_view kGroupMessages = "Окно сообщений : "_cp1251;
constexpr std::string_view kHideList = "Спрятать список файлов"_cp1251;
constexpr std::string_view kAddOpen = "Добавить в список имя открытого файла"_cp1251;
constexpr std::string_view kFromDir = "Список файлов из каталога"_cp1251;
constexpr std::string_view kCreate = "Создать"_cp1251;
constexpr std::string_view kAdd = "Добавить"_cp1251;
constexpr std::string_view kRemember = "Запомнить этот файл, как текущий"_cp1251;
constexpr std::string_view kRemove = "Удалить из списка файл"_cp1251;
constexpr std::string_view kClearList = "Очистить весь список файлов"_cp1251;
constexpr std::string_view kClearWindow = "Очистить окно сообщений"_cp1251;
constexpr std::string_view kHideWindow = "Скрыть окно сообщений"_cp1251;
constexpr std::string_view kCopySelection = "Скопировать выделенный текст"_cp1251;
constexpr std::string_view kMenuClipboard = "в Clipboard"_cp1251;
constexpr std::string_view kCopyAll = "Скопировать ВСЕ"_cp1251;
constexpr std::string_view kSaveAll = "в Файл скопировать ВСЕ из окна сообщений"_cp1251;
constexpr std::string_view kAskClear = "Очистить окно сообщений ?"_cp1251;
constexpr std::string_view kSd2Filter =
    "Файлы окна сообщений|KvoranWM*.txt|Текстовые файлы|*.txt|Все файлы|*.*"_cp1251;

// The action's triggered signal uses the menu as its context, so the connection ends when the menu
// is destroyed.
QAction* menuItem(QMenu* menu, std::string_view caption, const char* name,
                  std::function<void()> handler) {
  QAction* action = menu->addAction(toQt(caption));
  action->setObjectName(name);
  QObject::connect(action, &QAction::triggered, menu, std::move(handler));
  return action;
}

}  // namespace

// ---- the file list

FileListPanel::FileListPanel(ScriptFileList& list,
                             std::function<void(const std::function<void()>&)> guarded,
                             QWidget* parent)
    : QGroupBox(toQt(kGroupFiles), parent), model_(list), guarded_(std::move(guarded)) {
  setObjectName("GroupBox_Files");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  ListFiles_Short = new QListWidget(this);
  ListFiles_Short->setObjectName("ListFiles_Short");
  layout->addWidget(ListFiles_Short);

  // Only a user's click or arrow key switches: a selection made by code runs with the
  // signals blocked, and a change without the focus is no user's.
  connect(ListFiles_Short, &QListWidget::currentRowChanged, this, [this](int row) {
    // filling_ is true only while listChanged refills the list, so row changes made during the
    // refill never reach the model.
    if (filling_) return;
    // user is true only when the list has focus, as after a click or an arrow key.
    const bool user = ListFiles_Short->hasFocus();
    guarded_([this, row, user] { model_.ListFiles_ShortClick(row, user); });
  });
  connect(ListFiles_Short, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = ListFiles_Short->row(item);
    // A click reaches the model here only on the model's selected row while that row is not the
    // list's current row. Every other change is left to currentRowChanged.
    if (row != model_.selected() || row == ListFiles_Short->currentRow()) return;
    guarded_([this, row] { model_.ListFiles_ShortClick(row, true); });
  });
  // A double-click runs the same N31 command as the menu item of that name.
  connect(ListFiles_Short, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { guarded_([this] { model_.N31Click(); }); });

  auto* menu = new QMenu(this);
  menu->setObjectName("PopupMenu_LF");
  // N29 hides the panel directly.
  menuItem(menu, kHideList, "N29", [this] { hide(); });
  menu->addSeparator();
  menuItem(menu, kAddOpen, "N23", [this] { guarded_([this] { model_.N23Click(); }); });
  QMenu* fromDir = menu->addMenu(toQt(kFromDir));
  fromDir->setObjectName("N32");
  menuItem(fromDir, kCreate, "N33", [this] { guarded_([this] { model_.N33Click(); }); });
  menuItem(fromDir, kAdd, "N34", [this] { guarded_([this] { model_.N34Click(); }); });
  menu->addSeparator();
  menuItem(menu, kRemember, "N31", [this] { guarded_([this] { model_.N31Click(); }); });
  menu->addSeparator();
  menuItem(menu, kRemove, "N24", [this] { guarded_([this] { model_.N24Click(); }); });
  menuItem(menu, kClearList, "N25", [this] { guarded_([this] { model_.N25Click(); }); });
  // The list and the group box both open the same menu, at the clicked point mapped to screen
  // coordinates from the widget that was clicked.
  ListFiles_Short->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListFiles_Short, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(ListFiles_Short->mapToGlobal(at)); });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(mapToGlobal(at)); });
  // Registration comes last, after ListFiles_Short exists, because listChanged works on that
  // widget.
  list.setObserver(this);
}

// When the number of names is unchanged, only the item texts are rewritten. Otherwise the list is
// cleared and refilled. For example, going from 3 names to 3 gives three setText calls, and going
// from 3 to 4 gives a clear and four addItem calls.
void FileListPanel::listChanged() {
  filling_ = true;
  const std::vector<std::string> names = model_.shortNames();
  if (ListFiles_Short->count() != static_cast<int>(names.size())) {
    ListFiles_Short->clear();
    for (const std::string& name : names) ListFiles_Short->addItem(toQt(name));
  } else {
    for (int i = 0; i < ListFiles_Short->count(); ++i)
      ListFiles_Short->item(i)->setText(toQt(names[static_cast<std::size_t>(i)]));
  }
  // A name wider than the list scrolls; each entry's whole name is its own tooltip.
  const std::vector<std::string>& full = model_.fullNames();
  // The loop stops at the shorter of the item count and fullNames, so rows without a full name
  // keep no new tooltip.
  for (int i = 0; i < ListFiles_Short->count() && i < static_cast<int>(full.size()); ++i)
    ListFiles_Short->item(i)->setToolTip(toQt(full[static_cast<std::size_t>(i)]));
  // A Qt list moves its current row to a neighbour; the model's selection holds.
  ListFiles_Short->setCurrentRow(model_.selected());
  // A negative model selection means no row is selected, so the highlight is cleared as well.
  if (model_.selected() < 0) ListFiles_Short->clearSelection();
  ListFiles_Short->setToolTip(toQt(model_.hint()));
  filling_ = false;
}

// ---- the message window

MessagePanel::MessagePanel(MessageWindow& window, QWidget* parent)
    : QGroupBox(toQt(kGroupMessages), parent), model_(window) {
  setObjectName("GroupBox_WM");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  RE_MSG = new QPlainTextEdit(this);
  RE_MSG->setObjectName("RE_MSG");
  RE_MSG->setReadOnly(true);
  RE_MSG->setLineWrapMode(QPlainTextEdit::NoWrap);
  RE_MSG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RE_MSG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(RE_MSG);

  // Single-shot at 16 ms: any number of changed() calls within one frame lead to one mirror.
  frame_.setSingleShot(true);
  frame_.setInterval(16);
  connect(&frame_, &QTimer::timeout, this, [this] { mirror(); });

  auto* menu = new QMenu(this);
  menu->setObjectName("PopupMenu_MW");
  menuItem(menu, kClearWindow, "N40", [this] { N40Click(); });
  menuItem(menu, kHideWindow, "N48", [this] {
    if (hideCommand) hideCommand();
  });
  QMenu* clip = menu->addMenu(toQt(kMenuClipboard));
  clip->setObjectName("N41");
  menuItem(clip, kCopySelection, "Clipboard2", [this] { Clipboard2Click(); });
  menuItem(clip, kCopyAll, "Clipboard1", [this] { Clipboard1Click(); });
  menuItem(menu, kSaveAll, "N44", [this] { N44Click(); });
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(RE_MSG)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [w, menu](const QPoint& at) { menu->popup(w->mapToGlobal(at)); });
  }
  window.setObserver(this);
}

MessagePanel::~MessagePanel() = default;

void MessagePanel::changed() {
  // The timer starts only if it is idle. The first change sets the deadline, and later changes
  // never push it back.
  if (!frame_.isActive()) frame_.start();
}

void MessagePanel::show() {
  // With showCommand set, the window's command shows the panel together with its splitter handle.
  // Without it, only the group box is shown.
  if (showCommand)
    showCommand();
  else
    QGroupBox::show();
}

void MessagePanel::mirror() {
  frame_.stop();
  const std::vector<std::string>& lines = model_.lines();
  if (model_.edits() != mirroredEdits_ || static_cast<int>(lines.size()) < mirroredLines_) {
    QString all;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) all += QChar('\n');
      all += toQt(lines[i]);
    }
    RE_MSG->setPlainText(all);
  } else if (static_cast<int>(lines.size()) > mirroredLines_) {
    // Appends only: the new lines go in after the ones shown.
    QTextCursor end(RE_MSG->document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    for (std::size_t i = static_cast<std::size_t>(mirroredLines_); i < lines.size(); ++i) {
      // When the widget was empty, the first line goes into its existing empty block, so no blank
      // line leads the text.
      if (i > 0) end.insertBlock();
      end.insertText(toQt(lines[i]));
    }
    end.endEditBlock();
  }
  mirroredEdits_ = model_.edits();
  mirroredLines_ = static_cast<int>(lines.size());
  // The selection is applied after the text, so the model's character positions already exist in
  // the document. The view then scrolls to keep the selection visible.
  QTextCursor cursor(RE_MSG->document());
  cursor.setPosition(model_.selStart());
  cursor.setPosition(model_.selStart() + model_.selLength(), QTextCursor::KeepAnchor);
  RE_MSG->setTextCursor(cursor);
  RE_MSG->ensureCursorVisible();
}

void MessagePanel::N40Click() {
  // If the user declines, nothing is cleared. If no confirm hook is set, the window is cleared
  // without a question.
  if (confirm && !confirm(kAskClear)) return;
  model_.clear();
  mirror();
}

void MessagePanel::Clipboard2Click() {
  // Mirroring first makes the widget's selection match the model's latest text and selection.
  mirror();
  const QString selected = RE_MSG->textCursor().selectedText();
  // The widget writes line ends inside a selection as paragraph separators.
  if (!selected.isEmpty())
    lib::clipboard().setText(fromQt(QString(selected).replace(QChar(0x2029), "\r\n")));
}

void MessagePanel::Clipboard1Click() {
  // All lines are copied as LineList text. The selection then collapses to length 0 at its start,
  // and the change is mirrored.
  lib::clipboard().setText(kv::LineList(model_.lines()).text());
  model_.select(model_.selStart(), 0);
  mirror();
}

void MessagePanel::N44Click() {
  // An empty message window opens no dialog and writes no file.
  if (model_.count() == 0) return;
  const std::string dir(kv::folderOf(sd2FileName));
  lib::FileDialogRequest request = lib::MakeFileDialogRequest(
      lib::FileDialogRequest::Kind::Save, dir, sd2FileName, std::string(kSd2Filter), {});
  request.defaultExt = "txt";
  lib::FileDialogs* dialogs = lib::fileDialogs();
  // If no file dialogs service is available, the command returns silently.
  if (!dialogs) return;
  const std::optional<std::string> chosen = dialogs->selectFile(request);
  if (!chosen) return;
  // sd2FileName keeps the chosen name even if the write below fails, so the next dialog opens
  // there. A failed write throws runtime_error.
  sd2FileName = *chosen;
  if (!kv::writeFileAtomic(kv::osPath(*chosen), kv::LineList(model_.lines()).text()))
    throw std::runtime_error("Cannot create file " + *chosen);
}

}  // namespace kv::app
