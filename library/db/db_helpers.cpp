/*
 * Gathers database helpers for queries, tables, fields, field-type names and parameter lines.
 * Temporary queries come from newTemporaryQuery and are cleaned by closeAndClear, which
 * Query_Clear also uses before freeing a script's object through the handle table.
 * SQL_GetParamList turns an SQL text's markers into lines, and Query_SetParamsFromList turns such
 * name=value lines back into a query's parameters.
 */
#include "library/db/db_helpers.h"

#include "library/db/db_aliases.h"
#include "library/strings/str_basics.h"
#include "platform/db/sql_text.h"
#include "platform/handle_table.h"

namespace kv::lib {
namespace {

// Frees a script's object through the handle table; an object the table does not name
// belongs to someone else and stays.
void freeObject(HandleObject* object) {
  // idOf yields no id for an object the table does not name, so release is skipped for it.
  auto& table = HandleTable::instance();
  if (const auto id = table.idOf(object)) table.release(id);
}

// The classes DB_TField_Create makes, upper-cased.
constexpr std::string_view kCreatableClasses[] = {
    "TDATETIMEFIELD", "TDATEFIELD",     "TSTRINGFIELD", "TFLOATFIELD",
    "TINTEGERFIELD",  "TSMALLINTFIELD", "TWORDFIELD",
};

}  // namespace

bool DB_GetAliasBDE5_Info(const std::string& an, LineList* ListInfo) {
  if (!ListInfo) return false;
  // The list is emptied before the blank-alias test, so a false result also leaves it empty.
  ListInfo->clear();
  const std::string name = UpCaseCyrLatStr(AllTrim(an));
  if (name.empty()) return false;
  AliasRegistry* registry = aliasRegistry();
  // A missing registry and an unknown alias raise the same error text.
  if (!registry) throw db::DbError("Unknown database alias: " + name);
  auto lines = registry->info(name);
  if (!lines) throw db::DbError("Unknown database alias: " + name);
  ListInfo->assignLines(std::move(*lines));
  return true;
}

std::unique_ptr<db::Query> newTemporaryQuery(const std::string& an) {
  auto q = std::make_unique<db::Query>();
  q->DatabaseName = an;
  return q;
}

void closeAndClear(db::Query& Q) {
  Q.close();
  Q.SQL.clear();
}

void Query_Clear(db::Query* Q) {
  if (!Q) return;
  closeAndClear(*Q);
  // Closing and clearing must come first, because after the release Q may no longer exist.
  freeObject(Q);
}

void DataSet_PostIfEditing(db::DataSet* DS) {
  // Posts only an active dataset whose state is anything other than dsBrowse.
  if (DS && DS->active() && DS->state() != db::DataSetState::dsBrowse) DS->post();
}

void Table_Clear(db::Table* T, bool YesPOST) {
  if (!T) return;
  // Pending edits are posted before close, and only when YesPOST is set.
  if (YesPOST) DataSet_PostIfEditing(T);
  T->close();
  freeObject(T);
}

int DB_RecordCount(db::DataSet* DS) {
  if (!DS || !DS->active()) return 0;
  // A negative count from the dataset is reported as 0.
  return std::max(0, DS->recordCount());
}

bool DB_TField_Attr_Assign(db::Field* T, db::DataSet* DS, int SizeF, bool YesCalc) {
  if (!T) return false;
  T->Calculated = YesCalc;
  using db::FieldClass;
  // Size is set only for these classes or classes derived from them; the loop stops at the first
  // match, and a negative SizeF becomes 0.
  for (FieldClass c : {FieldClass::TStringField, FieldClass::TBCDField, FieldClass::TBlobField,
                       FieldClass::TBytesField, FieldClass::TVarBytesField})
    if (db::inheritsFrom(T->fieldClass(), c)) {
      T->Size = std::max(0, SizeF);
      break;
    }
  T->setDataSet(DS);
  return true;
}

db::Field* DB_TField_Create(const std::string& FieldName, const std::string& FieldClassName,
                            db::DataSet* DS, int SizeF, int YesCalc, LineList*) {
  const std::string name = UpCaseCyrLatStr(Trim(FieldName));
  const std::string cls = UpCaseCyrLatStr(Trim(FieldClassName));
  // Returns nullptr with nothing created for a negative size, a blank name or class, a missing or
  // unnamed dataset, or a name the dataset already has.
  if (SizeF < 0 || name.empty() || cls.empty() || !DS || Trim(DS->name()).empty() ||
      DS->findField(name))
    return nullptr;
  bool known = false;
  // The class name was upper-cased, so the match against the list ignores case.
  for (std::string_view c : kCreatableClasses) known = known || c == cls;
  if (!known) return nullptr;
  db::Field& f = DS->createField(*db::fieldClassOfName(cls));
  // If any step throws, for example setName with a name that cannot form a component name, the new
  // field is destroyed and the error rethrown, so no half-made field stays in DS.
  try {
    f.FieldName = name;
    // Only a TStringField takes SizeF; YesCalc counts as true only when positive.
    if (f.fieldClass() == db::FieldClass::TStringField) f.Size = SizeF;
    f.Calculated = YesCalc > 0;
    f.setDataSet(DS);
    // The component name joins the dataset's name and the field's, e.g. "Q1" and "PRICE" give
    // "Q1PRICE".
    f.setName(DS->name() + name);
  } catch (...) {
    DS->destroyField(&f);
    throw;
  }
  return &f;
}

std::string DB_TFieldType_to_String(std::uint8_t T) {
  return std::string(db::fieldTypeName(T));
}

// The match ignores case. No match gives 0, the same result as the type with ordinal 0.
int DB_String_to_TFieldType(const std::string& S) {
  const std::string s = UpCaseCyrLatStr(S);
  for (int i = 0; i < db::kFieldTypeCount; ++i)
    if (UpCaseCyrLatStr(db::fieldTypeName(i)) == s) return i;
  return 0;
}

int DB_TFieldType_to_Integer(std::uint8_t T) {
  // An ordinal outside the known types gives -1.
  return T < db::kFieldTypeCount ? T : -1;
}

std::string DB_GetFieldType(const db::Field* F) {
  if (!F) return "ftUnknown";
  return DB_TFieldType_to_String(static_cast<std::uint8_t>(F->DataType));
}

std::string DB_FieldTypeDisplayName(std::uint8_t T) {
  return UpCaseCyrLatStr(AllTrim(db::fieldTypeDisplayName(T)));
}

int SQL_GetParamList(const std::string& SQLText, LineList* List, bool YesValues) {
  if (!List) return 0;
  List->clear();
  const std::string text = Trim(SQLText);
  if (text.empty()) return 0;
  // A freshly parsed text has no values: every value line ends in "= ". The text has no
  // alias: its quotes are read as PostgreSQL reads them.
  for (const std::string& name :
       db::sqltext::parseMarkers(text, db::sqltext::Dialect::Strict).names)
    List->add(YesValues ? name + "= " : name);
  // The return value is the number of names, one line each.
  return List->count();
}

int Query_GetParamList(db::Query* Q, LineList* List, bool YesValues) {
  if (!List) return 0;
  List->clear();
  // A nil query leaves the list empty and returns 0.
  if (Q) SQL_GetParamList(Q->SQL.text(), List, YesValues);
  return List->count();
}

int Query_SetParamsFromList(db::Query* Q, LineList* List) {
  // An empty list leaves Q's parameters and open state untouched.
  if (!List || List->empty() || !Q) return 0;
  Q->close();
  Q->params().clear();
  // A line without '=' gives an empty name and is skipped below.
  const auto nameOfLine = [](std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(0, eq));
  };
  int made = 0;
  for (const std::string& line : List->lines()) {
    const std::string name = Trim(nameOfLine(line));
    if (name.empty()) continue;
    // The value of the first line whose raw name equals the trimmed one.
    std::string value;
    // The raw name before '=' is compared, case-insensitively, with the trimmed name. So "ID = 5"
    // finds no match for "ID" and gets an empty value. Lines "A=1" and "a=2" both make a parameter
    // valued "1".
    for (const std::string& other : List->lines()) {
      const std::size_t eq = other.find('=');
      if (eq != std::string::npos &&
          UpCaseCyrLatStr(other.substr(0, eq)) == UpCaseCyrLatStr(name)) {
        value = Trim(std::string_view(other).substr(eq + 1));
        break;
      }
    }
    // Each parameter is made as ftString with ptOutput, whatever its value.
    Q->params().add({name, db::FieldType::ftString, db::ParamType::ptOutput, std::move(value)});
    ++made;
  }
  return made;
}

}  // namespace kv::lib
