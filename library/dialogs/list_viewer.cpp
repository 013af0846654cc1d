/*
 * A list viewer dialog filled from a ListViewerState. load shows the head, the count, the lines
 * and which buttons are visible, and store gives back only the selected row. The Copy button puts
 * every line on the clipboard, with RE_Buf as a hidden text buffer that is filled and then cleared
 * along the way.
 */
#include "library/dialogs/list_viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/base/clipboard.h"
#include "library/desktop/viewer_texts.h"
#include "library/dialogs/form_widgets.h"

namespace kv::lib::dialogs {

namespace vt = viewer_text;

// All widgets are children of the dialog; the close button starts hidden, and load decides which
// of OK, Cancel and close are shown.
TDlgView_List_1::TDlgView_List_1(QWidget* parent)
    : QDialog(parent),
      LabelHead(new QLabel(this)),
      Label_Count(new QLabel(this)),
      ListView(new QListWidget(this)),
      RE_Buf(new QPlainTextEdit(this)),
      SpeedButton2(new QToolButton(this)),
      OKButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)),
      SpeedButton1(new QPushButton(toQt(vt::kClose), this)) {
  setObjectName("TDlgView_List_1");
  setWindowTitle(toQt(vt::kListCaption));
  resize(480, 400);
  LabelHead->setObjectName("LabelHead");
  LabelHead->setStyleSheet("background-color: blue; color: aqua; font-weight: bold;");
  LabelHead->setAlignment(Qt::AlignCenter);
  LabelHead->setMinimumHeight(22);
  Label_Count->setObjectName("Label_Count");
  Label_Count->setText(toQt(vt::kListCountEmpty));
  ListView->setObjectName("ListView");
  ListView->setStyleSheet("QListWidget { background-color: silver; }");
  RE_Buf->setObjectName("RE_Buf");
  RE_Buf->hide();
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setText("Copy");
  SpeedButton2->setToolTip(toQt(vt::kHintCopy));
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  CancelButton->setObjectName("CancelButton");
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SpeedButton2);
  buttons->addWidget(Label_Count);
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(SpeedButton1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LabelHead);
  layout->addWidget(ListView, 1);
  layout->addWidget(RE_Buf);
  layout->addLayout(buttons);

  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // The close button rejects, just as Cancel does.
  connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton2, &QToolButton::clicked, this, &TDlgView_List_1::copyAll);
}

void TDlgView_List_1::load(const ListViewerState& state) {
  LabelHead->setText(toQt(state.head));
  Label_Count->setText(toQt(state.countLabel));
  ListView->clear();
  for (const auto& line : state.lines) ListView->addItem(toQt(line));
  // An index outside the list leaves no current row, so a selection of -1 or one that is too large
  // is shown as none.
  if (state.selected >= 0 && state.selected < ListView->count())
    ListView->setCurrentRow(state.selected);
  else
    ListView->setCurrentRow(-1);
  OKButton->setVisible(state.okVisible);
  CancelButton->setVisible(state.cancelVisible);
  SpeedButton1->setVisible(state.closeVisible);
}

void TDlgView_List_1::store(ListViewerState& state) const {
  const QListWidgetItem* item = ListView->currentItem();
  // A current item that is not selected counts as no selection, -1.
  state.selected = item && item->isSelected() ? ListView->row(item) : -1;
}

void TDlgView_List_1::copyAll() {
  std::string text;
  // Each line is followed by CRLF, the last one too: items "a" and "b" give "a\r\nb\r\n".
  for (int i = 0; i < ListView->count(); ++i) text += fromQt(ListView->item(i)->text()) + "\r\n";
  // RE_Buf holds the text only until the copy is done, and is then left empty.
  RE_Buf->setPlainText(toQt(text));
  clipboard().setText(text);
  RE_Buf->clear();
}

}  // namespace kv::lib::dialogs
