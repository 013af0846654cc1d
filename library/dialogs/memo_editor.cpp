/*
 * Shows a memo's text in a plain-text editor, read-only or editable, and runs it modally through
 * runModal. Execute fills INFO and runs the form, and text() reads INFO back, so a caller reads
 * the text after Execute returns true. The two tool buttons copy INFO's lines to the clipboard and
 * replace INFO with the trimmed clipboard text. Esc accepts the form rather than rejecting it.
 */
#include "library/dialogs/memo_editor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/base/user_messages.h"
#include "library/db/db_dialog_texts.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"

namespace kv::lib::dialogs {

namespace dt = db_dialog_text;

TDlg_EditMemo::TDlg_EditMemo(QWidget* parent)
    : QDialog(parent),
      INFO(new QPlainTextEdit(this)),
      SpeedButton1(speedButton(this, "SpeedButton1", dt::kHintCopy, QStyle::SP_DialogSaveButton)),
      SpeedButton2(speedButton(this, "SpeedButton2", dt::kHintPaste, QStyle::SP_DialogOpenButton)),
      OKButton(new QPushButton("OK", this)),
      Button1(new QPushButton("Cancel", this)) {
  setObjectName("Dlg_EditMemo");
  setWindowTitle(toQt(dt::kMemoCaption));
  resize(560, 400);
  INFO->setObjectName("INFO");
  INFO->setStyleSheet("background-color: white;");
  INFO->setLineWrapMode(QPlainTextEdit::NoWrap);
  INFO->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  INFO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  Button1->setObjectName("Button1");
  auto* tools = new QHBoxLayout;
  tools->addWidget(SpeedButton1);
  tools->addWidget(SpeedButton2);
  tools->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(INFO);
  layout->addLayout(buttons);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton1, &QToolButton::clicked, this, &TDlg_EditMemo::copyToClipboard);
  connect(SpeedButton2, &QToolButton::clicked, this, &TDlg_EditMemo::pasteFromClipboard);
}

// On Cancel INFO is cleared again, so text() then yields an empty string; on OK the text stays
// until the next Execute clears it. An empty Text leaves INFO empty.
bool TDlg_EditMemo::Execute(const std::string& Text, bool ReadOnly) {
  INFO->clear();
  INFO->setReadOnly(ReadOnly);
  // Paste is disabled in read-only mode because setPlainText would still replace a read-only
  // editor's text.
  SpeedButton2->setEnabled(!ReadOnly);
  if (!Text.empty()) INFO->setPlainText(toQt(Text));
  if (runModal(*this) == QDialog::Accepted) return true;
  INFO->clear();
  return false;
}

std::string TDlg_EditMemo::text() const {
  return fromQt(INFO->toPlainText());
}

void TDlg_EditMemo::keyPressEvent(QKeyEvent* event) {
  // Esc closes with OK and goes no further.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    accept();
    return;
  }
  // Every other key goes to QDialog, so Enter still presses the default OK button.
  QDialog::keyPressEvent(event);
}

void TDlg_EditMemo::copyToClipboard() {
  // BorrowedList gives the lines an id for the clipboard call; both live only until this method
  // returns.
  LineList lines(linesOf(*INFO));
  BorrowedList id(lines);
  Put_to_Clipboard_from_List(id.id());
}

void TDlg_EditMemo::pasteFromClipboard() {
  const std::string text = Trim(Get_from_Clipboard_to_String(false));
  // A blank or whitespace-only clipboard shows a message and leaves INFO as it was.
  if (text.empty()) {
    showUserMessage(dt::kClipboardEmpty);
    return;
  }
  // A paste replaces the whole text; it does not insert at the cursor.
  INFO->clear();
  INFO->setPlainText(toQt(text));
}

}  // namespace kv::lib::dialogs
