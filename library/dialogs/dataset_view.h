// A dataset on a form: the table model over its records, the navigator that moves through
// them, the column widths, and the look and command wrapper the database forms share.
//
// Datasets are named by their handle ids and looked up again for every command and every
// cell, so one freed meanwhile (a script's key handler during the modal run) leaves an empty
// grid and commands that do nothing.
#pragma once

#include <QAbstractTableModel>
#include <QObject>
#include <functional>
#include <string_view>

#include "platform/db/dataset.h"
#include "platform/handle_table.h"

class QAction;
class QLabel;
class QTableView;
class QToolBar;
class QMenu;

namespace kv::lib::dialogs {

// Runs a command: an error ends it with its message shown.
void runCommand(const std::function<void()>& command);

// The records of a dataset as a table: display texts, typed values under the edit role
// (null, numbers, dates, booleans, texts) and, when editable, cell edits posted at once; a
// value the database refuses shows its message and the record stays in edit.
class DataSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataSetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void setDataSet(db::DataSet* ds);  // nullptr detaches
  db::DataSet* dataSet() const;
  void setEditable(bool on) { editable_ = on; }
  // The dataset changed under the model (opened, closed, moved, posted).
  void reload();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  HandleTable::Id id_ = 0;
  bool editable_ = false;
};

// The navigator: first, prior, next, last and, for a table, insert, delete (asked first),
// post, cancel and refresh; the grid's current row follows the dataset.
class DataSetNavigator : public QObject {
  Q_OBJECT
 public:
  enum class Buttons { Browse, Edit };
  DataSetNavigator(QToolBar* bar, QTableView* grid, DataSetModel* model, Buttons buttons);
  // Makes the grid's current row the dataset's record.
  void syncFromDataSet();

 private:
  QTableView* grid_;
  DataSetModel* model_;
};

// The width of each column from its field's display width, in characters of the grid's font.
void applyColumnWidths(QTableView& grid, const db::DataSet& ds);

// The look the database forms share: the heading label, the grid, a named menu command.
void styleHead(QLabel* label);
void styleGrid(QTableView* grid);
QAction* menuItem(QMenu* menu, const char* name, std::string_view text);

}  // namespace kv::lib::dialogs
