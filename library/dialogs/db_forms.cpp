#include "library/dialogs/db_forms.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "engine/runtime/values/alloc_limits.h"
#include "library/dates.h"
#include "library/db_dialog_texts.h"
#include "library/db_helpers.h"
#include "library/dialogs/export_dialog.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/qt_text.h"
#include "library/dialogs/spin_edit.h"
#include "library/sheet_export.h"
#include "library/sql_comment_lines.h"
#include "library/str_basics.h"
#include "library/str_convert.h"
#include "library/user_messages.h"
#include "library/viewers.h"

namespace kv::lib::dialogs {

namespace dt = db_dialog_text;

namespace {

constexpr std::string_view kQueryOwner = "TDlgView_Query_1";
constexpr std::string_view kTableOwner = "TDlgEdit_Table_2";

QGroupBox* box(std::string_view title, QWidget* inside, QWidget* parent) {
  auto* b = new QGroupBox(toQt(title), parent);
  auto* l = new QVBoxLayout(b);
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(inside);
  return b;
}

QAction* item(QMenu* menu, const char* name, std::string_view text) {
  QAction* a = menu->addAction(toQt(text));
  a->setObjectName(name);
  return a;
}

void styleHead(QLabel* label) {
  label->setStyleSheet("background-color: blue; color: aqua; font-weight: bold;");
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumHeight(22);
}

void styleGrid(QTableView* grid) {
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
}

// A value of the edit role as the export dialog takes it.
QVariant typedValue(const db::Field& f, const std::string& text) {
  using enum db::FieldType;
  switch (f.DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
      bool ok = false;
      const double d = QString::fromStdString(text).toDouble(&ok);
      return ok ? QVariant(d) : QVariant(toQt(text));
    }
    case ftBoolean:
      return QVariant(text == "True");
    case ftDate: {
      const QDate d = QDate::fromString(QString::fromStdString(text), "dd.MM.yyyy");
      return d.isValid() ? QVariant(d) : QVariant(toQt(text));
    }
    default:
      return QVariant(toQt(text));
  }
}

}  // namespace

void runCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    showUserMessage(engine::ExceptionText(e), MessageIcon::Error);
  }
}

// ---- the model

void DataSetModel::setDataSet(db::DataSet* ds) {
  beginResetModel();
  id_ = 0;
  if (ds) {
    id_ = HandleTable::instance().idOf(ds);
    if (id_ == 0) id_ = HandleTable::instance().addBorrowed(ds);
  }
  endResetModel();
}

db::DataSet* DataSetModel::dataSet() const {
  return id_ ? HandleTable::instance().get<db::DataSet>(id_) : nullptr;
}

