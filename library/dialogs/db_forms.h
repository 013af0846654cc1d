// The database forms: a table model over a dataset with its navigator, the query viewer
// "Содержание Набора Данных", the table editor "Редактирование таблицы Базы Данных", the memo
// editor and the name=value editor "Ввод информации в список".
//
// Datasets are named by their handle ids and looked up again for every command and every
// cell, so one freed meanwhile (a script's key handler during the modal run) leaves an empty
// grid and commands that do nothing. No exception leaves a command: it ends, its message is
// shown, the form stays open.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "library/db/db_dialogs.h"
#include "library/dialogs/dataset_view.h"
#include "library/dialogs/memo_editor.h"
#include "library/dialogs/name_value_editor.h"
#include "library/dialogs/query_view.h"
#include "library/dialogs/table_editor.h"

namespace kv::lib::dialogs {

// The three forms made once for the run, behind Query_View and DB_Table_Edit.
class QtDatabaseDialogs : public DatabaseDialogs {
 public:
  explicit QtDatabaseDialogs(QWidget* parent = nullptr);
  ~QtDatabaseDialogs() override;
  bool queryView(const std::string& Head, db::Query* Q) override;
  bool tableEdit(const std::string& Head, const std::string& an, const std::string& tn,
                 const std::string& index, const std::string& filter) override;

  TDlg_EditMemo& memoEditor() { return *memo_; }

 private:
  std::unique_ptr<TDlgView_Query_1> query_;
  std::unique_ptr<TDlg_EditMemo> memo_;
  std::unique_ptr<TDlgEdit_Table_2> table_;
};

}  // namespace kv::lib::dialogs
