/*
 * A modal form that browses a database query. The Data page holds the grid over a DataSetModel, a
 * navigator, the record count, the header and footer memos for export, and a column width limit;
 * the SQL page holds the query text and its parameters. Execute registers the query in
 * HandleTable, binds it to the model, fills both pages and runs the form. Every action then
 * reaches the query through query() by that id, and Execute unbinds and clears everything
 * afterwards. OK returns the field name and value of the selected cell.
 */
#include "library/dialogs/query_view.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/base/user_messages.h"
#include "library/db/db_dialog_texts.h"
#include "library/db/db_dialogs.h"
#include "library/db/db_helpers.h"
#include "library/db/sheet_export.h"
#include "library/db/sql_comment_lines.h"
#include "library/desktop/viewers.h"
#include "library/dialogs/export_dialog.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/name_value_editor.h"
#include "library/dialogs/spin_edit.h"
#include "library/strings/dates.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"

namespace kv::lib::dialogs {

namespace dt = db_dialog_text;

namespace {

// This key is used both to look up the export header and footer choices in Execute and to pass
// them to runExport, so both places use the same saved choices.
constexpr std::string_view kQueryOwner = "TDlgView_Query_1";

}  // namespace

TDlgView_Query_1::TDlgView_Query_1(QWidget* parent)
    : QDialog(parent),
      model_(new DataSetModel(this)),
      LabelHead(new QLabel(this)),
      OKBtn(new QPushButton("OK", this)),
      CancelBtn(new QPushButton("Cancel", this)),
      TN1(new QTabWidget(this)),
      DBNavigator1(new QToolBar(this)),
      SB_Refresh(speedButton(this, "SB_Refresh", dt::kHintRefresh, QStyle::SP_BrowserReload)),
      SB_Export(
          speedButton(this, "SB_Export", dt::kHintExportFormats, QStyle::SP_DialogSaveButton)),
      Panel_YesFieldName(new QWidget(this)),
      CB_YesFieldName(new QCheckBox(toQt(dt::kFieldNamesCheck), Panel_YesFieldName)),
      Memo_1(new QPlainTextEdit(this)),
      Memo_2(new QPlainTextEdit(this)),
      DBGrid1(new QTableView(this)),
      Label_CountRec(new QLabel(this)),
      CB_Yes_COL_DispW(new QCheckBox(toQt(dt::kWidthCheck), this)),
      SE_COL_DispW(new SpinEdit(this)),
      Label1(new QLabel(toQt(dt::kChars), this)),
      ListBox_Params(new QListWidget(this)),
      SpeedButton1(new QToolButton(this)),
      RE_SQL(new QPlainTextEdit(this)) {
  setObjectName("DlgView_Query_1");
  setWindowTitle(toQt(dt::kQueryCaption));
  resize(800, 600);
  // Object names let a modal handler find and drive each widget by name.
  const std::pair<QObject*, const char*> names[] = {
      {LabelHead, "LabelHead"},
      {OKBtn, "OKBtn"},
      {CancelBtn, "CancelBtn"},
      {TN1, "TN1"},
      {DBNavigator1, "DBNavigator1"},
      {Panel_YesFieldName, "Panel_YesFieldName"},
      {CB_YesFieldName, "CB_YesFieldName"},
      {Memo_1, "Memo_1"},
      {Memo_2, "Memo_2"},
      {DBGrid1, "DBGrid1"},
      {Label_CountRec, "Label_CountRec"},
      {CB_Yes_COL_DispW, "CB_Yes_COL_DispW"},
      {SE_COL_DispW, "SE_COL_DispW"},
      {Label1, "Label1"},
      {ListBox_Params, "ListBox_Params"},
      {SpeedButton1, "SpeedButton1"},
      {RE_SQL, "RE_SQL"},
  };
  for (const auto& [o, n] : names) o->setObjectName(n);
  styleHead(LabelHead);
  OKBtn->setDefault(true);
  DBGrid1->setModel(model_);
  DBGrid1->setToolTip(toQt(dt::kHintQueryGrid));
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  styleGrid(DBGrid1);
  // The navigator offers only browsing buttons over the same grid and model.
  navigator_ =
      new DataSetNavigator(DBNavigator1, DBGrid1, model_, DataSetNavigator::Buttons::Browse);
  CB_YesFieldName->setChecked(true);
  Panel_YesFieldName->hide();
  Memo_1->setMaximumHeight(60);
  Memo_2->setMaximumHeight(60);
  // The column width limit starts at 30 characters.
  SE_COL_DispW->setText("30");
  SE_COL_DispW->setMaximumWidth(70);
  Label_CountRec->setText(toQt(std::string(dt::kCountPrefix) + "0"));
  ListBox_Params->setToolTip(toQt(dt::kHintParams));
  SpeedButton1->setText(toQt(dt::kRefreshParams));
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);

