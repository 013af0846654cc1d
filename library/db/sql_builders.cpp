/*
 * Builds SQL statements line by line from trimmed arguments and runs each through runQuery, which
 * owns a temporary query over the alias for that one statement. Readers open the query and read it
 * in a callback: the first record for one value or one record's fields, every record for grouped
 * and ordered columns, and only the field definitions for the name list. Writers go through exec,
 * which runs execSQL with ParamCheck false. On failure the statement's lines are copied before the
 * query is cleared, shown in the ErrorView the caller chose, and the error is rethrown; kNoView
 * shows nothing.
 */
#include "library/db/sql_builders.h"

#include <memory>
#include <vector>

#include "library/base/user_messages.h"
#include "library/db/db_helpers.h"
#include "library/desktop/viewers.h"
#include "library/strings/str_basics.h"
#include "platform/db/dataset.h"

namespace kv::lib {
namespace {

// What the user sees when a statement fails.
struct ErrorView {
  // Kind picks the viewer: None shows nothing, List passes head to List_View, and Text passes
  // caption and head to Text_View.
  enum class Kind { None, List, Text } kind = Kind::None;
  std::string caption;  // text viewer only
  std::string head;
};

const ErrorView kNoView{};
ErrorView listView(std::string head) {
  return {ErrorView::Kind::List, "", std::move(head)};
}
ErrorView textView(std::string caption) {
  return {ErrorView::Kind::Text, std::move(caption), "Error in SQL-text"};
}

// lines is taken by value, so the viewer gets its own copy of the statement.
void show(const ErrorView& view, LineList lines) {
  switch (view.kind) {
    case ErrorView::Kind::None:
      break;
    case ErrorView::Kind::List:
      List_View(view.head, &lines, false);
      break;
    case ErrorView::Kind::Text:
      Text_View(view.caption, view.head, &lines, nullptr);
      break;
  }
}

enum class Run { Open, Exec };

// The temporary query's life: made, filled, run, read, closed and emptied on every path; on
// failure the view is shown after the close, then the query goes and the error passes on.
template <class Read>
void runQuery(const std::string& an, const LineList& lines, bool paramCheck, Run run,
              const ErrorView& view, Read&& read) {
  std::unique_ptr<db::Query> q = newTemporaryQuery(an);
  q->SQL = lines;
  q->ParamCheck = paramCheck;
  try {
    if (run == Run::Open) {
      q->open();
      read(*q);
    } else {
      q->execSQL();
    }
  } catch (...) {
    // Copied before closeAndClear, which empties q->SQL, so the viewer still sees the failed
    // statement.
    const LineList shown = q->SQL;
    closeAndClear(*q);
    show(view, shown);
    q.reset();
    throw;
  }
  // Reached only when the run and the read succeeded; an exception from read also takes the catch
  // path above.
  closeAndClear(*q);
}

void exec(const std::string& an, const LineList& lines, const ErrorView& view) {
  runQuery(an, lines, false, Run::Exec, view, [](db::Query&) {});
}

// An empty filter adds no WHERE at all, so the statement covers every record.
void addFilter(LineList& sql, const std::string& sFilter) {
  if (sFilter.empty()) return;
  sql.add("WHERE");
  sql.add(sFilter);
}

// The rest of the first line whose text before its first '=' equals name, case-blind.
std::string valueOfName(const LineList& list, std::string_view name) {
  // Only the text before the first '=' is the name, so a value may itself hold '='; no match gives
  // ''.
  for (const std::string& line : list.lines()) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && UpCaseCyrLatStr(line.substr(0, eq)) == UpCaseCyrLatStr(name))
      return line.substr(eq + 1);
  }
  return {};
}

}  // namespace