void DataSetModel::reload() {
  beginResetModel();
  endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  const db::DataSet* ds = dataSet();
  if (parent.isValid() || !ds || !ds->active()) return 0;
  return ds->recordCount() + (ds->state() == db::DataSetState::dsInsert ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  const db::DataSet* ds = dataSet();
  return parent.isValid() || !ds || !ds->active() ? 0 : ds->fieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  const db::DataSet* ds = dataSet();
  if (!ds || !index.isValid() || index.column() >= columnCount() || index.row() >= rowCount())
    return {};
  const db::Field& f = *ds->field(index.column());
  const db::Value* v = ds->valueAt(index.row(), f);
  if (role == Qt::DisplayRole) return v ? toQt(**v) : QString();
  if (role == Qt::EditRole) return v ? typedValue(f, **v) : QVariant();
  return {};
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const db::DataSet* ds = dataSet();
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (!ds || section < 0 || section >= columnCount()) return {};
  return toQt(ds->field(section)->displayLabel());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (editable_ && index.isValid()) f |= Qt::ItemIsEditable;
  return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  db::DataSet* ds = dataSet();
  if (!ds || role != Qt::EditRole || !editable_ || !index.isValid()) return false;
  bool ok = false;
  runCommand([&] {
    if (ds->state() == db::DataSetState::dsBrowse) {
      ds->moveToRecord(index.row());
      ds->edit();
    }
    ds->field(index.column())->setAsString(fromQt(value.toString()));
    ds->post();
    ok = true;
  });
  reload();
  return ok;
}

// ---- the navigator

DataSetNavigator::DataSetNavigator(QToolBar* bar, QTableView* grid, DataSetModel* model,
                                   Buttons buttons)
    : QObject(bar), grid_(grid), model_(model) {
  using Step = void (*)(db::DataSet&);
  struct Button {
    const char* name;
    QStyle::StandardPixmap icon;
    Step step;
    bool edit;  // on the table editor only
  };
  static constexpr Button kButtons[] = {
      {"nbFirst", QStyle::SP_MediaSkipBackward, [](db::DataSet& d) { d.first(); }, false},
      {"nbPrior", QStyle::SP_MediaSeekBackward, [](db::DataSet& d) { d.prior(); }, false},
      {"nbNext", QStyle::SP_MediaSeekForward, [](db::DataSet& d) { d.next(); }, false},
      {"nbLast", QStyle::SP_MediaSkipForward, [](db::DataSet& d) { d.last(); }, false},
      {"nbInsert", QStyle::SP_FileDialogNewFolder, [](db::DataSet& d) { d.insert(); }, true},
      {"nbDelete", QStyle::SP_TrashIcon,
       [](db::DataSet& d) {
         if (askUser("Delete record?", QuestionButtons::OkCancel) == Answer::Ok) d.deleteRecord();
       },
       true},
      {"nbPost", QStyle::SP_DialogApplyButton, [](db::DataSet& d) { d.post(); }, true},
      {"nbCancel", QStyle::SP_DialogCancelButton, [](db::DataSet& d) { d.cancel(); }, true},
      {"nbRefresh", QStyle::SP_BrowserReload,
       [](db::DataSet& d) {
         d.close();
         d.open();
       },
       true},
  };
  for (const Button& b : kButtons) {
    if (b.edit && buttons != Buttons::Edit) continue;
    QAction* a = bar->addAction(bar->style()->standardIcon(b.icon), b.name);
    a->setObjectName(b.name);
    connect(a, &QAction::triggered, this, [this, step = b.step] {
      db::DataSet* ds = model_->dataSet();
      if (!ds || !ds->active()) return;
      runCommand([&] { step(*ds); });
      model_->reload();
      syncFromDataSet();
    });
  }
  connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    db::DataSet* ds = model_->dataSet();
    if (ds && ds->active() && ds->state() == db::DataSetState::dsBrowse)
      runCommand([&] { ds->moveToRecord(index.row()); });
  });
}

void DataSetNavigator::syncFromDataSet() {
  const db::DataSet* ds = model_->dataSet();
  if (!ds || !ds->active() || ds->recNo() == 0) return;
  const int row = ds->state() == db::DataSetState::dsInsert ? ds->recordCount() : ds->recNo() - 1;
  const int col = std::max(0, grid_->currentIndex().column());
  grid_->setCurrentIndex(model_->index(row, col));
}

void applyColumnWidths(QTableView& grid, const db::DataSet& ds) {
  const int perChar = grid.fontMetrics().horizontalAdvance('0');
  for (int i = 0; i < ds.fieldCount(); ++i)
    grid.setColumnWidth(i, displayWidthOf(ds, *ds.field(i)) * perChar + 8);
}

// ---- the memo editor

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

bool TDlg_EditMemo::Execute(const std::string& Text, bool ReadOnly) {
  INFO->clear();
  INFO->setReadOnly(ReadOnly);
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
  QDialog::keyPressEvent(event);
}

void TDlg_EditMemo::copyToClipboard() {
  LineList lines(linesOf(*INFO));
  BorrowedList id(lines);
  Put_to_Clipboard_from_List(id.id());
}

void TDlg_EditMemo::pasteFromClipboard() {
  const std::string text = Trim(Get_from_Clipboard_to_String(false));
  if (text.empty()) {
    showUserMessage(dt::kClipboardEmpty);
    return;
  }
  INFO->clear();
  INFO->setPlainText(toQt(text));
}

