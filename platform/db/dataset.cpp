/*
 * Implements the dataset layer: fields that read and edit one column, datasets that keep a whole
 * result in memory, and queries and tables built on them. open() asks the virtual selection() for
 * SQL and binds, runs it through runStatement, maps each field to a result column by name, and
 * sets column_ to that index. If there are no declared fields, it makes default ones. Navigation
 * only moves current_. edit()/insert() copy into buffer_, Field::setAsString writes there and
 * marks changed_, and post() hands the old row and the buffer to the virtual writeRecord. Only
 * then is the buffer stored in rows_. Table turns that hand-off into INSERT/UPDATE/DELETE, keyed
 * by the primary key or, on SQLite, by a hidden rowid column.
 */
#include "platform/db/dataset.h"

#include <algorithm>

#include "platform/cp1251.h"
#include "platform/db/sql_text.h"

namespace kv::db {
namespace {

// Only ASCII letters and underscore count; CP1251 bytes of 128 and above fail here and in
// isLatinChar.
bool isLatinStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isLatinChar(unsigned char c) {
  return isLatinStart(c) || (c >= '0' && c <= '9');
}

// A column name quoted for SQL: the name as the result gave it.
std::string quoted(std::string_view name) {
  std::string q = "\"";
  for (char c : name) {
    q += c;
    // An embedded quote is doubled, so a"b becomes "a""b".
    if (c == '"') q += '"';
  }
  return q + '"';
}

// Returns the first match at or after from, compared with cp1251::sameText, or -1 if there is
// none. from skips hidden columns such as a rowid.
int columnIndex(const std::vector<Column>& columns, std::string_view name, int from) {
  for (int i = from; i < static_cast<int>(columns.size()); ++i)
    if (cp1251::sameText(columns[static_cast<std::size_t>(i)].name, name)) return i;
  return -1;
}

// A value as the database takes it: dates and times in ISO order, booleans as 1 or 0.
Value toDatabase(FieldType type, const Value& v) {
  // The input is dd.mm.yyyy. isoDate checks only the length and the two dots, not the digits. Text
  // of any other shape is passed on unchanged.
  if (!v) return v;
  const std::string& s = *v;
  const auto isoDate = [](std::string_view d) -> std::optional<std::string> {
    if (d.size() != 10 || d[2] != '.' || d[5] != '.') return std::nullopt;
    return std::string(d.substr(6, 4)) + "-" + std::string(d.substr(3, 2)) + "-" +
           std::string(d.substr(0, 2));
  };
  switch (type) {
    case FieldType::ftDate:
      if (auto iso = isoDate(s)) return iso;
      break;
    case FieldType::ftDateTime:
      // For "dd.mm.yyyy hh:mm", the first ten characters become "yyyy-mm-dd" and " hh:mm" is
      // appended. substr(10) is reached only when the prefix matched, so s has at least ten
      // characters.
      if (auto iso = isoDate(std::string_view(s).substr(0, std::min<std::size_t>(10, s.size()))))
        return *iso + s.substr(10);
      break;
    case FieldType::ftBoolean:
      // Compared with cp1251::sameTextAscii. Anything other than True/False is sent as written.
      if (cp1251::sameTextAscii(s, "True")) return std::string("1");
      if (cp1251::sameTextAscii(s, "False")) return std::string("0");
      break;
    default:
      break;
  }
  return v;
}

}  // namespace

// An empty name is accepted. Otherwise the first character must be a letter or underscore and the
// rest letters, digits or underscore: "Query1" passes, while "1Query" and "my-query" throw.
void checkComponentName(std::string_view name) {
  if (name.empty()) return;
  bool ok = isLatinStart(static_cast<unsigned char>(name[0]));
  for (char c : name) ok = ok && isLatinChar(static_cast<unsigned char>(c));
  if (!ok) throw DbError("'" + std::string(name) + "' is not a valid component name");
}

// Accepts one to three dot-separated parts, as in t, s.t or "my table".a. A trailing dot fails:
// after "a." the loop finds i at the end and returns false.
bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  int parts = 0;
  std::size_t i = 0;
  for (;;) {
    if (++parts > 3 || i >= name.size()) return false;
    if (name[i] == '"') {
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= name.size()) return false;
        if (name[j] == '\0') return false;
        if (name[j] == '"') {
          if (j + 1 < name.size() && name[j + 1] == '"') {
            ++j;
            continue;
          }
          break;
        }
      }
      // An empty quoted part ("") is refused.
      if (j == i + 1) return false;
      i = j + 1;
    } else {
      const auto c = static_cast<unsigned char>(name[i]);
      // A bare part may start with a letter, an underscore or any byte of 128 and above. It may
      // not start with a digit or '$', although both may follow.
      if (!isLatinStart(c) && c < 128) return false;
      while (i < name.size() && (isLatinChar(static_cast<unsigned char>(name[i])) ||
                                 name[i] == '$' || static_cast<unsigned char>(name[i]) >= 128))
        ++i;
    }
    if (i == name.size()) return true;
    if (name[i] != '.') return false;
    ++i;
  }
}