std::string DB_GetFieldValue(const std::string& anIn, const std::string& tnIn,
                             const std::string& fnIn, const std::string& sFilterIn) {
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn), fn = AllTrim(fnIn),
                    sFilter = AllTrim(sFilterIn);
  std::string result;
  // The alias may be empty here; only the table and the field must be given.
  if (tn.empty() || fn.empty()) return result;
  LineList sql;
  sql.add("SELECT " + fn);
  sql.add("FROM");
  sql.add(tn);
  addFilter(sql, sFilter);
  runQuery(an, sql, true, Run::Open, listView("Get_FieldValue_withFilter_from_Table"),
           [&](db::Query& q) {
             // Only the first field of the record the query stands on after open is read; a result
             // with no fields leaves ''.
             if (q.fieldCount() > 0) result = AllTrim(q.field(0)->asString());
           });
  return result;
}

int DB_GetRecValue(const std::string& anIn, const std::string& tnIn, const std::string& sFilter,
                   LineList* ListRes, const std::string& fn_none_Load) {
  if (!ListRes) return 0;
  ListRes->clear();
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn);
  if (an.empty() || tn.empty()) return 0;
  // The names left out: whole names, blank-trimmed, compared without regard to case.
  std::vector<std::string> excluded;
  // Example: " id, Name ,," gives ID and NAME; empty pieces between commas are dropped.
  for (std::string_view rest = fn_none_Load;;) {
    const std::size_t comma = rest.find(',');
    if (std::string name = UpCaseCyrLatStr(AllTrim(rest.substr(0, comma))); !name.empty())
      excluded.push_back(std::move(name));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  LineList sql;
  sql.add("SELECT *");
  sql.add("FROM " + tn);
  addFilter(sql, sFilter);
  // Only the record the opened query stands on is read; each kept field becomes FieldName=value,
  // with the value untrimmed.
  runQuery(an, sql, true, Run::Open, kNoView, [&](db::Query& q) {
    for (int i = 0; i < q.fieldCount(); ++i) {
      const db::Field* f = q.field(i);
      const std::string upper = UpCaseCyrLatStr(f->FieldName);
      bool skip = false;
      for (const std::string& e : excluded) skip = skip || e == upper;
      if (!skip) ListRes->add(f->FieldName + "=" + f->asString());
    }
  });
  return ListRes->count();
}

int DB_GroupBy(const std::string& anIn, const std::string& tnIn, const std::string& fnGroupByIn,
               const std::string& fnCountIn, const std::string& sFilterIn,
               const std::string& sSortIn, LineList* ListRes) {
  if (!ListRes) return 0;
  ListRes->clear();
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn), fn_GroupBy = AllTrim(fnGroupByIn),
                    fn_Count = AllTrim(fnCountIn), sFilter = AllTrim(sFilterIn),
                    sSort = AllTrim(sSortIn);
  if (an.empty() || tn.empty() || fn_GroupBy.empty()) return 0;
  LineList sql;
  // Example: CITY and COUNT(*) give SELECT CITY,COUNT(*) FROM T, the optional WHERE, GROUP BY CITY
  // and the optional ORDER BY, read back as lines like Moscow=12; without a count field each line
  // is the group value alone.
  sql.add(fn_Count.empty() ? "SELECT " + fn_GroupBy : "SELECT " + fn_GroupBy + "," + fn_Count);
  sql.add("FROM " + tn);
  addFilter(sql, sFilter);
  sql.add("GROUP BY");
  sql.add(fn_GroupBy);
  if (!sSort.empty()) {
    sql.add("ORDER BY");
    sql.add(sSort);
  }
  runQuery(an, sql, true, Run::Open, kNoView, [&](db::Query& q) {
    for (q.first(); !q.eof(); q.next()) {
      // Missing fields give '' rather than failing, so every line has its group part and, with a
      // count field, its '='.
      std::string line = q.fieldCount() > 0 ? AllTrim(q.field(0)->asString()) : std::string();
      if (!fn_Count.empty())
        line += "=" + (q.fieldCount() > 1 ? AllTrim(q.field(1)->asString()) : std::string());
      ListRes->add(std::move(line));
    }
  });
  return ListRes->count();
}