// ---- the name=value editor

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

void TDlg_Input_In_List::resetGrid() {
  SG_Info->clearContents();
  SG_Info->setRowCount(1);
  SG_Info->setItem(0, 0, new QTableWidgetItem);
  SG_Info->setItem(0, 1, new QTableWidgetItem);
}

void TDlg_Input_In_List::autoResize() {
  const QFontMetrics m = SG_Info->fontMetrics();
  SG_Info->verticalHeader()->setDefaultSectionSize(m.boundingRect(toQt("\xC9")).height() + 4);
  for (int c = 0; c < 2; ++c) {
    int chars = SG_Info->model()->headerData(c, Qt::Horizontal).toString().size();
    for (int r = 0; r < SG_Info->rowCount(); ++r)
      if (const QTableWidgetItem* i = SG_Info->item(r, c))
        chars = std::max<int>(chars, static_cast<int>(i->text().size()));
    SG_Info->setColumnWidth(c, (chars + 1) * m.horizontalAdvance('A'));
  }
}

namespace {

// The value of the first line whose raw name equals name without regard to case, trimmed.
std::string valueOfName(const LineList& list, const std::string& name) {
  const std::string upper = UpCaseCyrLatStr(name);
  for (const std::string& line : list.lines()) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && UpCaseCyrLatStr(line.substr(0, eq)) == upper)
      return Trim(line.substr(eq + 1));
  }
  return {};
}

// List's value of name := value (the first line of that name; an empty value removes it).
void setValueOfName(LineList& list, const std::string& name, const std::string& value) {
  const std::string upper = UpCaseCyrLatStr(name);
  for (int i = 0; i < list.count(); ++i) {
    const std::size_t eq = list[i].find('=');
    if (eq != std::string::npos && UpCaseCyrLatStr(list[i].substr(0, eq)) == upper) {
      if (value.empty())
        list.remove(i);
      else
        list.set(i, name + "=" + value);
      return;
    }
  }
  if (!value.empty()) list.add(name + "=" + value);
}

}  // namespace

bool InputInList(TDlg_Input_In_List& Dialog, const std::string& Caption, const std::string& Head,
                 const std::string& Head2, LineList* List) {
  bool result = false;
  if (List && !List->empty()) {
    Dialog.Label_Head->setText(toQt(Trim(Head)));
    Dialog.Label_Head2->setText(toQt(Trim(Head2)));
    if (!Trim(Caption).empty()) Dialog.setWindowTitle(toQt(Trim(Caption)));
    Dialog.resetGrid();
    int row = 0;
    for (const std::string& line : List->lines()) {
      const std::size_t eq = line.find('=');
      std::string name = Trim(eq == std::string::npos ? std::string() : line.substr(0, eq));
      if (name.empty()) name = Trim(line);
      if (name.empty()) continue;
      if (row >= Dialog.SG_Info->rowCount()) Dialog.SG_Info->setRowCount(row + 1);
      Dialog.SG_Info->setItem(row, 0, new QTableWidgetItem(toQt(name)));
      Dialog.SG_Info->setItem(row, 1, new QTableWidgetItem(toQt(valueOfName(*List, name))));
      ++row;
    }
    Dialog.autoResize();
    if (runModal(Dialog) == QDialog::Accepted) {
      List->clear();
      for (int r = 0; r < Dialog.SG_Info->rowCount(); ++r) {
        const QTableWidgetItem* n = Dialog.SG_Info->item(r, 0);
        const QTableWidgetItem* v = Dialog.SG_Info->item(r, 1);
        const std::string name = n ? Trim(fromQt(n->text())) : std::string();
        if (!name.empty()) setValueOfName(*List, name, v ? Trim(fromQt(v->text())) : std::string());
      }
      result = true;
    }
  }
  Dialog.resetGrid();
  return result;
}

