/*
 * Keeps one process-wide pointer to the installed dialogs: Query_View and DB_Table_Edit forward to
 * it and give false when none is installed. DB_SQL_ExportTo runs SQL text on a temporary query and
 * passes it, wrapped in DataSetTableSource, to the export dialog. The free helpers read an open
 * dataset directly to build field-name lines, current-record lines and column widths.
 */
#include "library/db/db_dialogs.h"

#include <algorithm>

#include "library/base/user_messages.h"
#include "library/db/db_dialog_texts.h"
#include "library/db/db_helpers.h"
#include "library/desktop/viewers.h"
#include "library/sheets/table_export.h"
#include "library/strings/str_basics.h"

namespace kv::lib {
namespace {

namespace dt = db_dialog_text;

// A function-local static is set up on first use, and the reference it returns lets
// setDatabaseDialogs swap the pointer in place.
DatabaseDialogs*& installed() {
  static DatabaseDialogs* d = nullptr;
  return d;
}

// Only a display name beginning with MEMO is cut to "MEMO"; any other name gets "[Size]" when Size
// is positive. For example, name X with Size 20 gives "X[20]", and with Size 0 gives "X".
std::string typeText(const db::Field& f) {
  const std::string name = DB_FieldTypeDisplayName(static_cast<std::uint8_t>(f.DataType));
  if (UpCaseCyrLatStr(name).rfind("MEMO", 0) == 0) return "MEMO";
  return f.Size > 0 ? name + "[" + std::to_string(f.Size) + "]" : name;
}

// An open dataset's records as the export writers read them: every value as its text.
class DataSetTableSource : public TableSource {
 public:
  explicit DataSetTableSource(const db::DataSet& ds) : ds_(ds) {}
  int columnCount() const override { return ds_.fieldCount(); }
  int rowCount() const override { return ds_.recordCount(); }
  std::string columnName(int col) const override { return ds_.field(col)->FieldName; }
  // A null value exports as a default ExportValue. Every other value is exported as Text, whatever
  // the field's type.
  ExportValue value(int row, int col) const override {
    const db::Value* v = ds_.valueAt(row, *ds_.field(col));
    if (!v) return {};
    return {ExportValue::Kind::Text, **v, 0};
  }

 private:
  const db::DataSet& ds_;
};

}  // namespace

bool DB_SQL_ExportTo(const std::string& an, const LineList* SQLtext, const std::string& FileName) {
  if (!SQLtext || SQLtext->empty()) return false;
  std::unique_ptr<db::Query> q = newTemporaryQuery(AllTrim(an));
  // Clear's destructor closes the query and empties its SQL even when open or the dialog throws.
  // It is declared after q, so it runs before the unique_ptr frees the query.
  struct Clear {
    db::Query& q;
    ~Clear() { closeAndClear(q); }
  } clear{*q};
  q->SQL.assignLines(SQLtext->lines());
  q->open();
  // The temporary table source lives to the end of this full expression, so it outlives the
  // dialog's run.
  runExportDialog(DataSetTableSource(*q), AllTrim(FileName));
  return true;
}

DatabaseDialogs* setDatabaseDialogs(DatabaseDialogs* dialogs) {
  // Returns the previously installed forms so a caller can put them back.
  return std::exchange(installed(), dialogs);
}
DatabaseDialogs* databaseDialogs() {
  return installed();
}

bool Query_View(const std::string& Head, db::Query* Q) {
  // The && short-circuits, so nothing is called when no forms are installed.
  return installed() && installed()->queryView(Head, Q);
}

bool DB_Table_Edit(const std::string& Head, const std::string& an, const std::string& tn,
                   const std::string& index, const std::string& filter) {
  return installed() && installed()->tableEdit(Head, an, tn, index, filter);
}

LineList fieldNameLines(const db::DataSet& ds, bool withTypes) {
  LineList l;
  for (int i = 0; i < ds.fieldCount(); ++i) {
    const db::Field& f = *ds.field(i);
    std::string line = UpCaseCyrLatStr(AllTrim(f.FieldName));
    if (withTypes) line += "=" + typeText(f);
    l.add(std::move(line));
  }
  return l;
}

LineList currentRecordValueLines(const db::DataSet& ds) {
  LineList l;
  for (int i = 0; i < ds.fieldCount(); ++i) {
    const db::Field& f = *ds.field(i);
    const std::string type = DB_FieldTypeDisplayName(static_cast<std::uint8_t>(f.DataType));
    // Here a type name that contains MEMO anywhere skips the field, while typeText tests only the
    // prefix.
    if (UpCaseCyrLatStr(type).find("MEMO") != std::string::npos) continue;
    l.add(UpCaseCyrLatStr(AllTrim(f.FieldName)) + "=" + f.asString());
  }
  return l;
}

std::optional<std::string> askExportHeading() {
  return inputFromUser(dt::kHeadingTitle, dt::kHeadingPrompt, dt::kHeadingDefault);
}

// DisplayWidth wins, then a string field's Size, then a scan of every record. For example, field
// "ID" with longest value "1234567" gives 7. Widths count bytes of the stored text.
int displayWidthOf(const db::DataSet& ds, const db::Field& f) {
  if (f.DisplayWidth > 0) return f.DisplayWidth;
  if (f.DataType == db::FieldType::ftString && f.Size > 0) return f.Size;
  int width = static_cast<int>(f.FieldName.size());
  for (int r = 0; r < ds.recordCount(); ++r)
    if (const db::Value* v = ds.valueAt(r, f))
      width = std::max(width, static_cast<int>((*v)->size()));
  return width;
}

}  // namespace kv::lib