  // The page "Данные".
  auto* data = new QWidget(TN1);
  auto* tools = new QHBoxLayout;
  tools->addWidget(DBNavigator1);
  tools->addWidget(SB_Refresh);
  tools->addWidget(SB_Export);
  tools->addStretch();
  tools->addWidget(Label_CountRec);
  auto* widths = new QHBoxLayout;
  widths->addWidget(CB_Yes_COL_DispW);
  widths->addWidget(SE_COL_DispW);
  widths->addWidget(Label1);
  widths->addStretch();
  auto* dataLayout = new QVBoxLayout(data);
  dataLayout->addLayout(tools);
  dataLayout->addWidget(box(dt::kBoxBefore, Memo_1, data));
  dataLayout->addWidget(box(dt::kBoxExported, DBGrid1, data), 1);
  dataLayout->addWidget(box(dt::kBoxAfter, Memo_2, data));
  dataLayout->addLayout(widths);
  dataLayout->addWidget(Panel_YesFieldName);
  TN1->addTab(data, toQt(dt::kPageData));
  // The page "SQL".
  auto* sql = new QWidget(TN1);
  auto* paramsBox = new QWidget(sql);
  auto* paramsLayout = new QVBoxLayout(paramsBox);
  paramsLayout->setContentsMargins(0, 0, 0, 0);
  paramsLayout->addWidget(ListBox_Params);
  paramsLayout->addWidget(SpeedButton1);
  auto* sqlLayout = new QVBoxLayout(sql);
  sqlLayout->addWidget(box(dt::kBoxParams, paramsBox, sql));
  sqlLayout->addWidget(box(dt::kBoxSql, RE_SQL, sql), 1);
  TN1->addTab(sql, toQt(dt::kPageSql));

