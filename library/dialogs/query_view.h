// The query viewer "Содержание Набора Данных": an open query's records with navigation, its
// SQL text and parameters, column-width limits, the field lists and the exports.
#pragma once

#include <QDialog>
#include <string>

#include "library/dialogs/dataset_view.h"
#include "platform/db/dataset.h"
#include "platform/handle_table.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;

namespace kv::lib::dialogs {

class SpinEdit;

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

}  // namespace kv::lib::dialogs
