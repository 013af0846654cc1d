// The table editor "Редактирование таблицы Базы Данных": a table of an alias for browsing and
// editing, its memo fields in the memo editor, and the exports.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "library/dialogs/dataset_view.h"
#include "library/dialogs/memo_editor.h"
#include "platform/db/dataset.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;

namespace kv::lib::dialogs {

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

}  // namespace kv::lib::dialogs