// ---- fields

Field::Field(FieldClass cls, DataSet* owner)
    : DataType(fieldTypeOfClass(cls)), class_(cls), owner_(owner) {}

// Removes this field from its dataset's fields_ so that fields_ keeps no dangling pointer.
Field::~Field() {
  if (dataSet_) dataSet_->detach(this);
}

void Field::setDataSet(DataSet* ds) {
  if (ds == dataSet_) return;
  // column_ is fixed in open(), so moving a field between datasets while either is open would
  // leave a stale mapping.
  if ((dataSet_ && dataSet_->active()) || (ds && ds->active()))
    throw DbError("Cannot perform this operation on an open dataset");
  if (dataSet_) dataSet_->detach(this);
  if (ds) ds->attach(this);
}

void Field::setName(std::string name) {
  checkComponentName(name);
  name_ = std::move(name);
}

// A field with no column (dataset closed, or a calculated field) reads as NULL. While editing,
// currentRow() is the pending buffer.
bool Field::isNull() const {
  if (!dataSet_ || column_ < 0) return true;
  const Row* row = dataSet_->currentRow();
  return !row || !(*row)[static_cast<std::size_t>(column_)];
}

// NULL and an empty text both come back as "".
std::string Field::asString() const {
  if (isNull()) return {};
  return *(*dataSet_->currentRow())[static_cast<std::size_t>(column_)];
}

// Stores the text as given into the pending buffer and marks the column changed, so only marked
// columns reach writeRecord.
void Field::setAsString(std::string_view value) {
  if (!dataSet_ ||
      (dataSet_->state_ != DataSetState::dsEdit && dataSet_->state_ != DataSetState::dsInsert))
    throw DbError("Dataset not in edit or insert mode");
  if (column_ < 0) throw DbError("Field '" + FieldName + "' cannot be modified");
  dataSet_->buffer_[static_cast<std::size_t>(column_)] = std::string(value);
  dataSet_->changed_[static_cast<std::size_t>(column_)] = true;
}

// ---- datasets

DataSet::DataSet() = default;

// Nulling dataSet_ before defaults_ and owned_ are destroyed keeps ~Field from calling detach on
// this half-destroyed dataset.
DataSet::~DataSet() {
  // Fields attached from elsewhere are let go; owned ones die with the dataset.
  for (Field* f : fields_) f->dataSet_ = nullptr;
  fields_.clear();
  for (auto& f : owned_) f->owner_ = nullptr;
}

void DataSet::setName(std::string name) {
  checkComponentName(name);
  name_ = std::move(name);
}

// Prefix for error messages: "Name: ", or nothing for an unnamed dataset.
std::string DataSet::title() const {
  return name_.empty() ? std::string() : name_ + ": ";
}

void DataSet::attach(Field* f) {
  fields_.push_back(f);
  f->dataSet_ = this;
}

// Resetting column_ makes the field read as NULL until the next open().
void DataSet::detach(Field* f) {
  std::erase(fields_, f);
  f->dataSet_ = nullptr;
  f->column_ = -1;
}

// The field is owned and kept in owned_ but not attached. destroyField deletes it, and the delete
// ignores pointers that are not in owned_.
Field& DataSet::createField(FieldClass cls) {
  return *owned_.emplace_back(std::make_unique<Field>(cls, this));
}

