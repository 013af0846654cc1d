/*
 * Implements the text viewer dialog and its Enter-aware text control. The whole form is driven by
 * a TextViewerState: load copies the state in and applies it, the check boxes and radio buttons
 * change state_ and reapply it, and store hands back state_ with the current lines. Seven tool
 * buttons run the text commands through parallel arrays of hints, icons and member pointers. File
 * commands use non-native Qt file dialogs that are aimed at the last opened or saved file, and
 * they update the file names in state_ only on success.
 */
#include "library/dialogs/text_viewer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/base/clipboard.h"
#include "library/base/user_messages.h"
#include "library/desktop/viewer_texts.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "platform/file_io.h"

namespace kv::lib::dialogs {

namespace vt = viewer_text;

namespace {

// "description|pattern|..." as the toolkit's name filters.
QStringList nameFilters(std::string_view filter) {
  // Parts come in description/pattern pairs; an odd trailing part is dropped. For example,
  // "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log)" and "All (*)", because Qt wants
  // patterns separated by spaces.
  const QStringList parts = toQt(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + QString(parts[i + 1]).replace("*.*", "*").replace(';', ' ') + ")";
  return filters;
}

QFileDialog* fileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode) {
  auto* d = new QFileDialog(parent);
  d->setObjectName(name);
  // Non-native dialogs, so setObjectName, setDirectory and selectFile behave the same on every
  // platform.
  d->setOption(QFileDialog::DontUseNativeDialog);
  d->setAcceptMode(mode);
  // Open mode accepts only an existing file; save mode accepts any name.
  d->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
  d->setNameFilters(nameFilters(vt::kTextFilter));
  return d;
}

// Points a file dialog at a file name and its folder.
void aim(QFileDialog& d, const std::string& fileName) {
  // The name is turned into an OS path first. The folder and the bare file name are then set
  // separately, so the dialog opens in that folder with the file preselected.
  const QFileInfo info(QString::fromStdString(osPath(fileName)));
  d.setDirectory(info.absolutePath());
  d.selectFile(info.fileName());
}

std::string chosenFile(const QFileDialog& d) {
  const QStringList files = d.selectedFiles();
  // An empty selection gives "". Otherwise the first path is converted back from OS form.
  return files.isEmpty() ? std::string() : fromOsPath(files.first().toStdString());
}

}  // namespace

void ViewerTextEdit::keyPressEvent(QKeyEvent* event) {
  // Return and Enter are always consumed here. With enterCloses set, they signal the dialog to
  // accept. Otherwise they type a line break, and only when the control is editable; a read-only
  // control does nothing. Accepting the event keeps it from reaching the dialog's own
  // default-button handling.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (enterCloses) {
      emit enterPressed();
    } else if (!isReadOnly()) {
      insertPlainText("\n");  // the line break; the key goes no further
    }
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

TDlg_TextView::TDlg_TextView(QWidget* parent)
    : QDialog(parent),
      Label_Head(new QLabel(this)),
      RE_Text(new ViewerTextEdit(this)),
      OKBtn(new QPushButton("OK", this)),
      CancelBtn(new QPushButton("Cancel", this)),
      CB_Edition(new QCheckBox(toQt(vt::kEdition), this)),
      CB_YesWordWrap(new QCheckBox(toQt(vt::kWordWrap), this)),
      RG_Scroll(new QGroupBox(toQt(vt::kScrollBars), this)),
      FD(new QFontDialog(this)),
      CD(new QColorDialog(this)),
      OD(fileDialog(this, "OD", QFileDialog::AcceptOpen)),
      SD(fileDialog(this, "SD", QFileDialog::AcceptSave)) {
  setObjectName("TDlg_TextView");
  setWindowTitle(toQt(vt::kTextCaption));
  resize(640, 480);
  Label_Head->setObjectName("Label_Head");
  Label_Head->setStyleSheet("background-color: navy; color: aqua; font-weight: bold;");
  Label_Head->setAlignment(Qt::AlignCenter);
  Label_Head->setMinimumHeight(22);
  RE_Text->setObjectName("RE_Text");
  RE_Text->setReadOnly(true);
  RE_Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  OKBtn->setObjectName("OKBtn");
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->hide();
  CB_Edition->setObjectName("CB_Edition");
  CB_YesWordWrap->setObjectName("CB_YesWordWrap");
  RG_Scroll->setObjectName("RG_Scroll");
  FD->setObjectName("FD");
  FD->setOption(QFontDialog::DontUseNativeDialog);
  CD->setObjectName("CD");
  CD->setOption(QColorDialog::DontUseNativeDialog);

  // These three arrays are parallel and indexed 0 to 6. Their order must match, and applyState
  // enables or disables the first three (new, from clipboard, from file) as a group.
  const std::string_view hints[7] = {vt::kHintNew,       vt::kHintFromClipboard, vt::kHintFromFile,
                                     vt::kHintFont,      vt::kHintToClipboard,   vt::kHintToFile,
                                     vt::kHintBackground};
  const QStyle::StandardPixmap icons[7] = {
      QStyle::SP_FileIcon,          QStyle::SP_DialogOpenButton,
      QStyle::SP_DirOpenIcon,       QStyle::SP_FileDialogDetailedView,
      QStyle::SP_DialogApplyButton, QStyle::SP_DialogSaveButton,
      QStyle::SP_DesktopIcon};
  void (TDlg_TextView::*commands[7])() = {
      &TDlg_TextView::newText,         &TDlg_TextView::takeFromClipboard,
      &TDlg_TextView::loadFromFile,    &TDlg_TextView::chooseFont,
      &TDlg_TextView::copyToClipboard, &TDlg_TextView::saveToFile,
      &TDlg_TextView::chooseBackground};
  auto* tools = new QHBoxLayout;
  tools->addWidget(CB_Edition);
  for (int i = 0; i < 7; ++i) {
    auto* b = SpeedButton[i] = new QToolButton(this);
    // Object names run from SpeedButton1 to SpeedButton7.
    b->setObjectName(QString("SpeedButton%1").arg(i + 1));
    b->setToolTip(toQt(hints[i]));
    b->setIcon(style()->standardIcon(icons[i]));
    connect(b, &QToolButton::clicked, this, commands[i]);
    tools->addWidget(b);
  }
  tools->addWidget(CB_YesWordWrap);
  tools->addStretch();

  // The radio index is the scroll value used by setScroll: 0 is both bars, 1 vertical, 2
  // horizontal and 3 none.
  const std::string_view items[4] = {vt::kScrollBoth, vt::kScrollVert, vt::kScrollHorz,
                                     vt::kScrollNone};
  auto* scroll = new QHBoxLayout(RG_Scroll);
  for (int i = 0; i < 4; ++i) {
    RG_Items[i] = new QRadioButton(toQt(items[i]), RG_Scroll);
    RG_Items[i]->setObjectName(QString("RG_Scroll_%1").arg(i));
    scroll->addWidget(RG_Items[i]);
    connect(RG_Items[i], &QRadioButton::clicked, this, [this, i] { setScroll(i); });
  }

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(RG_Scroll);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label_Head);
  layout->addLayout(tools);
  layout->addWidget(RE_Text, 1);
  layout->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(RE_Text, &ViewerTextEdit::enterPressed, this, &QDialog::accept);
  // clicked is used rather than toggled, so the setChecked in applyState does not run this handler
  // again. editionClicked derives the other fields of state_ before they are applied.
  connect(CB_Edition, &QCheckBox::clicked, this, [this](bool checked) {
    state_.editChecked = checked;
    state_.editionClicked();
    applyState();
  });
  // toggled is used here, so the setChecked in load also sets the wrap mode.
  connect(CB_YesWordWrap, &QCheckBox::toggled, this, [this](bool on) {
    state_.wordWrap = on;
    RE_Text->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  // Applies the default-constructed state_ so the widgets match it before any load.
  applyState();
}

void TDlg_TextView::load(const TextViewerState& state) {
  state_ = state;
  // An empty caption or heading keeps the current text.
  if (!state.caption.empty()) setWindowTitle(toQt(state.caption));
  if (!state.head.empty()) Label_Head->setText(toQt(state.head));
  setLines(state.lines);
  CB_YesWordWrap->setChecked(state.wordWrap);
  if (!state.openFileName.empty()) aim(*OD, state.openFileName);
  if (!state.saveFileName.empty()) aim(*SD, state.saveFileName);
  // The font and colour dialogs start from the control's current font and background.
  FD->setCurrentFont(RE_Text->font());
  CD->setCurrentColor(RE_Text->palette().color(QPalette::Base));
  applyState();
}

void TDlg_TextView::store(TextViewerState& state) const {
  // The whole state_ is copied, so the file names reflect the last successful open or save. Only
  // the lines are read back from the control.
  state = state_;
  state.lines = lines();
}

void TDlg_TextView::applyState() {
  CB_Edition->setChecked(state_.editChecked);
  CB_Edition->setEnabled(state_.editEnabled);
  // A checked edit box is highlighted in yellow. The style sheet is cleared when it is unchecked.
  CB_Edition->setStyleSheet(state_.editChecked ? "QCheckBox { background-color: yellow; }" : "");
  CancelBtn->setVisible(state_.cancelVisible);
  for (int i = 0; i < 3; ++i) SpeedButton[i]->setEnabled(state_.editButtonsEnabled);
  RE_Text->setReadOnly(state_.readOnly);
  OKBtn->setDefault(state_.okDefault);
  OKBtn->setAutoDefault(state_.okDefault);
  // Enter closes the form exactly when OK is the default button.
  RE_Text->enterCloses = state_.okDefault;
  setScroll(state_.scroll);
}

void TDlg_TextView::setScroll(int item) {
  // Any value outside 0 to 3 falls back to 0, both bars. For example, 2 gives the horizontal bar
  // always on and the vertical bar always off.
  state_.scroll = item >= 0 && item <= 3 ? item : 0;
  RG_Items[state_.scroll]->setChecked(true);
  const bool vertical = state_.scroll == 0 || state_.scroll == 1;
  const bool horizontal = state_.scroll == 0 || state_.scroll == 2;
  RE_Text->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  RE_Text->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
}

std::vector<std::string> TDlg_TextView::lines() const {
  return linesOf(*RE_Text);
}

void TDlg_TextView::setLines(const std::vector<std::string>& lines) {
  dialogs::setLines(*RE_Text, lines);
}

void TDlg_TextView::newText() {
  RE_Text->clear();
}

void TDlg_TextView::takeFromClipboard() {
  // Does nothing unless edit mode is checked. LineList splits the clipboard text into lines.
  if (!state_.editChecked) return;
  LineList list;
  list.setText(clipboard().text());
  setLines(list.lines());
}

void TDlg_TextView::loadFromFile() {
  if (!state_.editChecked) return;
  // The open dialog is aimed at the last saved file, when there is one.
  if (!state_.saveFileName.empty()) aim(*OD, state_.saveFileName);
  if (runModal(*OD) != QDialog::Accepted) return;
  const std::string file = chosenFile(*OD);
  std::vector<std::string> loaded;
  // On a load error the text and openFileName are left unchanged.
  if (auto error = loadTextFile(file, loaded)) {
    showUserMessage(*error, MessageIcon::Error);  // the dialog stays open
    return;
  }
  state_.openFileName = file;
  setLines(loaded);
}

void TDlg_TextView::chooseFont() {
  FD->setCurrentFont(RE_Text->font());
  if (runModal(*FD) == QDialog::Accepted) RE_Text->setFont(FD->currentFont());
}

void TDlg_TextView::copyToClipboard() {
  // Copies the whole text, not the selection, then clears the selection.
  clipboard().setText(LineList(lines()).text());
  QTextCursor c = RE_Text->textCursor();
  c.clearSelection();
  RE_Text->setTextCursor(c);
}

void TDlg_TextView::saveToFile() {
  // The save dialog is aimed at the last opened file. saveFileName changes only after a successful
  // write.
  if (!state_.openFileName.empty()) aim(*SD, state_.openFileName);
  if (runModal(*SD) != QDialog::Accepted) return;
  const std::string file = chosenFile(*SD);
  if (auto error = saveTextFile(file, lines())) {
    showUserMessage(*error, MessageIcon::Error);
    return;
  }
  state_.saveFileName = file;
}

void TDlg_TextView::chooseBackground() {
  if (runModal(*CD) != QDialog::Accepted) return;
  QPalette p = RE_Text->palette();
  // The Base palette role is the control's text background.
  p.setColor(QPalette::Base, CD->currentColor());
  RE_Text->setPalette(p);
}

}  // namespace kv::lib::dialogs