  auto* menuBar = new QMenuBar(this);
  menuBar->setObjectName("MainMenu1");
  QMenu* dataMenu = menuBar->addMenu(toQt(dt::kMenuData));
  QAction* refreshAction = menuItem(dataMenu, "N_Refresh", dt::kMenuRefresh);
  refreshAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  QAction* valueAction = menuItem(dataMenu, "N_FieldValue", dt::kMenuFieldValue);
  QAction* recordAction = menuItem(dataMenu, "N_RecordValues", dt::kMenuRecordValues);
  recordAction->setShortcut(QKeySequence(Qt::Key_F3));
  QMenu* structure = dataMenu->addMenu(toQt(dt::kMenuStructure));
  QAction* namesAction = menuItem(structure, "N_FieldNames", dt::kMenuFieldNames);
  QAction* typesAction = menuItem(structure, "N_FieldTypes", dt::kMenuFieldTypes);
  QMenu* sqlMenu = menuBar->addMenu(toQt(dt::kMenuSql));
  QMenu* edit = sqlMenu->addMenu(toQt(dt::kMenuEdit));
  QAction* unlockAction = menuItem(edit, "N_SqlText", dt::kMenuSqlText);
  QAction* paramsAction = menuItem(edit, "N_Params", dt::kMenuParams);
  QMenu* exportMenu = menuBar->addMenu(toQt(dt::kMenuExport));
  QAction* typedAction = menuItem(exportMenu, "N_ExcelTyped", dt::kMenuExcelTyped);
  QAction* textAction = menuItem(exportMenu, "N_ExcelText", dt::kMenuExcelText);
  QAction* dialogAction = menuItem(exportMenu, "N_Interactive", dt::kMenuInteractiveFormats);
  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenu1");
  QAction* popupRecord = menuItem(popup, "N_PopupRecordValues", dt::kPopupRecordValues);
  addActions({refreshAction, recordAction});

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menuBar);
  layout->addWidget(LabelHead);
  layout->addWidget(TN1, 1);
  layout->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(refreshAction, &QAction::triggered, this, &TDlgView_Query_1::refresh);
  connect(SB_Refresh, &QToolButton::clicked, this, &TDlgView_Query_1::refresh);
  connect(valueAction, &QAction::triggered, this, &TDlgView_Query_1::showFieldValue);
  connect(DBGrid1, &QTableView::doubleClicked, this, &TDlgView_Query_1::showFieldValue);
  connect(recordAction, &QAction::triggered, this, &TDlgView_Query_1::showCurrentValues);
  connect(popupRecord, &QAction::triggered, this, &TDlgView_Query_1::showCurrentValues);
  connect(namesAction, &QAction::triggered, this, [this] { showFieldNames(false); });
  connect(typesAction, &QAction::triggered, this, [this] { showFieldNames(true); });
  connect(unlockAction, &QAction::triggered, this, &TDlgView_Query_1::unlockSql);
  connect(paramsAction, &QAction::triggered, this, &TDlgView_Query_1::editParams);
  connect(ListBox_Params, &QListWidget::itemDoubleClicked, this, &TDlgView_Query_1::editParams);
  connect(SpeedButton1, &QToolButton::clicked, this, &TDlgView_Query_1::refreshParams);
  connect(typedAction, &QAction::triggered, this, [this] { excelExport(false); });
  connect(textAction, &QAction::triggered, this, [this] { excelExport(true); });
  connect(dialogAction, &QAction::triggered, this, &TDlgView_Query_1::exportDialog);
  connect(SB_Export, &QToolButton::clicked, this, &TDlgView_Query_1::exportDialog);
  // Only checking the box applies the limit at once; unchecking changes nothing until the next
  // Execute or refresh.
  connect(CB_Yes_COL_DispW, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) ApplyColumnSettings();
  });
  connect(DBGrid1, &QTableView::customContextMenuRequested, this,
          [this, popup](const QPoint& at) { popup->popup(DBGrid1->viewport()->mapToGlobal(at)); });
  // The SQL page starts read-only and silver until unlockSql.
  resetSqlPage();
}

// An id of 0 means no query. Otherwise the pointer is looked up by id in HandleTable on every call
// instead of being kept.
db::Query* TDlgView_Query_1::query() const {
  return qid_ ? HandleTable::instance().get<db::Query>(qid_) : nullptr;
}

void TDlgView_Query_1::resetSqlPage() {
  ListBox_Params->clear();
  RE_SQL->clear();
  RE_SQL->setReadOnly(true);
  RE_SQL->setStyleSheet("background-color: silver;");
}

void TDlgView_Query_1::setCount() {
  const db::Query* q = query();
  // The count shows 0 when there is no query or it is closed.
  Label_CountRec->setText(toQt(std::string(dt::kCountPrefix) +
                               std::to_string(q && q->active() ? q->recordCount() : 0)));
}

db::Field* TDlgView_Query_1::selectedField() const {
  const db::Query* q = query();
  const QModelIndex at = DBGrid1->currentIndex();
  // The field is the one under the grid's current column; the result is null with no query, a
  // closed query, no current cell, or a column index at or past the query's field count.
  if (!q || !q->active() || !at.isValid() || at.column() >= q->fieldCount()) return nullptr;
  return q->field(at.column());
}

