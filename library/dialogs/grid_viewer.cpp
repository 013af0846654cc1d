/*
 * A string-grid viewer dialog that works on its own copy of a GridViewerState. load copies the
 * state into state_, and showGrid fills the QTableWidget from state_.grid. The menu commands
 * change state_.grid and then push its column widths back with showWidths. The currentCellChanged
 * handler carries the current cell back into state_.grid, and store hands the caller state_ with
 * the memos and fixed-width fields read from the widgets.
 */
#include "library/dialogs/grid_viewer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "library/desktop/viewer_texts.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/spin_edit.h"

namespace kv::lib::dialogs {

namespace vt = viewer_text;

// Every widget is created as a child of the dialog, so Qt deletes them with it.
TDlgView_StringGrid_0::TDlgView_StringGrid_0(QWidget* parent)
    : QDialog(parent),
      menuBar_(new QMenuBar(this)),
      Label_Head(new QLabel(this)),
      OKBtn(new QPushButton("OK", this)),
      CancelBtn(new QPushButton("Cancel", this)),
      Memo_1(new QPlainTextEdit(this)),
      Memo_2(new QPlainTextEdit(this)),
      StringGrid(new QTableWidget(this)),
      Label_CountRec(new QLabel(this)),
      CB_Yes_COL_DispW(new QCheckBox(toQt(vt::kFixedWidthCheck), this)),
      SE_COL_DispW(new SpinEdit(this)),
      Label1(new QLabel(toQt(vt::kChars), this)),
      PopupMenu(new QMenu(this)) {
  setObjectName("TDlgView_StringGrid_0");
  setWindowTitle(toQt(vt::kGridCaption));
  resize(760, 560);
  Label_Head->setObjectName("Label_Head");
  Label_Head->setStyleSheet("background-color: blue; color: aqua; font-weight: bold;");
  Label_Head->setAlignment(Qt::AlignCenter);
  Label_Head->setMinimumHeight(22);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn->setObjectName("CancelBtn");
  Memo_1->setObjectName("Memo_1");
  Memo_2->setObjectName("Memo_2");
  Memo_1->setMaximumHeight(60);
  Memo_2->setMaximumHeight(60);
  StringGrid->setObjectName("StringGrid");
  StringGrid->setStyleSheet("QTableWidget { background-color: white; }");
  StringGrid->setShowGrid(true);
  StringGrid->horizontalHeader()->hide();  // the fixed row and column are cells of the grid
  StringGrid->verticalHeader()->hide();
  StringGrid->horizontalHeader()->setSectionsMovable(true);
  StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid->horizontalHeader()->setMinimumSectionSize(1);  // sizing may give 5 pixels
  StringGrid->verticalHeader()->setMinimumSectionSize(1);
  // The table is read-only; its cells change only when showGrid rebuilds it from state_.grid.
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  Label_CountRec->setObjectName("Label_CountRec");
  Label_CountRec->setText(toQt(std::string(vt::kGridCountPrefix) + "0"));
  CB_Yes_COL_DispW->setObjectName("CB_Yes_COL_DispW");
  SE_COL_DispW->setObjectName("SE_COL_DispW");
  // This is the fixed-width text until load replaces it; fixedWidths passes it as text to
  // setFixedGridColumnWidths.
  SE_COL_DispW->setText("30");
  SE_COL_DispW->setMaximumWidth(70);
  Label1->setObjectName("Label1");
  PopupMenu->setObjectName("PopupMenu");
  menuBar_->setObjectName("MainMenu");

  QMenu* format = menuBar_->addMenu(toQt(vt::kMenuFormat));
  format->setObjectName("N_Format");
  QAction* autoFormatAction = format->addAction(toQt(vt::kMenuAutoFormat));
  autoFormatAction->setObjectName("N_AutoFormat");
  QAction* fixedAction = format->addAction(toQt(vt::kMenuFixedWidth));
  fixedAction->setObjectName("N_FixedWidth");
  QMenu* exportMenu = menuBar_->addMenu(toQt(vt::kMenuExport));
  exportMenu->setObjectName("N_Export");
  QAction* exportAction = exportMenu->addAction(toQt(vt::kMenuInteractive));
  exportAction->setObjectName("N_Interactive");
  QAction* recordAction = PopupMenu->addAction(toQt(vt::kMenuRecord));
  recordAction->setObjectName("N_Record");
  connect(autoFormatAction, &QAction::triggered, this, &TDlgView_StringGrid_0::autoFormat);
  connect(fixedAction, &QAction::triggered, this, &TDlgView_StringGrid_0::fixedWidths);
  connect(exportAction, &QAction::triggered, this, &TDlgView_StringGrid_0::exportInteractive);
  connect(recordAction, &QAction::triggered, this, &TDlgView_StringGrid_0::showRecord);
  connect(StringGrid, &QTableWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu->popup(StringGrid->viewport()->mapToGlobal(at)); });
  // Checking the box applies the fixed widths at once; unchecking it leaves the current widths.
  connect(CB_Yes_COL_DispW, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) fixedWidths();
  });
  connect(StringGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
    // A negative row or column means there is no current cell, so the model's current cell is
    // cleared rather than set to -1.
    if (row < 0 || col < 0) {
      state_.grid.clearCurrent();
      return;
    }
    state_.grid.setRow(row);
    state_.grid.setCol(col);
  });
  // OK and Cancel only close the dialog; the caller reads the result with store.
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* widths = new QHBoxLayout;
  widths->addWidget(Label_CountRec);
  widths->addStretch();
  widths->addWidget(CB_Yes_COL_DispW);
  widths->addWidget(SE_COL_DispW);
  widths->addWidget(Label1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menuBar_);
  layout->addWidget(Label_Head);
  layout->addWidget(box(vt::kTextBefore, Memo_1, this));
  // Stretch factor 1 gives the grid all the spare height, and the memos are capped at 60 pixels.
  layout->addWidget(box(vt::kExportedTable, StringGrid, this), 1);
  layout->addLayout(widths);
  layout->addWidget(box(vt::kTextAfter, Memo_2, this));
  layout->addLayout(buttons);
}

