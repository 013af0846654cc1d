/*
 * Qt pieces for showing a database dataset: a table model that reads rows and fields from a
 * dataset found through the handle table, a navigator that turns toolbar actions into dataset
 * moves and edits, and small styling helpers. The model keeps only a handle id, so each call
 * resolves the dataset again and shows no rows while it is inactive. Dataset commands go through
 * runCommand, which turns a thrown std::exception into an error message. After a navigator command
 * the model resets and the grid's current cell follows the dataset's record.
 */
#include "library/dialogs/dataset_view.h"

#include <QAction>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <exception>

#include "engine/runtime/values/alloc_limits.h"
#include "library/base/user_messages.h"
#include "library/db/db_dialogs.h"
#include "library/dialogs/form_widgets.h"

namespace kv::lib::dialogs {

namespace {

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
      // Only the exact text True is true; any other text, empty included, gives false.
      return QVariant(text == "True");
    case ftDate: {
      // Only day.month.four-digit-year texts become dates; other forms stay text.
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
    // Only std::exception is caught; execution continues after the message, with the dataset in
    // whatever state the failed command left.
    command();
  } catch (const std::exception& e) {
    showUserMessage(engine::ExceptionText(e), MessageIcon::Error);
  }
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
  // Row height is the font's height plus 6 pixels.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
}

QAction* menuItem(QMenu* menu, const char* name, std::string_view text) {
  QAction* a = menu->addAction(toQt(text));
  a->setObjectName(name);
  return a;
}

void DataSetModel::setDataSet(db::DataSet* ds) {
  beginResetModel();
  id_ = 0;
  if (ds) {
    id_ = HandleTable::instance().idOf(ds);
    // A dataset the table does not know yet is added as borrowed, so the model takes no ownership;
    // a known one reuses its id.
    if (id_ == 0) id_ = HandleTable::instance().addBorrowed(ds);
  }
  endResetModel();
}

db::DataSet* DataSetModel::dataSet() const {
  return id_ ? HandleTable::instance().get<db::DataSet>(id_) : nullptr;
}

void DataSetModel::reload() {
  // An empty reset makes attached views ask again for every count and value.
  beginResetModel();
  endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  const db::DataSet* ds = dataSet();
  if (parent.isValid() || !ds || !ds->active()) return 0;
  // While inserting, one extra row holds the new record after the others; e.g. 10 records in
  // insert state give 11 rows.
  return ds->recordCount() + (ds->state() == db::DataSetState::dsInsert ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  const db::DataSet* ds = dataSet();
  return parent.isValid() || !ds || !ds->active() ? 0 : ds->fieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  const db::DataSet* ds = dataSet();
  // Indexes past the current counts return nothing, which covers a dataset that shrank since the
  // view last asked.
  if (!ds || !index.isValid() || index.column() >= columnCount() || index.row() >= rowCount())
    return {};
  const db::Field& f = *ds->field(index.column());
  const db::Value* v = ds->valueAt(index.row(), f);
  if (role == Qt::DisplayRole) return v ? toQt(**v) : QString();
  // The display role gives the raw text, the edit role a typed value for export.
  if (role == Qt::EditRole) return v ? typedValue(f, **v) : QVariant();
  return {};
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const db::DataSet* ds = dataSet();
  if (role != Qt::DisplayRole) return {};
  // Row headers are numbered from 1.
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
    // Only in browse state is the row's record made current and edit mode entered; in edit or
    // insert the pending record is the one written.
    if (ds->state() == db::DataSetState::dsBrowse) {
      ds->moveToRecord(index.row());
      ds->edit();
    }
    ds->field(index.column())->setAsString(fromQt(value.toString()));
    ds->post();
    ok = true;
  });
  // The reset runs even after a failure, so the view shows the dataset as it now is.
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
    // Edit-only buttons are skipped unless the navigator is built for editing, so a browse
    // navigator has four buttons.
    if (b.edit && buttons != Buttons::Edit) continue;
    QAction* a = bar->addAction(bar->style()->standardIcon(b.icon), b.name);
    a->setObjectName(b.name);
    connect(a, &QAction::triggered, this, [this, step = b.step] {
      db::DataSet* ds = model_->dataSet();
      // With a missing or inactive dataset every button does nothing.
      if (!ds || !ds->active()) return;
      runCommand([&] { step(*ds); });
      model_->reload();
      syncFromDataSet();
    });
  }
  connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    db::DataSet* ds = model_->dataSet();
    // A click moves the record only while browsing, so a pending edit or insert is never left by
    // clicking.
    if (ds && ds->active() && ds->state() == db::DataSetState::dsBrowse)
      runCommand([&] { ds->moveToRecord(index.row()); });
  });
}

void DataSetNavigator::syncFromDataSet() {
  const db::DataSet* ds = model_->dataSet();
  // recNo 0 means no current record, so the grid keeps its cell.
  if (!ds || !ds->active() || ds->recNo() == 0) return;
  // An inserted record sits in the extra last row; otherwise recNo counts from 1, so recNo 3
  // selects row 2.
  const int row = ds->state() == db::DataSetState::dsInsert ? ds->recordCount() : ds->recNo() - 1;
  // The current column is kept, or 0 when there is none.
  const int col = std::max(0, grid_->currentIndex().column());
  grid_->setCurrentIndex(model_->index(row, col));
}

void applyColumnWidths(QTableView& grid, const db::DataSet& ds) {
  // Widths use the advance of the digit zero per character, plus 8 pixels of margin.
  const int perChar = grid.fontMetrics().horizontalAdvance('0');
  for (int i = 0; i < ds.fieldCount(); ++i)
    grid.setColumnWidth(i, displayWidthOf(ds, *ds.field(i)) * perChar + 8);
}

}  // namespace kv::lib::dialogs