void DataSet::destroyField(Field* f) {
  std::erase_if(owned_, [f](const std::unique_ptr<Field>& p) { return p.get() == f; });
}

// If runStatement throws, nothing changes. hidden_ is clamped so that a result with fewer columns
// than announced cannot push the start past the end.
void DataSet::open() {
  if (active()) return;
  Selection sel = selection();
  ResultSet rs = runStatement(DatabaseName, sel.sql, sel.binds);
  hidden_ = std::min<int>(sel.hiddenColumns, static_cast<int>(rs.columns.size()));
  // With no declared fields, one default field is made per visible column, typed from the column
  // and kept in defaults_ until close().
  if (fields_.empty()) {
    for (int i = hidden_; i < static_cast<int>(rs.columns.size()); ++i) {
      const Column& c = rs.columns[static_cast<std::size_t>(i)];
      auto f = std::make_unique<Field>(fieldClassOfType(c.type), this);
      f->FieldName = c.name;
      f->DataType = c.type;
      f->Size = c.size;
      attach(f.get());
      f->column_ = i;
      defaults_.push_back(std::move(f));
    }
  } else {
    for (Field* f : fields_) {
      f->column_ = -1;
      if (f->Calculated) continue;
      // Declared fields are matched by name only among the visible columns. One miss unmaps every
      // field and throws before state_ changes, so the dataset stays closed.
      const int i = columnIndex(rs.columns, f->FieldName, hidden_);
      if (i < 0) {
        for (Field* g : fields_) g->column_ = -1;
        throw DbError(title() + "Field '" + f->FieldName + "' not found");
      }
      f->column_ = i;
    }
  }
  columns_ = std::move(rs.columns);
  rows_ = std::move(rs.rows);
  state_ = DataSetState::dsBrowse;
  first();
}

void DataSet::close() {
  if (!active()) return;
  state_ = DataSetState::dsInactive;
  // Default fields are dropped; declared ones stay attached but unmapped.
  for (auto& f : defaults_) detach(f.get());
  defaults_.clear();
  for (Field* f : fields_) f->column_ = -1;
  rows_.clear();
  columns_.clear();
  buffer_.clear();
  current_ = -1;
  eof_ = bof_ = true;
}

void DataSet::requireActive() const {
  if (!active()) throw DbError(title() + "Cannot perform this operation on a closed dataset");
}

void DataSet::moveTo(int index) {
  // A pending edit or insert is posted first; if that throws, the position is unchanged.
  if (state_ == DataSetState::dsEdit || state_ == DataSetState::dsInsert) post();
  // With three rows, index 7 becomes 2 and -1 becomes 0. An empty result gives -1; std::clamp is
  // avoided there because its upper bound would be below the lower.
  current_ = rows_.empty() ? -1 : std::clamp(index, 0, static_cast<int>(rows_.size()) - 1);
}

void DataSet::moveToRecord(int index) {
  requireActive();
  moveTo(index);
  bof_ = current_ <= 0;
  eof_ = rows_.empty();
}

// During insert, the index one past the last row reads the pending buffer; during edit, current_
// does. NULL, a foreign or unmapped field, and an out-of-range index all give nullptr.
const Value* DataSet::valueAt(int index, const Field& f) const {
  if (f.dataSet_ != this || f.column_ < 0 || index < 0) return nullptr;
  const Row* row = nullptr;
  if (state_ == DataSetState::dsInsert && index == static_cast<int>(rows_.size()))
    row = &buffer_;
  else if (state_ == DataSetState::dsEdit && index == current_)
    row = &buffer_;
  else if (index < static_cast<int>(rows_.size()))
    row = &rows_[static_cast<std::size_t>(index)];
  if (!row) return nullptr;
  const Value& v = (*row)[static_cast<std::size_t>(f.column_)];
  return v ? &v : nullptr;
}

void DataSet::first() {
  requireActive();
  moveTo(0);
  bof_ = true;
  eof_ = rows_.empty();
}