bool TDlgView_Query_1::Execute(const std::string& Head, db::Query* Q) {
  // Every Execute starts from the Data page, with a zero count, empty selection results and an
  // empty, locked SQL page, so nothing carries over from an earlier run.
  TN1->setCurrentIndex(0);
  Label_CountRec->setText(toQt(std::string(dt::kCountPrefix) + "0"));
  SelFieldName.clear();
  SelFieldValue.clear();
  resetSqlPage();
  Panel_YesFieldName->hide();
  CB_YesFieldName->setChecked(true);
  LabelHead->setText(toQt(Trim(Head)));
  qid_ = 0;
  if (Q) {
    // A query that already has an id keeps it; otherwise it is registered with addBorrowed.
    qid_ = HandleTable::instance().idOf(Q);
    if (qid_ == 0) qid_ = HandleTable::instance().addBorrowed(Q);
  }
  model_->setDataSet(Q);
  if (Q) {
    setLines(*RE_SQL, Q->SQL.lines());
    LineList params;
    // The parameter list gets Query_GetParamList's lines for Q, one list item each.
    Query_GetParamList(Q, &params, true);
    for (const std::string& line : params.lines()) ListBox_Params->addItem(toQt(line));
  }
  ApplyColumnSettings();
  setCount();
  navigator_->syncFromDataSet();
  Memo_1->clear();
  Memo_2->clear();
  // The header and footer memos take the export choices saved under kQueryOwner.
  const ExportChoices& choices = exportChoices(std::string(kQueryOwner));
  setLines(*Memo_1, choices.header);
  setLines(*Memo_2, choices.footer);
  const bool ok = runModal(*this) == QDialog::Accepted;
  bool result = false;
  // True comes only from OK with a current field; Cancel or OK with no current cell leaves
  // SelFieldName and SelFieldValue empty.
  if (ok)
    if (const db::Field* f = selectedField()) {
      SelFieldName = f->FieldName;
      SelFieldValue = f->asString();
      result = true;
    }
  // The model is unbound and the id dropped, so the form holds no reference to Q after returning;
  // the SQL page is locked and emptied again.
  model_->setDataSet(nullptr);
  qid_ = 0;
  resetSqlPage();
  Label_CountRec->setText(toQt(std::string(dt::kCountPrefix) + "0"));
  return result;
}

void TDlgView_Query_1::ApplyColumnSettings() {
  // Show's destructor runs on every return, the early ones included, and applies the field widths
  // to the grid whenever the query is open, even with the limit unchecked.
  struct Show {
    TDlgView_Query_1* d;
    ~Show() {
      if (const db::Query* q = d->query(); q && q->active()) applyColumnWidths(*d->DBGrid1, *q);
    }
  } show{this};
  if (!CB_Yes_COL_DispW->isChecked()) return;
  const std::string text = fromQt(SE_COL_DispW->text());
  // A numeric entry below 2 is rewritten as "2" before it is read; for example, "1" makes
  // MaxColDispWidth 2. Text that is not a number keeps the previous MaxColDispWidth.
  if (IsNumber(text)) {
    if (kvStrToInt(text, 0) < 2) SE_COL_DispW->setText("2");
    MaxColDispWidth = kvStrToInt(fromQt(SE_COL_DispW->text()), MaxColDispWidth);
  }
  db::Query* q = query();
  if (!q || !q->active()) return;
  for (int i = 0; i < q->fieldCount(); ++i) {
    db::Field& f = *q->field(i);
    // Widths are only lowered, never raised: with a limit of 30, a field of 80 becomes 30 and a
    // field of 12 stays 12.
    if (displayWidthOf(*q, f) > MaxColDispWidth) f.DisplayWidth = MaxColDispWidth;
  }
}

// Closes the query, reloads the model so the grid empties, then takes the SQL from RE_SQL without
// its comment lines and reopens the query. The whole body runs inside runCommand.
void TDlgView_Query_1::refresh() {
  db::Query* q = query();
  if (!q) return;
  runCommand([&] {
    q->close();
    model_->reload();
    Label_CountRec->setText(toQt(std::string(dt::kCountPrefix) + "0"));
    LineList sql;
    sql.setText(fromQt(RE_SQL->toPlainText()));
    SQL_DeleteCommentLines(&sql, true);
    q->SQL.assignLines(sql.lines());
    // With an empty parameter list Query_SetParamsFromList is not called, so the query keeps
    // whatever parameter values it already had.
    if (ListBox_Params->count() > 0) {
      LineList params;
      for (int i = 0; i < ListBox_Params->count(); ++i)
        params.add(fromQt(ListBox_Params->item(i)->text()));
      Query_SetParamsFromList(q, &params);
    }
    q->open();
    // After reopening, the model, the column widths, the count and the navigator are synced in
    // that order, so the widths apply to the freshly loaded fields.
    model_->reload();
    ApplyColumnSettings();
    setCount();
    navigator_->syncFromDataSet();
  });
}