int DB_OrderBy(const std::string& anIn, const std::string& tnIn, const std::string& fnSelIn,
               const std::string& fnOrderByIn, const std::string& sFilterIn, LineList* ListRes) {
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn), fn_OrderBy = AllTrim(fnOrderByIn),
                    sFilter = AllTrim(sFilterIn);
  std::string fn_Sel = AllTrim(fnSelIn);
  // An empty selection selects every field.
  if (fn_Sel.empty()) fn_Sel = "*";
  if (!ListRes) return 0;
  ListRes->clear();
  // ListRes is emptied even when the table name is missing.
  if (tn.empty()) return 0;
  LineList sql;
  sql.add("SELECT " + fn_Sel);
  sql.add("FROM " + tn);
  addFilter(sql, sFilter);
  if (!fn_OrderBy.empty()) {
    sql.add("ORDER BY");
    sql.add(fn_OrderBy);
  }
  const TSetOfChars comma = Convert_String_to_CharSet(",");
  runQuery(an, sql, true, Run::Open, listView("Get_OrderBy_with_Filter_for_Table"),
           [&](db::Query& q) {
             const int n = q.fieldCount();
             for (q.first(); !q.eof(); q.next()) {
               std::string line;
               if (n == 1) {
                 line = AllTrim(q.field(0)->asString());
               } else {
                 // Each value between double quotes; quotes inside are not doubled.
                 for (int i = 0; i < n; ++i) line += "\"" + AllTrim(q.field(i)->asString()) + "\",";
                 // AllTrimSep strips the trailing comma: values A and B build "A","B", and end as
                 // "A","B".
                 line = AllTrimSep(comma, line);
               }
               // An empty single value adds no line, so the count can be below the number of
               // records.
               if (!line.empty()) ListRes->add(std::move(line));
             }
           });
  return ListRes->count();
}

int DB_GetFieldNames(const std::string& anIn, const std::string& tnIn, LineList* List) {
  if (!List) return 0;
  List->clear();
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn);
  if (tn.empty()) return 0;
  LineList sql;
  sql.add("SELECT *");
  sql.add("FROM " + tn);
  runQuery(an, sql, true, Run::Open, kNoView, [&](db::Query& q) {
    for (int i = 0; i < q.fieldCount(); ++i)
      List->add(q.field(i)->FieldName + "=" +
                std::to_string(static_cast<int>(q.field(i)->DataType)));
  });
  return List->count();
}

bool DB_PutFieldValue(const std::string& anIn, const std::string& tnIn, const std::string& fnIn,
                      const std::string& sFilterIn, const std::string& sValueIn,
                      bool YesAllTrimValue_Before) {
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn), sFilter = AllTrim(sFilterIn),
                    fn = AllTrim(fnIn);
  const std::string sValue = YesAllTrimValue_Before ? AllTrim(sValueIn) : sValueIn;
  // The filter is required, so this builder never updates a whole table.
  if (fn.empty() || an.empty() || tn.empty() || sFilter.empty()) return false;
  LineList sql;
  sql.add("UPDATE " + tn);
  sql.add("SET");
  // sValue goes in as SQL text, so a string value must carry its own quotes.
  sql.add(fn + "=" + sValue);
  sql.add("WHERE");
  sql.add(sFilter);
  exec(an, sql, textView("Update_Field_in_Table"));
  // True means the statement ran; a failure throws after the text viewer has shown it.
  return true;
}