void DataSet::next() {
  requireActive();
  // At the last row, the position stays and only eof_ is set.
  if (current_ + 1 < static_cast<int>(rows_.size())) {
    moveTo(current_ + 1);
    bof_ = false;
  } else {
    eof_ = true;
  }
}

void DataSet::prior() {
  requireActive();
  if (current_ > 0) {
    moveTo(current_ - 1);
    eof_ = false;
  } else {
    bof_ = true;
  }
}

// Unlike next(), this sets eof_ at once.
void DataSet::last() {
  requireActive();
  moveTo(static_cast<int>(rows_.size()) - 1);
  eof_ = true;
  bof_ = rows_.empty();
}

Field* DataSet::findField(std::string_view fieldName) const {
  for (Field* f : fields_)
    if (cp1251::sameText(f->FieldName, fieldName)) return f;
  return nullptr;
}

Field& DataSet::fieldByName(std::string_view fieldName) const {
  Field* f = findField(fieldName);
  if (!f) throw DbError(title() + "Field '" + std::string(fieldName) + "' not found");
  return *f;
}

Row* DataSet::currentRow() {
  // While editing, fields see the pending values, not the stored row.
  if (state_ == DataSetState::dsEdit || state_ == DataSetState::dsInsert) return &buffer_;
  if (current_ < 0 || current_ >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(current_)];
}

const Row* DataSet::currentRow() const {
  return const_cast<DataSet*>(this)->currentRow();
}

void DataSet::edit() {
  requireActive();
  if (state_ != DataSetState::dsBrowse) return;
  // An empty dataset has no row to edit, so edit() starts an insert.
  if (rows_.empty()) return insert();
  buffer_ = rows_[static_cast<std::size_t>(current_)];
  changed_.assign(columns_.size(), false);
  state_ = DataSetState::dsEdit;
}

void DataSet::insert() {
  requireActive();
  // A pending edit or insert is posted before the new buffer replaces it.
  if (state_ != DataSetState::dsBrowse) post();
  buffer_.assign(columns_.size(), std::nullopt);
  changed_.assign(columns_.size(), false);
  state_ = DataSetState::dsInsert;
}

void DataSet::post() {
  requireActive();
  if (state_ == DataSetState::dsBrowse) return;
  const bool inserted = state_ == DataSetState::dsInsert;
  // writeRecord gets nullptr for an insert, otherwise the stored row as read, which supplies the
  // key. It may change buffer_, for example by filling in the rowid. If it throws, the state and
  // buffer stay as they are.
  writeRecord(inserted ? nullptr : &rows_[static_cast<std::size_t>(current_)], buffer_, changed_);
  if (inserted) {
    // The new row goes after the current one: with three rows and current_ 1, it lands at 2 and
    // becomes current.
    const int at = rows_.empty() ? 0 : current_ + 1;
    rows_.insert(rows_.begin() + at, buffer_);
    current_ = at;
  } else {
    rows_[static_cast<std::size_t>(current_)] = buffer_;
  }
  state_ = DataSetState::dsBrowse;
  eof_ = bof_ = false;
}

void DataSet::cancel() {
  // Only the state changes; buffer_ stays until the next edit or insert overwrites it.
  if (state_ == DataSetState::dsEdit || state_ == DataSetState::dsInsert)
    state_ = DataSetState::dsBrowse;
}

void DataSet::deleteRecord() {
  requireActive();
  cancel();
  if (rows_.empty()) throw DbError(title() + "Cannot perform this operation on an empty dataset");
  // removeRecord runs before the erase, so a failed delete keeps the row.
  removeRecord(rows_[static_cast<std::size_t>(current_)]);
  rows_.erase(rows_.begin() + current_);
  // The position stays on the same index, which is now the next row. Deleting index 2 of three
  // moves to 1, and deleting the only row gives -1.
  current_ = std::min(current_, static_cast<int>(rows_.size()) - 1);
  eof_ = rows_.empty();
}

// The base dataset is read-only; Table overrides this and removeRecord.
void DataSet::writeRecord(const Row*, Row&, const std::vector<bool>&) {
  throw DbError(title() + "Cannot modify a read-only dataset");
}