// This runs from the menu item and from a double-click on the grid; with no current field it does
// nothing.
void TDlgView_Query_1::showFieldValue() {
  const db::Field* f = selectedField();
  if (!f) return;
  runCommand([&] {
    LineList text;
    text.setText(f->asString());
    Text_View(std::string(dt::kFieldValueCaption), std::string(dt::kFieldValueHead) + f->FieldName,
              &text, nullptr);
  });
}

void TDlgView_Query_1::showFieldNames(bool withTypes) {
  const db::Query* q = query();
  if (!q) return;
  // With no query nothing happens; a closed query shows the not-open message instead of a list.
  if (!q->active()) {
    showUserMessage(dt::kNotOpen);
    return;
  }
  const LineList lines = fieldNameLines(*q, withTypes);
  runCommand([&] { List_View(std::string(dt::kFieldListHead), &lines); });
}

void TDlgView_Query_1::showCurrentValues() {
  const db::Query* q = query();
  if (!q) return;
  if (!q->active()) {
    showUserMessage(dt::kNotOpen);
    return;
  }
  const LineList lines = currentRecordValueLines(*q);
  runCommand([&] { List_View(std::string(dt::kRecordValuesHead), &lines); });
}

// The SQL text stays read-only until this menu item; every Execute and its end lock it again
// through resetSqlPage.
void TDlgView_Query_1::unlockSql() {
  RE_SQL->setReadOnly(false);
  RE_SQL->setStyleSheet("background-color: white;");
}

// Rebuilds the parameter list from RE_SQL's current text and keeps the values already typed. Each
// parsed line's name (the text before '=') looks up its old value, and a non-blank old value wins;
// for example, old "ID=5" with the fresh line "ID=" gives "ID=5". A parameter no longer in the SQL
// drops out.
void TDlgView_Query_1::refreshParams() {
  LineList before;
  for (int i = 0; i < ListBox_Params->count(); ++i)
    before.add(fromQt(ListBox_Params->item(i)->text()));
  LineList now;
  SQL_GetParamList(fromQt(RE_SQL->toPlainText()), &now, true);
  ListBox_Params->clear();
  for (const std::string& line : now.lines()) {
    const std::string name = line.substr(0, line.find('='));
    const std::string typed = Trim(before.value(name));
    ListBox_Params->addItem(toQt(typed.empty() ? line : name + "=" + typed));
  }
}

void TDlgView_Query_1::editParams() {
  // The refresh comes first, so the editor lists exactly the parameters the current SQL text
  // names; with none, no form opens.
  refreshParams();
  if (ListBox_Params->count() == 0) return;
  LineList params;
  for (int i = 0; i < ListBox_Params->count(); ++i)
    params.add(fromQt(ListBox_Params->item(i)->text()));
  // A new editor form is built for each edit, parented to this one.
  TDlg_Input_In_List form(this);
  if (InputInList(form, "", std::string(dt::kEnterParams), "", &params)) {
    // The lines left out (no value) show again with a blank value, as the text names them.
    LineList typed = params;
    ListBox_Params->clear();
    for (const std::string& line : typed.lines()) ListBox_Params->addItem(toQt(line));
    refreshParams();
  }
}

// This needs an open query and a heading from askExportHeading; a declined heading exports
// nothing. allText picks the menu's all-text variant over the typed one. The model is reloaded
// after the export.
void TDlgView_Query_1::excelExport(bool allText) {
  db::Query* q = query();
  if (!q || !q->active()) return;
  if (const auto head = askExportHeading()) {
    runCommand([&] { Query_ToExcel(q, Trim(*head), allText); });
    model_->reload();
  }
}

void TDlgView_Query_1::exportDialog() {
  // With no query nothing happens; a closed query shows the not-open message.
  const db::Query* q = query();
  if (!q) return;
  if (!q->active()) {
    showUserMessage(dt::kNotOpen);
    return;
  }
  runCommand([&] {
    // The current memo lines, not the saved choices, go to runExport as the header and footer,
    // with the model as the data.
    runExport(*model_, std::string(kQueryOwner), linesOf(*Memo_1), linesOf(*Memo_2), "", this);
  });
}

}  // namespace kv::lib::dialogs
