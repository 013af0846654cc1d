/*
 * Runs a modal editor over one database table: Execute fills a db::Table from the caller's alias,
 * table name, index and filter, opens it, and shows it through a DataSetModel in an editable grid
 * with a navigator bar. The refresh, export and memo commands each post any pending edit first and
 * then reload the model so the grid matches the table. Execute installs a guard that calls
 * resetTable on every way out, so the table is closed, its settings cleared and the model detached
 * between calls. OK posts the last edit; Cancel or any early return leaves it to resetTable, which
 * cancels it.
 */
#include "library/dialogs/table_editor.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/base/user_messages.h"
#include "library/db/db_dialog_texts.h"
#include "library/db/db_dialogs.h"
#include "library/db/db_helpers.h"
#include "library/db/sheet_export.h"
#include "library/dialogs/export_dialog.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/strings/str_basics.h"

namespace kv::lib::dialogs {

namespace dt = db_dialog_text;

namespace {

// Owner name handed to runExport by exportDialog.
constexpr std::string_view kTableOwner = "TDlgEdit_Table_2";

}  // namespace

// memo is kept, not owned, and is used by editMemo for memo fields; it must outlive this dialog.
// The table is owned through a unique_ptr, and every widget is parented to the dialog.
TDlgEdit_Table_2::TDlgEdit_Table_2(TDlg_EditMemo* memo, QWidget* parent)
    : QDialog(parent),
      memo_(memo),
      Table1(std::make_unique<db::Table>()),
      model_(new DataSetModel(this)),
      LabelHead(new QLabel(this)),
      OKBtn(new QPushButton("OK", this)),
      CancelBtn(new QPushButton("Cancel", this)),
      SB_Export(speedButton(this, "SB_Export", dt::kHintExcel, QStyle::SP_DialogSaveButton)),
      CB_AllFieldsIsText(new QCheckBox(toQt(dt::kAllText), this)),
      DBNavigator1(new QToolBar(this)),
      SB_Refresh(speedButton(this, "SB_Refresh", dt::kHintRefresh, QStyle::SP_BrowserReload)),
      DBGrid1(new QTableView(this)) {
  setObjectName("DlgEdit_Table_2");
  setWindowTitle(toQt(dt::kTableCaption));
  resize(800, 560);
  LabelHead->setObjectName("LabelHead");
  OKBtn->setObjectName("OKBtn");
  CancelBtn->setObjectName("CancelBtn");
  CB_AllFieldsIsText->setObjectName("CB_AllFieldsIsText");
  DBNavigator1->setObjectName("DBNavigator1");
  DBGrid1->setObjectName("DBGrid1");
  styleHead(LabelHead);
  OKBtn->setDefault(true);
  CB_AllFieldsIsText->setChecked(true);
  // The model is editable and edits start only on the edit key or on typing, because a double
  // click is taken by editMemo below.
  model_->setEditable(true);
  DBGrid1->setModel(model_);
  DBGrid1->setToolTip(toQt(dt::kHintMemoGrid));
  DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  styleGrid(DBGrid1);
  // The navigator gets the toolbar, the grid and the model, and shows only the Edit button set.
  navigator_ = new DataSetNavigator(DBNavigator1, DBGrid1, model_, DataSetNavigator::Buttons::Edit);

  // The export button and the "all fields as text" check box share one group box; the check box is
  // read by excelExport at export time.
  auto* excel = new QWidget(this);
  auto* excelLayout = new QHBoxLayout(excel);
  excelLayout->setContentsMargins(0, 0, 0, 0);
  excelLayout->addWidget(SB_Export);
  excelLayout->addWidget(CB_AllFieldsIsText);
  auto* tools = new QHBoxLayout;
  tools->addWidget(DBNavigator1);
  tools->addWidget(SB_Refresh);
  tools->addStretch();
  tools->addWidget(box(dt::kBoxExcel, excel, this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* menuBar = new QMenuBar(this);
  menuBar->setObjectName("MainMenu1");
  QMenu* dataMenu = menuBar->addMenu(toQt(dt::kMenuData));
  QAction* refreshAction = menuItem(dataMenu, "N_Refresh", dt::kMenuRefreshScreen);
  QAction* memoAction = menuItem(dataMenu, "N_EditMemo", dt::kMenuEditMemo);
  QMenu* exportMenu = menuBar->addMenu(toQt(dt::kMenuExport));
  QAction* excelAction = menuItem(exportMenu, "N_Excel", dt::kMenuExcel);
  QAction* dialogAction = menuItem(exportMenu, "N_Interactive", dt::kMenuInteractive);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menuBar);
  layout->addWidget(LabelHead);
  layout->addLayout(tools);
  // Stretch factor 1 gives all spare height to the grid.
  layout->addWidget(DBGrid1, 1);
  layout->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The menu items and the tool buttons are wired to the same slots, so both paths behave the same
  // way.
  connect(refreshAction, &QAction::triggered, this, &TDlgEdit_Table_2::refresh);
  connect(SB_Refresh, &QToolButton::clicked, this, &TDlgEdit_Table_2::refresh);
  connect(memoAction, &QAction::triggered, this, &TDlgEdit_Table_2::editMemo);
  connect(DBGrid1, &QTableView::doubleClicked, this, &TDlgEdit_Table_2::editMemo);
  connect(excelAction, &QAction::triggered, this, &TDlgEdit_Table_2::excelExport);
  connect(SB_Export, &QToolButton::clicked, this, &TDlgEdit_Table_2::excelExport);
  connect(dialogAction, &QAction::triggered, this, &TDlgEdit_Table_2::exportDialog);
}

// The model is detached before the table closes so the grid never reads a closed data set. A
// pending insert or edit is cancelled only while the table is active and not browsing. The cleared
// names and the cleared filter mean no earlier table leaks into the next Execute.
void TDlgEdit_Table_2::resetTable() {
  model_->setDataSet(nullptr);
  if (Table1->state() != db::DataSetState::dsBrowse && Table1->active()) Table1->cancel();
  Table1->close();
  Table1->DatabaseName.clear();
  Table1->TableName.clear();
  Table1->IndexFieldNames.clear();
  Table1->Filter.clear();
  Table1->Filtered = false;
}

bool TDlgEdit_Table_2::Execute(const std::string& Head, const std::string& an,
                               const std::string& tn, const std::string& index,
                               const std::string& filter) {
  // The heading is set before the table-name check, so it changes even when the call returns
  // false.
  LabelHead->setText(toQt(Trim(Head)));
  resetTable();
  // The local guard's destructor runs resetTable on every return and on any exception, including
  // the early false for an empty table name and the normal return after OK.
  struct Reset {
    TDlgEdit_Table_2* d;
    ~Reset() { d->resetTable(); }
  } reset{this};
  const std::string name = Trim(tn);
  if (name.empty()) return false;
  Table1->DatabaseName = Trim(an);
  Table1->TableName = name;
  Table1->IndexFieldNames = Trim(index);
  Table1->Filter = filter;
  // Filtering is switched on only for a non-empty filter text; the filter itself is passed
  // untrimmed.
  Table1->Filtered = !filter.empty();
  Table1->open();
  model_->setDataSet(Table1.get());
  // Column widths and navigator state are taken from the open table, so they must follow open()
  // and setDataSet().
  applyColumnWidths(*DBGrid1, *Table1);
  navigator_->syncFromDataSet();
  // Any result other than Accepted returns false, and the guard then cancels an unposted edit. On
  // OK the edit is posted before the guard runs.
  if (runModal(*this) != QDialog::Accepted) return false;
  DataSet_PostIfEditing(Table1.get());
  return true;
}

void TDlgEdit_Table_2::refresh() {
  // The pending edit is posted before close and reopen so it is not lost. The model reloads
  // afterwards, outside the command.
  runCommand([&] {
    DataSet_PostIfEditing(Table1.get());
    Table1->close();
    Table1->open();
  });
  model_->reload();
}

void TDlgEdit_Table_2::excelExport() {
  // The edit is posted first so the export sees it. Nothing is exported while the table is closed,
  // or when the heading prompt gives no value.
  runCommand([&] { DataSet_PostIfEditing(Table1.get()); });
  if (!Table1->active()) return;
  if (const auto head = askExportHeading()) {
    // The heading is trimmed. The check box decides whether every field goes out as text.
    runCommand([&] { Table_ToExcel(Table1.get(), Trim(*head), CB_AllFieldsIsText->isChecked()); });
    model_->reload();
  }
}

void TDlgEdit_Table_2::exportDialog() {
  runCommand([&] {
    DataSet_PostIfEditing(Table1.get());
    // The export dialog works on the model rather than on the table, so it is called only after
    // the post and only while the table is active.
    if (Table1->active()) runExport(*model_, std::string(kTableOwner), {}, {}, "", this);
  });
  model_->reload();
}

void TDlgEdit_Table_2::editMemo() {
  // The cell the user chose is read before any post and reload.
  const QModelIndex at = DBGrid1->currentIndex();
  // A record being edited is posted before the memo is opened, so the memo text comes from stored
  // data.
  if (Table1->active() && Table1->state() != db::DataSetState::dsBrowse) {
    runCommand([&] { DataSet_PostIfEditing(Table1.get()); });
    model_->reload();
  }
  // An invalid index, a closed table or a column past the field count ends the command silently;
  // the column check guards the field() lookup below.
  if (!Table1->active() || !at.isValid() || at.column() >= Table1->fieldCount()) return;
  // The table moves to the grid row so that the field values belong to the chosen record.
  runCommand([&] { Table1->moveToRecord(at.row()); });
  db::Field& f = *Table1->field(at.column());
  if (f.DataType != db::FieldType::ftMemo) {
    showUserMessage(dt::kNotMemo);
    return;
  }
  memo_->setWindowTitle(toQt(dt::kMemoCaption));
  // The memo editor is started with the field's current text. If it is not accepted, the record is
  // left unchanged.
  if (!memo_->Execute(f.asString(), false)) return;
  runCommand([&] {
    Table1->edit();
    // The field is written through fieldByName after edit(), then posted at once. The model and
    // navigator are then resynchronised.
    Table1->fieldByName(f.FieldName).setAsString(memo_->text());
    Table1->post();
  });
  model_->reload();
  navigator_->syncFromDataSet();
}

}  // namespace kv::lib::dialogs