// ---- the query viewer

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
  navigator_ =
      new DataSetNavigator(DBNavigator1, DBGrid1, model_, DataSetNavigator::Buttons::Browse);
  CB_YesFieldName->setChecked(true);
  Panel_YesFieldName->hide();
  Memo_1->setMaximumHeight(60);
  Memo_2->setMaximumHeight(60);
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
  QAction* refreshAction = item(dataMenu, "N_Refresh", dt::kMenuRefresh);
  refreshAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  QAction* valueAction = item(dataMenu, "N_FieldValue", dt::kMenuFieldValue);
  QAction* recordAction = item(dataMenu, "N_RecordValues", dt::kMenuRecordValues);
  recordAction->setShortcut(QKeySequence(Qt::Key_F3));
  QMenu* structure = dataMenu->addMenu(toQt(dt::kMenuStructure));
  QAction* namesAction = item(structure, "N_FieldNames", dt::kMenuFieldNames);
  QAction* typesAction = item(structure, "N_FieldTypes", dt::kMenuFieldTypes);
  QMenu* sqlMenu = menuBar->addMenu(toQt(dt::kMenuSql));
  QMenu* edit = sqlMenu->addMenu(toQt(dt::kMenuEdit));
  QAction* unlockAction = item(edit, "N_SqlText", dt::kMenuSqlText);
  QAction* paramsAction = item(edit, "N_Params", dt::kMenuParams);
  QMenu* exportMenu = menuBar->addMenu(toQt(dt::kMenuExport));
  QAction* typedAction = item(exportMenu, "N_ExcelTyped", dt::kMenuExcelTyped);
  QAction* textAction = item(exportMenu, "N_ExcelText", dt::kMenuExcelText);
  QAction* dialogAction = item(exportMenu, "N_Interactive", dt::kMenuInteractiveFormats);
  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenu1");
  QAction* popupRecord = item(popup, "N_PopupRecordValues", dt::kPopupRecordValues);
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
  connect(CB_Yes_COL_DispW, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) ApplyColumnSettings();
  });
  connect(DBGrid1, &QTableView::customContextMenuRequested, this,
          [this, popup](const QPoint& at) { popup->popup(DBGrid1->viewport()->mapToGlobal(at)); });
  resetSqlPage();
}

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
  Label_CountRec->setText(toQt(std::string(dt::kCountPrefix) +
                               std::to_string(q && q->active() ? q->recordCount() : 0)));
}

db::Field* TDlgView_Query_1::selectedField() const {
  const db::Query* q = query();
  const QModelIndex at = DBGrid1->currentIndex();
  if (!q || !q->active() || !at.isValid() || at.column() >= q->fieldCount()) return nullptr;
  return q->field(at.column());
}

bool TDlgView_Query_1::Execute(const std::string& Head, db::Query* Q) {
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
    qid_ = HandleTable::instance().idOf(Q);
    if (qid_ == 0) qid_ = HandleTable::instance().addBorrowed(Q);
  }
  model_->setDataSet(Q);
  if (Q) {
    setLines(*RE_SQL, Q->SQL.lines());
    LineList params;
    Query_GetParamList(Q, &params, true);
    for (const std::string& line : params.lines()) ListBox_Params->addItem(toQt(line));
  }
  ApplyColumnSettings();
  setCount();
  navigator_->syncFromDataSet();
  Memo_1->clear();
  Memo_2->clear();
  const ExportChoices& choices = exportChoices(std::string(kQueryOwner));
  setLines(*Memo_1, choices.header);
  setLines(*Memo_2, choices.footer);
  const bool ok = runModal(*this) == QDialog::Accepted;
  bool result = false;
  if (ok)
    if (const db::Field* f = selectedField()) {
      SelFieldName = f->FieldName;
      SelFieldValue = f->asString();
      result = true;
    }
  model_->setDataSet(nullptr);
  qid_ = 0;
  resetSqlPage();
  Label_CountRec->setText(toQt(std::string(dt::kCountPrefix) + "0"));
  return result;
}

