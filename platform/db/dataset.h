// The dataset layer: queries and tables over the connections of connection.h, with the
// fields, navigation and editing that the library's database routines use.
//
//   Query q; q.DatabaseName = "";             // the default SQLite file
//   q.SQL.add("SELECT NAME FROM T WHERE ID = :id");
//   q.params().set("id", "7"); q.open();
//   for (q.first(); !q.eof(); q.next()) use(q.field(0)->asString());
//
// Datasets fetch their whole result on open, so the record count is exact. Fields that a
// script made (owned by the dataset and attached to it) are the dataset's fields when it
// opens, bound by name; otherwise the layer makes one field per column, freed on close.
// Datasets and fields are handle objects: scripts name them by id. Errors are DbError.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/field_types.h"
#include "platform/handle_table.h"
#include "platform/line_list.h"

namespace kv::db {

class DataSet;

// The platform's check of a component name: empty, or a Latin identifier; DbError otherwise.
void checkComponentName(std::string_view name);

class Field : public HandleObject {
 public:
  Field(FieldClass cls, DataSet* owner);
  ~Field() override;

  FieldClass fieldClass() const { return class_; }
  DataSet* owner() const { return owner_; }
  DataSet* dataSet() const { return dataSet_; }
  // Attaches the field to ds (nullptr detaches it); DbError on an open dataset.
  void setDataSet(DataSet* ds);

  const std::string& name() const { return name_; }
  void setName(std::string name);  // checked as a component name

  std::string FieldName;
  FieldType DataType = FieldType::ftUnknown;
  int Size = 0;
  bool Calculated = false;
  int DisplayWidth = 0;
  std::string DisplayLabel;  // the field name when empty
  std::string displayLabel() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }

  // The value of the current record; '' (and null) when there is none or it is calculated.
  bool isNull() const;
  std::string asString() const;
  // Writes the value of the current record; the dataset must be editing or inserting.
  void setAsString(std::string_view value);

 private:
  friend class DataSet;
  FieldClass class_;
  DataSet* owner_;
  DataSet* dataSet_ = nullptr;
  std::string name_;
  int column_ = -1;  // the result column it is bound to while open
};

enum class DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class DataSet : public HandleObject {
 public:
  DataSet();
  ~DataSet() override;

  const std::string& name() const { return name_; }
  void setName(std::string name);  // checked as a component name

  std::string DatabaseName;  // the alias

  bool active() const { return state_ != DataSetState::dsInactive; }
  DataSetState state() const { return state_; }
  void open();
  void close();
  void setActive(bool on) { on ? open() : close(); }

  void first();
  void next();
  void prior();
  void last();
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  int recNo() const { return current_ + 1; }  // 1-based; 0 without records
  int recordCount() const { return active() ? static_cast<int>(rows_.size()) : 0; }
  // Makes record index (0-based, clamped) the current one, posting an edit first (the grids).
  void moveToRecord(int index);
  // The value a field shows in record index (the edit buffer for the record being edited, and
  // for a record being inserted at index recordCount());
  // nullptr for NULL, a calculated field or no such record.
  const Value* valueAt(int index, const Field& f) const;

  int fieldCount() const { return static_cast<int>(fields_.size()); }
  Field* field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
  Field* findField(std::string_view fieldName) const;
  Field& fieldByName(std::string_view fieldName) const;  // DbError when absent

  // A new field owned by this dataset, not attached to any; destroyField frees one of them.
  Field& createField(FieldClass cls);
  void destroyField(Field* f);

  // Editing: the record goes into edit or insert state, field writes change its buffer, post
  // writes it through writeRecord, cancel drops it.
  void edit();
  void insert();
  void post();
  void cancel();
  void deleteRecord();

 protected:
  // What opening runs: the statement and its bound values.
  struct Selection {
    std::string sql;
    std::vector<Value> binds;
    int hiddenColumns = 0;  // leading key columns that no field shows
  };
  virtual Selection selection() = 0;
  // Writes a posted record (before: the record as read, nullptr for an insert; changed: which
  // columns changed) or deletes one; a read-only dataset throws.
  virtual void writeRecord(const Row* before, Row& row, const std::vector<bool>& changed);
  virtual void removeRecord(const Row& row);
  // The result columns (hidden ones first) of the open dataset.
  const std::vector<Column>& columns() const { return columns_; }
  int hiddenColumns() const { return hidden_; }
  std::string title() const;  // the name for messages

 private:
  friend class Field;
  void attach(Field* f);
  void detach(Field* f);
  Row* currentRow();
  const Row* currentRow() const;
  void requireActive() const;
  void moveTo(int index);

  std::string name_;
  DataSetState state_ = DataSetState::dsInactive;
  std::vector<std::unique_ptr<Field>> owned_;     // fields this dataset owns (persistent)
  std::vector<std::unique_ptr<Field>> defaults_;  // fields made for an open without any
  std::vector<Field*> fields_;                    // the attached fields, in order
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  int hidden_ = 0;
  int current_ = -1;
  bool eof_ = true;
  bool bof_ = true;
  Row buffer_;  // the record being edited or inserted
  std::vector<bool> changed_;
};

enum class ParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

struct Param {
  std::string name;
  FieldType dataType = FieldType::ftUnknown;
  ParamType paramType = ParamType::ptUnknown;
  Value value;  // nullopt: no value
};

class Params {
 public:
  int count() const { return static_cast<int>(items_.size()); }
  Param& operator[](int i) { return items_[static_cast<std::size_t>(i)]; }
  const Param& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
  void clear() { items_.clear(); }
  Param& add(Param p) { return items_.emplace_back(std::move(p)); }
  Param* find(std::string_view name);  // case-blind
  const Param* find(std::string_view name) const;
  void set(std::string_view name, std::string value);

 private:
  std::vector<Param> items_;
};

// A query: SQL text (one statement) with ":name" parameters while ParamCheck is on.
class Query : public DataSet {
 public:
  LineList SQL;
  bool ParamCheck = true;

  // The parameters; with ParamCheck they follow the SQL text (refreshParams keeps the values
  // of the names that stay).
  Params& params() { return params_; }
  void refreshParams();
  // Runs a statement that returns no rows.
  void execSQL();
  // Runs the query forward-only and hands each record to onRow as it is fetched, keeping none
  // (streamStatement); the query itself stays closed. The result's columns.
  std::vector<Column> stream(const RowSink& onRow);

 protected:
  Selection selection() override;

 private:
  // The text to run and its binds.
  Selection prepared();
  Params params_;
};

// A table: TableName and IndexFieldNames are identifiers; Filter is an SQL condition that
// applies while Filtered. Posts and deletes are bound statements keyed on the primary key
// (SQLite: the rowid); a table without either is read-only.
class Table : public DataSet {
 public:
  std::string TableName;
  std::string IndexFieldNames;  // "A;B" orders by A, B
  std::string Filter;
  bool Filtered = false;

 protected:
  Selection selection() override;
  void writeRecord(const Row* before, Row& row, const std::vector<bool>& changed) override;
  void removeRecord(const Row& row) override;

 private:
  std::vector<std::string> key_;  // key column names; {"rowid"} for SQLite's own
  bool rowidKey_ = false;
};

// An identifier as a table or field name: plain, "quoted" or schema-qualified.
bool isIdentifier(std::string_view name);

}  // namespace kv::db