void DataSet::removeRecord(const Row&) {
  throw DbError(title() + "Cannot modify a read-only dataset");
}

// ---- parameters and queries

Param* Params::find(std::string_view name) {
  for (Param& p : items_)
    if (cp1251::sameText(p.name, name)) return &p;
  return nullptr;
}

const Param* Params::find(std::string_view name) const {
  return const_cast<Params*>(this)->find(name);
}

void Params::set(std::string_view name, std::string value) {
  Param* p = find(name);
  // A name not yet present is added as a string input parameter.
  if (!p) p = &add({std::string(name), FieldType::ftString, ParamType::ptInput, {}});
  p->value = std::move(value);
}

// Rebuilds the list in marker order. Names still in the text keep their old Param, with its value
// and type; names gone from the text are dropped.
void Query::refreshParams() {
  if (!ParamCheck) return;
  const sqltext::Markers m = sqltext::parseMarkers(SQL.text(), dialectOf(DatabaseName));
  Params next;
  for (const std::string& name : m.names) {
    if (const Param* old = params_.find(name))
      next.add(*old);
    else
      next.add({name, FieldType::ftUnknown, ParamType::ptUnknown, std::nullopt});
  }
  params_ = std::move(next);
}

DataSet::Selection Query::prepared() {
  const std::string text = SQL.text();
  if (!ParamCheck) return {text, {}, 0};
  sqltext::Markers m = sqltext::parseMarkers(text, dialectOf(DatabaseName));
  // m.order holds, for each marker in text order, an index into m.names, so a name used twice is
  // bound twice. Any missing value throws before anything runs.
  if (m.order.empty()) return {text, {}, 0};
  refreshParams();
  std::vector<Value> binds;
  binds.reserve(m.order.size());
  for (int index : m.order) {
    const std::string& name = m.names[static_cast<std::size_t>(index)];
    const Param* p = params_.find(name);
    if (!p || !p->value) throw DbError(title() + "No value for parameter '" + name + "'");
    binds.push_back(p->value);
  }
  return {std::move(m.rewritten), std::move(binds), 0};
}

DataSet::Selection Query::selection() {
  return prepared();
}

void Query::execSQL() {
  // Closing first leaves no rows from an earlier open in the dataset; the statement's result is
  // discarded.
  close();
  const Selection sel = prepared();
  runStatement(DatabaseName, sel.sql, sel.binds);
}

std::vector<Column> Query::stream(const RowSink& onRow) {
  // Rows go only to onRow; the dataset stays closed.
  close();
  const Selection sel = prepared();
  return streamStatement(DatabaseName, sel.sql, sel.binds, onRow);
}

// ---- tables

DataSet::Selection Table::selection() {
  // TableName and each sort field are pasted into the SQL, so they must pass isIdentifier. Filter
  // is pasted in parentheses as written.
  if (!isIdentifier(TableName)) throw DbError(title() + "Invalid table name: '" + TableName + "'");
  std::vector<std::string> order;
  // " a ; b;;" gives ORDER BY a, b: each part is trimmed of bytes up to 32, and empty parts are
  // skipped.
  for (std::string_view rest = IndexFieldNames; !rest.empty();) {
    const std::size_t semi = rest.find(';');
    std::string part(rest.substr(0, semi));
    while (!part.empty() && static_cast<unsigned char>(part.back()) <= 32) part.pop_back();
    while (!part.empty() && static_cast<unsigned char>(part.front()) <= 32) part.erase(0, 1);
    if (!part.empty()) {
      if (!isIdentifier(part)) throw DbError(title() + "Invalid index field name: '" + part + "'");
      order.push_back(std::move(part));
    }
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  }
  key_ = primaryKeyOf(DatabaseName, TableName);
  // A SQLite table without a key is read with rowid as a hidden first column, giving, for example,
  // "SELECT rowid, * FROM t WHERE (x>1) ORDER BY a".
  rowidKey_ = key_.empty() && isSqlite(DatabaseName);
  Selection sel;
  sel.sql = rowidKey_ ? "SELECT rowid, * FROM " + TableName : "SELECT * FROM " + TableName;
  sel.hiddenColumns = rowidKey_ ? 1 : 0;
  if (Filtered && !Filter.empty()) sel.sql += " WHERE (" + Filter + ")";
  for (std::size_t i = 0; i < order.size(); ++i)
    sel.sql += (i == 0 ? " ORDER BY " : ", ") + order[i];
  return sel;
}

