// The database forms: a table model over a dataset with its navigator, the query viewer
// "Содержание Набора Данных", the table editor "Редактирование таблицы Базы Данных", the memo
// editor and the name=value editor "Ввод информации в список".
//
// Datasets are named by their handle ids and looked up again for every command and every
// cell, so one freed meanwhile (a script's key handler during the modal run) leaves an empty
// grid and commands that do nothing. No exception leaves a command: it ends, its message is
// shown, the form stays open.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "library/db/db_dialogs.h"
#include "platform/db/dataset.h"
#include "platform/handle_table.h"

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace kv::lib::dialogs {

class SpinEdit;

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

class TDlg_EditMemo : public QDialog {
  Q_OBJECT
 public:
  explicit TDlg_EditMemo(QWidget* parent = nullptr);
  bool Execute(const std::string& Text, bool ReadOnly);
  std::string text() const;  // INFO's lines

  void copyToClipboard();
  void pasteFromClipboard();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPlainTextEdit* INFO;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QPushButton* OKButton;
  QPushButton* Button1;
};

class TDlg_Input_In_List : public QDialog {
  Q_OBJECT
 public:
  explicit TDlg_Input_In_List(QWidget* parent = nullptr);
  QLabel* Label_Head;
  QLabel* Label_Head2;
  QTableWidget* SG_Info;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QToolButton* SB_Resize;
  void resetGrid();
  void autoResize();
};

// Edits List's name=value lines on the form; True on OK, List then holds the named rows with
// a value.
bool InputInList(TDlg_Input_In_List& Dialog, const std::string& Caption, const std::string& Head,
                 const std::string& Head2, LineList* List);

class TDlgView_Query_1 : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgView_Query_1(QWidget* parent = nullptr);
  bool Execute(const std::string& Head, db::Query* Q);
  void ApplyColumnSettings();

  // The commands.
  void refresh();
  void showFieldValue();
  void showFieldNames(bool withTypes);
  void showCurrentValues();
  void unlockSql();
  void refreshParams();
  void editParams();
  void excelExport(bool allText);
  void exportDialog();

  std::string SelFieldName, SelFieldValue;
  int MaxColDispWidth = 30;

 private:
  db::Query* query() const;
  void resetSqlPage();
  void setCount();
  // The grid's current field, or nullptr.
  db::Field* selectedField() const;

  HandleTable::Id qid_ = 0;
  DataSetModel* model_;
  QLabel* LabelHead;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QTabWidget* TN1;
  QToolBar* DBNavigator1;
  DataSetNavigator* navigator_;
  QToolButton* SB_Refresh;
  QToolButton* SB_Export;
  QWidget* Panel_YesFieldName;
  QCheckBox* CB_YesFieldName;
  QPlainTextEdit* Memo_1;
  QPlainTextEdit* Memo_2;
  QTableView* DBGrid1;
  QLabel* Label_CountRec;
  QCheckBox* CB_Yes_COL_DispW;
  SpinEdit* SE_COL_DispW;
  QLabel* Label1;
  QListWidget* ListBox_Params;
  QToolButton* SpeedButton1;
  QPlainTextEdit* RE_SQL;
};

class TDlgEdit_Table_2 : public QDialog {
  Q_OBJECT
 public:
  TDlgEdit_Table_2(TDlg_EditMemo* memo, QWidget* parent = nullptr);
  bool Execute(const std::string& Head, const std::string& an, const std::string& tn,
               const std::string& index, const std::string& filter);

  void refresh();
  void excelExport();
  void exportDialog();
  void editMemo();
  db::Table& table() { return *Table1; }

 private:
  void resetTable();

  TDlg_EditMemo* memo_;
  std::unique_ptr<db::Table> Table1;
  DataSetModel* model_;
  QLabel* LabelHead;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QToolButton* SB_Export;
  QCheckBox* CB_AllFieldsIsText;
  QToolBar* DBNavigator1;
  DataSetNavigator* navigator_;
  QToolButton* SB_Refresh;
  QTableView* DBGrid1;
};

// The three forms made once for the run, behind Query_View and DB_Table_Edit.
class QtDatabaseDialogs : public DatabaseDialogs {
 public:
  explicit QtDatabaseDialogs(QWidget* parent = nullptr);
  ~QtDatabaseDialogs() override;
  bool queryView(const std::string& Head, db::Query* Q) override;
  bool tableEdit(const std::string& Head, const std::string& an, const std::string& tn,
                 const std::string& index, const std::string& filter) override;

  TDlgView_Query_1& queryViewer() { return *query_; }
  TDlgEdit_Table_2& tableEditor() { return *table_; }
  TDlg_EditMemo& memoEditor() { return *memo_; }

 private:
  std::unique_ptr<TDlgView_Query_1> query_;
  std::unique_ptr<TDlg_EditMemo> memo_;
  std::unique_ptr<TDlgEdit_Table_2> table_;
};

}  // namespace kv::lib::dialogs