void TDlgView_StringGrid_0::load(const GridViewerState& state) {
  // The whole state is copied first because showGrid reads from state_, not from the argument.
  state_ = state;
  setWindowTitle(toQt(state.caption));
  Label_Head->setText(toQt(state.head));
  Label_CountRec->setText(toQt(state.countLabel));
  CancelBtn->setVisible(state.cancelVisible);
  CB_Yes_COL_DispW->setChecked(state.fixedWidthChecked);
  SE_COL_DispW->setText(toQt(state.fixedWidthText));
  setLines(*Memo_1, state.memo1);
  setLines(*Memo_2, state.memo2);
  showGrid();
}

void TDlgView_StringGrid_0::store(GridViewerState& state) const {
  // Starting from state_ carries the grid's widths and current cell as the commands left them;
  // only the memos and the fixed-width fields are taken from the widgets.
  state = state_;
  state.memo1 = linesOf(*Memo_1);
  state.memo2 = linesOf(*Memo_2);
  state.fixedWidthChecked = CB_Yes_COL_DispW->isChecked();
  state.fixedWidthText = fromQt(SE_COL_DispW->text());
}

void TDlgView_StringGrid_0::showGrid() {
  const lib::StringGrid& g = state_.grid;
  // The blocker stops clear and setCurrentCell from firing currentCellChanged, which would
  // otherwise clear or move the current cell in state_.grid while the table is rebuilt.
  const QSignalBlocker quiet(StringGrid);
  StringGrid->clear();
  StringGrid->setColumnCount(g.colCount());
  StringGrid->setRowCount(g.rowCount());
  StringGrid->setFont(toQFont(g.font()));  // the font the sizing measures with
  const QBrush fixed(QColor(212, 208, 200));
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c = 0; c < g.colCount(); ++c) {
      // The model's cell takes the column first. Cells in the fixed rows or columns are greyed,
      // and with only ItemIsEnabled they cannot be selected; with one fixed row and one fixed
      // column, that means all of row 0 and column 0.
      auto* item = new QTableWidgetItem(toQt(g.cell(c, r)));
      if (r < g.fixedRows() || c < g.fixedCols()) {
        item->setBackground(fixed);
        item->setFlags(Qt::ItemIsEnabled);
      }
      StringGrid->setItem(r, c, item);
    }
  // The model's current cell is restored only when both of its indexes are set.
  if (g.row() >= 0 && g.col() >= 0) StringGrid->setCurrentCell(g.row(), g.col());
  showWidths();
}

void TDlgView_StringGrid_0::showWidths() {
  const lib::StringGrid& g = state_.grid;
  // One default height serves every row, and each column gets the model's width.
  StringGrid->verticalHeader()->setDefaultSectionSize(g.defaultRowHeight());
  for (int c = 0; c < g.colCount(); ++c) StringGrid->setColumnWidth(c, g.colWidth(c));
}

void TDlgView_StringGrid_0::takeMemos() {
  state_.memo1 = linesOf(*Memo_1);
  state_.memo2 = linesOf(*Memo_2);
}

void TDlgView_StringGrid_0::autoFormat() {
  StringGrid->hide();
  // autoFormatGridColumns changes only the model; showWidths then copies its widths into the
  // table.
  autoFormatGridColumns(state_.grid);
  StringGrid->show();
  showWidths();
}

void TDlgView_StringGrid_0::fixedWidths() {
  // The table is resized only when setFixedGridColumnWidths accepts the spin edit's text and
  // returns true.
  if (setFixedGridColumnWidths(state_.grid, fromQt(SE_COL_DispW->text()))) showWidths();
}

void TDlgView_StringGrid_0::exportInteractive() {
  // The memos are taken first so that the export sees the header and footer lines as they were
  // edited.
  takeMemos();
  exportGrid(state_);
}

void TDlgView_StringGrid_0::showRecord() {
  // The current cell used here is the one the currentCellChanged handler keeps in state_.grid.
  showCurrentRecord(state_.grid);
}

}  // namespace kv::lib::dialogs