void Table::writeRecord(const Row* before, Row& row, const std::vector<bool>& changed) {
  const bool inserted = before == nullptr;
  if (!rowidKey_ && key_.empty())
    throw DbError(title() + "Table '" + TableName + "' has no primary key: it is open read-only");
  const auto& cols = columns();
  std::vector<Value> binds;
  std::string names;
  // Only changed visible columns are written, each converted by toDatabase. Hidden columns never
  // are.
  for (std::size_t i = static_cast<std::size_t>(hiddenColumns()); i < cols.size(); ++i) {
    if (!changed[i]) continue;
    if (!names.empty()) names += ", ";
    names += quoted(cols[i].name);
    binds.push_back(toDatabase(cols[i].type, row[i]));
  }
  if (inserted) {
    std::string sql;
    if (binds.empty()) {
      sql = "INSERT INTO " + TableName + " DEFAULT VALUES";
    } else {
      std::string marks;
      for (std::size_t i = 0; i < binds.size(); ++i) marks += i ? ", ?" : "?";
      sql = "INSERT INTO " + TableName + " (" + names + ") VALUES (" + marks + ")";
    }
    const ResultSet rs = runStatement(DatabaseName, sql, binds);
    // Storing the new rowid in the buffer lets post() keep it in rows_, so later updates and
    // deletes find the row.
    if (rowidKey_ && rs.lastInsertId) row[0] = std::to_string(*rs.lastInsertId);
    return;
  }
  // An edit that changed nothing sends no statement.
  if (binds.empty()) return;
  std::string sql = "UPDATE " + TableName + " SET ";
  std::size_t n = 0;
  for (std::size_t i = static_cast<std::size_t>(hiddenColumns()); i < cols.size(); ++i)
    if (changed[i]) sql += (n++ ? ", " : "") + quoted(cols[i].name) + " = ?";
  // The key as it was read: the row in the dataset, not the edited buffer.
  sql += " WHERE ";
  if (rowidKey_) {
    sql += "rowid = ?";
    binds.push_back((*before)[0]);
  } else {
    for (std::size_t k = 0; k < key_.size(); ++k) {
      const int i = columnIndex(cols, key_[k], hiddenColumns());
      if (i < 0) throw DbError(title() + "Field '" + key_[k] + "' not found");
      sql += (k ? " AND " : "") + quoted(cols[static_cast<std::size_t>(i)].name) + " = ?";
      // The key comes from the stored row. With key id, editing name sends UPDATE t SET "name" = ?
      // WHERE "id" = ? with the new name and the old id, so even an edited key still finds the
      // row.
      binds.push_back(toDatabase(cols[static_cast<std::size_t>(i)].type,
                                 (*before)[static_cast<std::size_t>(i)]));
    }
  }
  runStatement(DatabaseName, sql, binds);
}

// The row is found the same way as in an update, by rowid or by the converted key values.
void Table::removeRecord(const Row& row) {
  if (!rowidKey_ && key_.empty())
    throw DbError(title() + "Table '" + TableName + "' has no primary key: it is open read-only");
  const auto& cols = columns();
  std::string sql = "DELETE FROM " + TableName + " WHERE ";
  std::vector<Value> binds;
  if (rowidKey_) {
    sql += "rowid = ?";
    binds.push_back(row[0]);
  } else {
    for (std::size_t k = 0; k < key_.size(); ++k) {
      const int i = columnIndex(cols, key_[k], hiddenColumns());
      if (i < 0) throw DbError(title() + "Field '" + key_[k] + "' not found");
      sql += (k ? " AND " : "") + quoted(cols[static_cast<std::size_t>(i)].name) + " = ?";
      binds.push_back(
          toDatabase(cols[static_cast<std::size_t>(i)].type, row[static_cast<std::size_t>(i)]));
    }
  }
  runStatement(DatabaseName, sql, binds);
}

}  // namespace kv::db