void TDlgView_Query_1::ApplyColumnSettings() {
  struct Show {
    TDlgView_Query_1* d;
    ~Show() {
      if (const db::Query* q = d->query(); q && q->active()) applyColumnWidths(*d->DBGrid1, *q);
    }
  } show{this};
  if (!CB_Yes_COL_DispW->isChecked()) return;
  const std::string text = fromQt(SE_COL_DispW->text());
  if (IsNumber(text)) {
    if (kvStrToInt(text, 0) < 2) SE_COL_DispW->setText("2");
    MaxColDispWidth = kvStrToInt(fromQt(SE_COL_DispW->text()), MaxColDispWidth);
  }
  db::Query* q = query();
  if (!q || !q->active()) return;
  for (int i = 0; i < q->fieldCount(); ++i) {
    db::Field& f = *q->field(i);
    if (displayWidthOf(*q, f) > MaxColDispWidth) f.DisplayWidth = MaxColDispWidth;
  }
}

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
    if (ListBox_Params->count() > 0) {
      LineList params;
      for (int i = 0; i < ListBox_Params->count(); ++i)
        params.add(fromQt(ListBox_Params->item(i)->text()));
      Query_SetParamsFromList(q, &params);
    }
    q->open();
    model_->reload();
    ApplyColumnSettings();
    setCount();
    navigator_->syncFromDataSet();
  });
}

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

void TDlgView_Query_1::unlockSql() {
  RE_SQL->setReadOnly(false);
  RE_SQL->setStyleSheet("background-color: white;");
}

void TDlgView_Query_1::refreshParams() {
  LineList before;
  for (int i = 0; i < ListBox_Params->count(); ++i)
    before.add(fromQt(ListBox_Params->item(i)->text()));
  LineList now;
  SQL_GetParamList(fromQt(RE_SQL->toPlainText()), &now, true);
  ListBox_Params->clear();
  for (const std::string& line : now.lines()) {
    const std::string name = line.substr(0, line.find('='));
    const std::string typed = valueOfName(before, name);
    ListBox_Params->addItem(toQt(typed.empty() ? line : name + "=" + typed));
  }
}

void TDlgView_Query_1::editParams() {
  refreshParams();
  if (ListBox_Params->count() == 0) return;
  LineList params;
  for (int i = 0; i < ListBox_Params->count(); ++i)
    params.add(fromQt(ListBox_Params->item(i)->text()));
  TDlg_Input_In_List form(this);
  if (InputInList(form, "", std::string(dt::kEnterParams), "", &params)) {
    // The lines left out (no value) show again with a blank value, as the text names them.
    LineList typed = params;
    ListBox_Params->clear();
    for (const std::string& line : typed.lines()) ListBox_Params->addItem(toQt(line));
    refreshParams();
  }
}

void TDlgView_Query_1::excelExport(bool allText) {
  db::Query* q = query();
  if (!q || !q->active()) return;
  if (const auto head = askExportHeading()) {
    runCommand([&] { Query_ToExcel(q, Trim(*head), allText); });
    model_->reload();
  }
}

void TDlgView_Query_1::exportDialog() {
  const db::Query* q = query();
  if (!q) return;
  if (!q->active()) {
    showUserMessage(dt::kNotOpen);
    return;
  }
  runCommand([&] {
    runExport(*model_, std::string(kQueryOwner), linesOf(*Memo_1), linesOf(*Memo_2), "", this);
  });
}