bool DB_PutMemoFieldValue(const std::string& an, const std::string& tn, const std::string& fnIn,
                          const std::string& sFilterIn, const std::string& sValueIn,
                          bool YesAllTrimValue_Before) {
  const std::string sFilter = AllTrim(sFilterIn), fn = AllTrim(fnIn);
  std::string sValue = sValueIn;
  // The alias is neither required nor trimmed here; it goes to DatabaseName as given.
  if (sFilter.empty() || fn.empty() || tn.empty()) return false;
  auto t = std::make_unique<db::Table>();
  try {
    t->close();
    t->DatabaseName = an;
    t->TableName = tn;
    // Filtered is set false while the filter text changes and true afterwards, so the table opens
    // filtered by sFilter.
    t->Filtered = false;
    t->Filter = sFilter;
    t->Filtered = true;
    t->open();
    // Zero or several matching records leave the table unchanged, and the call still returns true.
    if (t->recordCount() == 1) {
      if (YesAllTrimValue_Before) sValue = AllTrim(sValue);
      t->edit();
      t->fieldByName(fn).setAsString(sValue);
      t->post();
    }
    t->close();
  } catch (...) {
    t->close();
    t.reset();
    // The message shows the value trimmed only when the single record was reached before the
    // error.
    showUserMessage("Update_FieldMEMO_in_Table. Error in: " + fn + "=" + sValue);
    throw;
  }
  return true;
}

bool DB_UpdateRecValue(const std::string& anIn, const std::string& tnIn,
                       const std::string& sFilterIn, const LineList* ListData) {
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn), sFilter = AllTrim(sFilterIn);
  if (!ListData || ListData->empty() || tn.empty() || sFilter.empty()) return false;
  std::vector<std::string> assignments;
  // Blank lines are dropped; each remaining line is one assignment such as NAME='x'.
  for (const std::string& line : ListData->lines())
    if (std::string a = AllTrim(line); !a.empty()) assignments.push_back(std::move(a));
  LineList sql;
  sql.add("UPDATE " + tn);
  sql.add("SET");
  for (std::size_t i = 0; i < assignments.size(); ++i)
    sql.add(i + 1 < assignments.size() ? assignments[i] + "," : assignments[i]);
  sql.add("WHERE");
  sql.add(sFilter);
  exec(an, sql, textView("Update_Record_in_Table"));
  return true;
}

bool DB_InsertRecValue(const std::string& anIn, const std::string& tnIn, const LineList* ListData) {
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn);
  if (!ListData || ListData->empty() || tn.empty()) return false;
  std::string names, values;
  for (const std::string& line : ListData->lines()) {
    const std::size_t eq = line.find('=');
    const std::string name = eq == std::string::npos ? std::string() : AllTrim(line.substr(0, eq));
    // Lines without '=' or with an empty name are skipped.
    if (name.empty()) continue;
    if (!names.empty()) {
      names += ",";
      values += ",";
    }
    names += name;
    // The value comes from the first line carrying this name, so a repeated name takes that first
    // value each time: A=1, B=2, A=3 give names A,B,A and values 1,2,1.
    values += AllTrim(valueOfName(*ListData, name));
  }
  LineList sql;
  sql.add("INSERT INTO " + tn);
  sql.add("(");
  sql.add(names);
  sql.add(")");
  sql.add("VALUES");
  sql.add("(");
  sql.add(values);
  sql.add(")");
  exec(an, sql, textView("Insert_Into"));
  return true;
}

bool DB_DeleteRecords(const std::string& anIn, const std::string& tnIn,
                      const std::string& sFilterIn) {
  const std::string an = AllTrim(anIn), tn = AllTrim(tnIn), sFilter = AllTrim(sFilterIn);
  // A filter is required, so no call deletes every record.
  if (tn.empty() || sFilter.empty()) return false;
  LineList sql;
  sql.add("DELETE from " + tn);
  sql.add("WHERE");
  sql.add(sFilter);
  exec(an, sql, textView("Delete_Record_from_Table"));
  return true;
}

bool DB_ExecSQL(const std::string& anIn, const LineList* SQLtext) {
  const std::string an = Trim(anIn);
  if (!SQLtext || SQLtext->empty()) return false;
  // A copy, so the caller's text keeps its comment lines; only the copy is stripped of them and
  // trimmed.
  LineList sql = *SQLtext;
  SQL_DeleteCommentLines(&sql, true);
  exec(an, sql, textView("SQL_Execute"));
  return true;
}

}  // namespace kv::lib
