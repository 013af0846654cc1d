/*
 * Edits name=value lines in a two-column table. InputInList fills the grid from a LineList, runs
 * the form modally and, on OK, rebuilds the list from the grid rows. resetGrid brings the grid
 * back to one empty row both before filling and after every call, so a form reused across calls
 * shows no old rows. autoResize sizes the rows and columns from the font and the longest text, and
 * SB_Resize runs it again after edits.
 */
#include "library/dialogs/name_value_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/db/db_dialog_texts.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251_text.h"

namespace kv::lib::dialogs {

using namespace kv::cp1251::literals;

namespace dt = db_dialog_text;

TDlg_Input_In_List::TDlg_Input_In_List(QWidget* parent)
    : QDialog(parent),
      Label_Head(new QLabel(this)),
      Label_Head2(new QLabel(this)),
      SG_Info(new QTableWidget(1, 2, this)),
      OKBtn(new QPushButton("OK", this)),
      CancelBtn(new QPushButton("Cancel", this)),
      SB_Resize(speedButton(this, "SB_Resize", dt::kHintResize, QStyle::SP_ArrowRight)) {
  setObjectName("Dlg_Input_In_List");
  setWindowTitle(toQt(dt::kInputCaption));
  resize(480, 320);
  Label_Head->setObjectName("Label_Head");
  Label_Head->setStyleSheet("background-color: navy; color: aqua;");
  Label_Head2->setObjectName("Label_Head2");
  SG_Info->setObjectName("SG_Info");
  SG_Info->setHorizontalHeaderLabels({toQt(dt::kParamColumn), toQt(dt::kValueColumn)});
  SG_Info->verticalHeader()->setDefaultSectionSize(18);
  SG_Info->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SB_Resize);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label_Head);
  layout->addWidget(Label_Head2);
  layout->addWidget(SG_Info);
  layout->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(SB_Resize, &QToolButton::clicked, this, &TDlg_Input_In_List::autoResize);
}

// clearContents deletes the items but keeps the row count, so setRowCount(1) trims the grid, and
// the two fresh items give row 0 real cells for InputInList to fill.
void TDlg_Input_In_List::resetGrid() {
  SG_Info->clearContents();
  SG_Info->setRowCount(1);
  SG_Info->setItem(0, 0, new QTableWidgetItem);
  SG_Info->setItem(0, 1, new QTableWidgetItem);
}

// Row height is the sample letter's bounding height plus 4 pixels. Each column's width is (the
// longest text in characters, header included, + 1) times the advance of 'A'; for example, a
// longest cell of 9 characters with 'A' at 7 px gives (9+1)*7 = 70 px. It counts characters and
// does not measure each text's real width.
void TDlg_Input_In_List::autoResize() {
  const QFontMetrics m = SG_Info->fontMetrics();
  SG_Info->verticalHeader()->setDefaultSectionSize(m.boundingRect(toQt("Й"_cp1251)).height() + 4);
  for (int c = 0; c < 2; ++c) {
    int chars = SG_Info->model()->headerData(c, Qt::Horizontal).toString().size();
    for (int r = 0; r < SG_Info->rowCount(); ++r)
      if (const QTableWidgetItem* i = SG_Info->item(r, c))
        chars = std::max<int>(chars, static_cast<int>(i->text().size()));
    SG_Info->setColumnWidth(c, (chars + 1) * m.horizontalAdvance('A'));
  }
}

bool InputInList(TDlg_Input_In_List& Dialog, const std::string& Caption, const std::string& Head,
                 const std::string& Head2, LineList* List) {
  bool result = false;
  // A null or empty List never shows the form; the result stays false, but the grid is still
  // reset.
  if (List && !List->empty()) {
    Dialog.Label_Head->setText(toQt(Trim(Head)));
    Dialog.Label_Head2->setText(toQt(Trim(Head2)));
    if (!Trim(Caption).empty()) Dialog.setWindowTitle(toQt(Trim(Caption)));
    Dialog.resetGrid();
    int row = 0;
    for (const std::string& line : List->lines()) {
      // The name is the trimmed text before the first '='; a line with no '=' uses the whole
      // trimmed line as its name, and lines that are blank after trimming are skipped and take no
      // row.
      const std::size_t eq = line.find('=');
      std::string name = Trim(eq == std::string::npos ? std::string() : line.substr(0, eq));
      if (name.empty()) name = Trim(line);
      if (name.empty()) continue;
      // Row 0 comes from resetGrid; each further name adds exactly one row.
      if (row >= Dialog.SG_Info->rowCount()) Dialog.SG_Info->setRowCount(row + 1);
      Dialog.SG_Info->setItem(row, 0, new QTableWidgetItem(toQt(name)));
      // The form shows the value trimmed; the list keeps it as it was written.
      Dialog.SG_Info->setItem(row, 1, new QTableWidgetItem(toQt(Trim(List->value(name)))));
      ++row;
    }
    Dialog.autoResize();
    // On OK the list is cleared and rebuilt from the grid: rows whose trimmed name is empty are
    // dropped, and values are stored trimmed. Cancel leaves List untouched.
    if (runModal(Dialog) == QDialog::Accepted) {
      List->clear();
      for (int r = 0; r < Dialog.SG_Info->rowCount(); ++r) {
        const QTableWidgetItem* n = Dialog.SG_Info->item(r, 0);
        const QTableWidgetItem* v = Dialog.SG_Info->item(r, 1);
        const std::string name = n ? Trim(fromQt(n->text())) : std::string();
        if (!name.empty()) List->setValue(name, v ? Trim(fromQt(v->text())) : std::string());
      }
      result = true;
    }
  }
  // The reset runs on every path, so the form keeps no rows between calls.
  Dialog.resetGrid();
  return result;
}

}  // namespace kv::lib::dialogs
