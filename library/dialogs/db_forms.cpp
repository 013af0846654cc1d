/*
 * Builds the three database forms once and hands the query view and table edit calls straight to
 * them, their results passed back unchanged.
 */
#include "library/dialogs/db_forms.h"

namespace kv::lib::dialogs {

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