// ---- the table editor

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
  model_->setEditable(true);
  DBGrid1->setModel(model_);
  DBGrid1->setToolTip(toQt(dt::kHintMemoGrid));
  DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  styleGrid(DBGrid1);
  navigator_ = new DataSetNavigator(DBNavigator1, DBGrid1, model_, DataSetNavigator::Buttons::Edit);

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
  QAction* refreshAction = item(dataMenu, "N_Refresh", dt::kMenuRefreshScreen);
  QAction* memoAction = item(dataMenu, "N_EditMemo", dt::kMenuEditMemo);
  QMenu* exportMenu = menuBar->addMenu(toQt(dt::kMenuExport));
  QAction* excelAction = item(exportMenu, "N_Excel", dt::kMenuExcel);
  QAction* dialogAction = item(exportMenu, "N_Interactive", dt::kMenuInteractive);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menuBar);
  layout->addWidget(LabelHead);
  layout->addLayout(tools);
  layout->addWidget(DBGrid1, 1);
  layout->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(refreshAction, &QAction::triggered, this, &TDlgEdit_Table_2::refresh);
  connect(SB_Refresh, &QToolButton::clicked, this, &TDlgEdit_Table_2::refresh);
  connect(memoAction, &QAction::triggered, this, &TDlgEdit_Table_2::editMemo);
  connect(DBGrid1, &QTableView::doubleClicked, this, &TDlgEdit_Table_2::editMemo);
  connect(excelAction, &QAction::triggered, this, &TDlgEdit_Table_2::excelExport);
  connect(SB_Export, &QToolButton::clicked, this, &TDlgEdit_Table_2::excelExport);
  connect(dialogAction, &QAction::triggered, this, &TDlgEdit_Table_2::exportDialog);
}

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
  LabelHead->setText(toQt(Trim(Head)));
  resetTable();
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
  Table1->Filtered = !filter.empty();
  Table1->open();
  model_->setDataSet(Table1.get());
  applyColumnWidths(*DBGrid1, *Table1);
  navigator_->syncFromDataSet();
  if (runModal(*this) != QDialog::Accepted) return false;
  DataSet_PostIfEditing(Table1.get());
  return true;
}

void TDlgEdit_Table_2::refresh() {
  runCommand([&] {
    DataSet_PostIfEditing(Table1.get());
    Table1->close();
    Table1->open();
  });
  model_->reload();
}

void TDlgEdit_Table_2::excelExport() {
  runCommand([&] { DataSet_PostIfEditing(Table1.get()); });
  if (!Table1->active()) return;
  if (const auto head = askExportHeading()) {
    runCommand([&] { Table_ToExcel(Table1.get(), Trim(*head), CB_AllFieldsIsText->isChecked()); });
    model_->reload();
  }
}

void TDlgEdit_Table_2::exportDialog() {
  runCommand([&] {
    DataSet_PostIfEditing(Table1.get());
    if (Table1->active()) runExport(*model_, std::string(kTableOwner), {}, {}, "", this);
  });
  model_->reload();
}

void TDlgEdit_Table_2::editMemo() {
  const QModelIndex at = DBGrid1->currentIndex();
  if (Table1->active() && Table1->state() != db::DataSetState::dsBrowse) {
    runCommand([&] { DataSet_PostIfEditing(Table1.get()); });
    model_->reload();
  }
  if (!Table1->active() || !at.isValid() || at.column() >= Table1->fieldCount()) return;
  runCommand([&] { Table1->moveToRecord(at.row()); });
  db::Field& f = *Table1->field(at.column());
  if (f.DataType != db::FieldType::ftMemo) {
    showUserMessage(dt::kNotMemo);
    return;
  }
  memo_->setWindowTitle(toQt(dt::kMemoCaption));
  if (!memo_->Execute(f.asString(), false)) return;
  runCommand([&] {
    Table1->edit();
    Table1->fieldByName(f.FieldName).setAsString(memo_->text());
    Table1->post();
  });
  model_->reload();
  navigator_->syncFromDataSet();
}

// ---- the forms of the run

QtDatabaseDialogs::QtDatabaseDialogs(QWidget* parent)
    : query_(std::make_unique<TDlgView_Query_1>(parent)),
      memo_(std::make_unique<TDlg_EditMemo>(parent)),
      table_(std::make_unique<TDlgEdit_Table_2>(memo_.get(), parent)) {}

QtDatabaseDialogs::~QtDatabaseDialogs() = default;

bool QtDatabaseDialogs::queryView(const std::string& Head, db::Query* Q) {
  return query_->Execute(Head, Q);
}

bool QtDatabaseDialogs::tableEdit(const std::string& Head, const std::string& an,
                                  const std::string& tn, const std::string& index,
                                  const std::string& filter) {
  return table_->Execute(Head, an, tn, index, filter);
}

}  // namespace kv::lib::dialogs
