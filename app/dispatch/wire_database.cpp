// The database functions and the script classes of the dataset layer: TDataSet, TQuery,
// TTable, TField and its classes. Datasets, fields and lists arrive as ids; 0 is nil, an
// object of another class is the platform's invalid-cast error.
#include <string>

#include "app/dispatch/binding_table.h"
#include "app/dispatch/registration.h"
#include "engine/runtime/items.h"
#include "engine/runtime/values/errors.h"
#include "library/db/db_dialogs.h"
#include "library/db/db_helpers.h"
#include "library/db/db_results.h"
#include "library/db/sql_builders.h"
#include "library/strings/str_basics.h"
#include "library/strings/lists.h"
#include "platform/db/dataset.h"

namespace kv::app {
namespace {

using namespace args;
using engine::Variant;

constexpr std::string_view kInvalidCast = "Invalid class typecast";

// The object of an id as T: nullptr for 0; a dead id or another class raises.
template <class T>
T* objectAs(std::int32_t id) {
  HandleObject* object = engine::ObjectOfValue(Variant(id));
  if (!object) return nullptr;
  T* typed = dynamic_cast<T*>(object);
  if (!typed) engine::raise(kInvalidCast);
  return typed;
}

LineList* listAt(std::int32_t id) {
  return lib::listOf(id);
}

// The grid as the script's array [1..rows, 1..cols] of Variant: the names row, then the
// records' texts.
Variant arrayOfGrid(lib::ResultGrid grid) {
  Variant a = Variant::createArray({{1, grid.rows}, {1, grid.cols}}, engine::varVariant);
  std::span<Variant> elements = a.mutableArrayElements();
  const auto rows = static_cast<std::size_t>(grid.rows);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < static_cast<std::size_t>(grid.cols); ++c)
      elements[c * rows + r] =
          Variant(std::move(grid.cells[r * static_cast<std::size_t>(grid.cols) + c]));
  return a;
}

}  // namespace

void wireDatabaseFunctions(BindingTable& t) {
  // The dispatcher trims the four texts; the routine blank-trims them again.
  t.add("DB_GetFieldValue", bind([](Trimmed an, Trimmed tn, Trimmed fn, Trimmed sFilter) {
          return lib::DB_GetFieldValue(an, tn, fn, sFilter);
        }));
  // The declared fn is not passed on: the statement selects every field.
  t.add("DB_GetRecValue",
        bind([](const std::string& an, const std::string& tn, const std::string&,
                const std::string& sFilter, std::int32_t ListRes, const std::string& fn_none_Load) {
          return lib::DB_GetRecValue(an, tn, sFilter, listAt(ListRes), fn_none_Load);
        }));
  t.add("DB_GroupBy",
        bind([](const std::string& an, const std::string& tn, const std::string& fn_GroupBy,
                const std::string& fn_Count, const std::string& sFilter, const std::string& sSort,
                std::int32_t ListRes) {
          return lib::DB_GroupBy(an, tn, fn_GroupBy, fn_Count, sFilter, sSort, listAt(ListRes));
        }));
  t.add("DB_OrderBy",
        bind([](const std::string& an, const std::string& tn, const std::string& fn_Sel,
                const std::string& fn_OrderBy, const std::string& sFilter, std::int32_t ListRes) {
          return lib::DB_OrderBy(an, tn, fn_Sel, fn_OrderBy, sFilter, listAt(ListRes));
        }));
  t.add("DB_GetFieldNames",
        bind([](const std::string& an, const std::string& tn, std::int32_t List) {
          return lib::DB_GetFieldNames(an, tn, listAt(List));
        }));
  t.add("DB_SQL_Open_to_Variant",
        bind([](Trimmed an, std::int32_t SQLtext, Trimmed sFN_none_Load) -> Variant {
          std::optional<lib::ResultGrid> grid =
              lib::DB_SQL_Open_to_Variant(an, SQLtext, sFN_none_Load);
          return grid ? arrayOfGrid(std::move(*grid)) : Variant();
        }));
  t.add("DB_SQL_Open_to_SDF", bind([](Trimmed an, std::int32_t SQLtext, std::int32_t ListSDFres) {
          return lib::DB_SQL_Open_to_SDF(an, SQLtext, ListSDFres);
        }));
  t.add("DB_SQL_Open_to_PHP", bind([](Trimmed an, std::int32_t SQLtext, std::int32_t ListPARAM,
                                      std::int32_t ListDisplayFields, std::int32_t ListPHPres) {
          return lib::DB_SQL_Open_to_PHP(an, SQLtext, ListPARAM, ListDisplayFields, ListPHPres);
        }));
  t.add("Query_View", bind([](Trimmed Head, std::int32_t Q) {
          return lib::Query_View(Head, objectAs<db::Query>(Q));
        }));
  t.add("DB_Table_Edit",
        bind([](Trimmed Head, Trimmed an, Trimmed tn, Trimmed index, Trimmed filter) {
          return lib::DB_Table_Edit(Head, an, tn, index, filter);
        }));
  t.add("DB_SQL_ExportTo", bind([](Trimmed an, std::int32_t SQLtext, Trimmed FileName) {
          return lib::DB_SQL_ExportTo(an, listAt(SQLtext), FileName);
        }));
  t.add("DB_ExecSQL", bind([](Trimmed an, std::int32_t SQLtext) {
          return lib::DB_ExecSQL(an, listAt(SQLtext));
        }));
  t.add("Query_Clear", bind([](std::int32_t Q) { lib::Query_Clear(objectAs<db::Query>(Q)); }));
  t.add("Table_Clear", bind([](std::int32_t T, bool YesPOST) {
          lib::Table_Clear(objectAs<db::Table>(T), YesPOST);
        }));
  t.add("DB_RecordCount",
        bind([](std::int32_t DS) { return lib::DB_RecordCount(objectAs<db::DataSet>(DS)); }));
  t.add("DB_TField_Attr_Assign", bind([](std::int32_t T, std::int32_t DS, int SizeF, bool YesCalc) {
          return lib::DB_TField_Attr_Assign(objectAs<db::Field>(T), objectAs<db::DataSet>(DS),
                                            SizeF, YesCalc);
        }));
  t.add("DB_TField_Create", bind([](Trimmed FieldName, Trimmed FieldClassName, std::int32_t DS,
                                    int SizeF, int YesCalc, std::int32_t ListParam) {
          return engine::ValueOfObject(lib::DB_TField_Create(FieldName, FieldClassName,
                                                             objectAs<db::DataSet>(DS), SizeF,
                                                             YesCalc, listAt(ListParam)));
        }));
  // The prototype says integer; the script receives the routine's boolean.
  t.add("DB_GetAliasBDE5_Info", bind([](Trimmed an, std::int32_t ListInfo) {
          return lib::DB_GetAliasBDE5_Info(an, listAt(ListInfo));
        }));
  t.add("DB_TFieldType_to_String",
        bind([](std::uint8_t T) { return lib::Trim(lib::DB_TFieldType_to_String(T)); }));
  t.add("DB_String_to_TFieldType", bind([](Trimmed S) { return lib::DB_String_to_TFieldType(S); }));
  t.add("DB_TFieldType_to_Integer", bindFn<&lib::DB_TFieldType_to_Integer>());
  t.add("DB_GetFieldType", bind([](std::int32_t F) {
          return lib::Trim(lib::DB_GetFieldType(objectAs<db::Field>(F)));
        }));
  // Parameter checking of the query is off (the routine's own).
  t.add("DB_PutFieldValue", bindFn<&lib::DB_PutFieldValue>());
  t.add("DB_PutMemoFieldValue", bind([](Trimmed an, Trimmed tn, Trimmed fn, Trimmed sFilter,
                                        Trimmed sValue, bool YesAllTrimValue_Before) {
          return lib::DB_PutMemoFieldValue(an, tn, fn, sFilter, sValue, YesAllTrimValue_Before);
        }));
  t.add("DB_UpdateRecValue",
        bind([](Trimmed an, Trimmed tn, Trimmed sFilter, std::int32_t ListData) {
          return lib::DB_UpdateRecValue(an, tn, sFilter, listAt(ListData));
        }));
  t.add("DB_InsertRecValue", bind([](Trimmed an, Trimmed tn, std::int32_t ListData) {
          return lib::DB_InsertRecValue(an, tn, listAt(ListData));
        }));
  t.add("DB_DeleteRecords", bind([](Trimmed an, Trimmed tn, Trimmed sFilter) {
          return lib::DB_DeleteRecords(an, tn, sFilter);
        }));
}

// ---- script classes

namespace {

using engine::HostClass;
using engine::TfsClassVariable;

// A field class: its objects are fields of that class or of a descendant.
HostClass fieldHostClass(db::FieldClass c, const HostClass* parent) {
  return HostClass(std::string(db::fieldClassName(c)), parent, {}, [c](const HandleObject& o) {
    const auto* f = dynamic_cast<const db::Field*>(&o);
    return f && db::inheritsFrom(f->fieldClass(), c);
  });
}

struct DatabaseClasses {
  HostClass dataSet = HostClass::of<db::DataSet>("TDataSet", nullptr);
  HostClass query = HostClass::of<db::Query>("TQuery", &dataSet);
  HostClass table = HostClass::of<db::Table>("TTable", &dataSet);
  std::vector<std::unique_ptr<HostClass>> fields;
  DatabaseClasses() {
    fields.resize(db::kFieldClassCount);
    // Parents come before their descendants in the class order.
    for (int i = 0; i < db::kFieldClassCount; ++i) {
      const auto c = static_cast<db::FieldClass>(i);
      const HostClass* parent = nullptr;
      if (c != db::FieldClass::TField) {
        for (int j = 0; j < i; ++j) {
          const auto p = static_cast<db::FieldClass>(j);
          if (p != c && db::inheritsFrom(c, p)) parent = fields[static_cast<std::size_t>(j)].get();
        }
      }
      fields[static_cast<std::size_t>(i)] = std::make_unique<HostClass>(fieldHostClass(c, parent));
    }
  }
};

const DatabaseClasses& classes() {
  static const DatabaseClasses c;
  return c;
}

template <class T>
T& self(HandleObject* instance) {
  T* t = dynamic_cast<T*>(instance);
  if (!t) engine::raise(kInvalidCast);
  return *t;
}

// A property read and written through T.
template <class T, class Get, class Set>
void property(TfsClassVariable& cls, const char* name, const char* type, Get get, Set set) {
  cls.AddProperty(
      name, type,
      [get](HandleObject* i, const HostClass*, std::string_view) -> Variant {
        return get(self<T>(i));
      },
      [set](HandleObject* i, const HostClass*, std::string_view, const Variant& v) {
        set(self<T>(i), v);
      });
}
template <class T, class Get>
void readOnly(TfsClassVariable& cls, const char* name, const char* type, Get get) {
  cls.AddProperty(
      name, type,
      [get](HandleObject* i, const HostClass*, std::string_view) -> Variant {
        return get(self<T>(i));
      },
      nullptr);
}
template <class T, class Do>
void method(TfsClassVariable& cls, const char* syntax, Do action) {
  cls.AddMethod(syntax,
                [action](HandleObject* i, const HostClass*, std::string_view,
                         Variant& params) -> Variant { return action(self<T>(i), params); });
}

void addDataSetMembers(TfsClassVariable& c) {
  using db::DataSet;
  c.AddConstructor("constructor Create(AOwner: TComponent)",
                   [](HandleObject* i, const HostClass*, std::string_view, Variant&) {
                     return engine::ValueOfObject(i);
                   });
  property<DataSet>(
      c, "Name", "String", [](DataSet& d) { return Variant(d.name()); },
      [](DataSet& d, const Variant& v) { d.setName(v.toString()); });
  property<DataSet>(
      c, "DatabaseName", "String", [](DataSet& d) { return Variant(d.DatabaseName); },
      [](DataSet& d, const Variant& v) { d.DatabaseName = v.toString(); });
  property<DataSet>(
      c, "Active", "Boolean", [](DataSet& d) { return Variant(d.active()); },
      [](DataSet& d, const Variant& v) { d.setActive(v.toBool()); });
  readOnly<DataSet>(c, "RecordCount", "Integer",
                    [](DataSet& d) { return Variant(d.recordCount()); });
  readOnly<DataSet>(c, "RecNo", "Integer", [](DataSet& d) { return Variant(d.recNo()); });
  readOnly<DataSet>(c, "FieldCount", "Integer", [](DataSet& d) { return Variant(d.fieldCount()); });
  readOnly<DataSet>(c, "EOF", "Boolean", [](DataSet& d) { return Variant(d.eof()); });
  readOnly<DataSet>(c, "BOF", "Boolean", [](DataSet& d) { return Variant(d.bof()); });
  using Action = void (DataSet::*)();
  static constexpr std::pair<const char*, Action> kActions[] = {
      {"procedure Open", &DataSet::open},     {"procedure Close", &DataSet::close},
      {"procedure First", &DataSet::first},   {"procedure Next", &DataSet::next},
      {"procedure Prior", &DataSet::prior},   {"procedure Last", &DataSet::last},
      {"procedure Edit", &DataSet::edit},     {"procedure Insert", &DataSet::insert},
      {"procedure Append", &DataSet::insert}, {"procedure Post", &DataSet::post},
      {"procedure Cancel", &DataSet::cancel}, {"procedure Delete", &DataSet::deleteRecord},
  };
  for (const auto& [syntax, action] : kActions)
    method<DataSet>(c, syntax, [action = action](DataSet& d, Variant&) {
      (d.*action)();
      return Variant(0);
    });
  method<DataSet>(c, "function FieldByName(const FieldName: String): TField",
                  [](DataSet& d, Variant& p) {
                    return engine::ValueOfObject(&d.fieldByName(p.getElement(0).toString()));
                  });
  method<DataSet>(c, "function FindField(const FieldName: String): TField",
                  [](DataSet& d, Variant& p) {
                    return engine::ValueOfObject(d.findField(p.getElement(0).toString()));
                  });
  method<DataSet>(c, "function Fields(Index: Integer): TField", [](DataSet& d, Variant& p) {
    const int i = p.getElement(0).toInt();
    if (i < 0 || i >= d.fieldCount())
      throw db::DbError("List index out of bounds (" + std::to_string(i) + ")");
    return engine::ValueOfObject(d.field(i));
  });
}

void addQueryMembers(TfsClassVariable& c) {
  using db::Query;
  readOnly<Query>(c, "SQL", "Variant", [](Query& q) { return engine::ValueOfObject(&q.SQL); });
  property<Query>(
      c, "ParamCheck", "Boolean", [](Query& q) { return Variant(q.ParamCheck); },
      [](Query& q, const Variant& v) { q.ParamCheck = v.toBool(); });
  method<Query>(c, "procedure ExecSQL", [](Query& q, Variant&) {
    q.execSQL();
    return Variant(0);
  });
}

void addTableMembers(TfsClassVariable& c) {
  using db::Table;
  property<Table>(
      c, "TableName", "String", [](Table& t) { return Variant(t.TableName); },
      [](Table& t, const Variant& v) { t.TableName = v.toString(); });
  property<Table>(
      c, "IndexFieldNames", "String", [](Table& t) { return Variant(t.IndexFieldNames); },
      [](Table& t, const Variant& v) { t.IndexFieldNames = v.toString(); });
  property<Table>(
      c, "Filter", "String", [](Table& t) { return Variant(t.Filter); },
      [](Table& t, const Variant& v) { t.Filter = v.toString(); });
  property<Table>(
      c, "Filtered", "Boolean", [](Table& t) { return Variant(t.Filtered); },
      [](Table& t, const Variant& v) { t.Filtered = v.toBool(); });
}

void addFieldMembers(TfsClassVariable& c) {
  using db::Field;
  property<Field>(
      c, "FieldName", "String", [](Field& f) { return Variant(f.FieldName); },
      [](Field& f, const Variant& v) { f.FieldName = v.toString(); });
  property<Field>(
      c, "AsString", "String", [](Field& f) { return Variant(f.asString()); },
      [](Field& f, const Variant& v) { f.setAsString(v.toString()); });
  property<Field>(
      c, "Size", "Integer", [](Field& f) { return Variant(f.Size); },
      [](Field& f, const Variant& v) { f.Size = v.toInt(); });
  property<Field>(
      c, "Calculated", "Boolean", [](Field& f) { return Variant(f.Calculated); },
      [](Field& f, const Variant& v) { f.Calculated = v.toBool(); });
  property<Field>(
      c, "DisplayWidth", "Integer", [](Field& f) { return Variant(f.DisplayWidth); },
      [](Field& f, const Variant& v) { f.DisplayWidth = v.toInt(); });
  property<Field>(
      c, "DisplayLabel", "String", [](Field& f) { return Variant(f.displayLabel()); },
      [](Field& f, const Variant& v) { f.DisplayLabel = v.toString(); });
  readOnly<Field>(c, "Name", "String", [](Field& f) { return Variant(f.name()); });
  readOnly<Field>(c, "DataType", "Integer",
                  [](Field& f) { return Variant(static_cast<int>(f.DataType)); });
  readOnly<Field>(c, "IsNull", "Boolean", [](Field& f) { return Variant(f.isNull()); });
}

}  // namespace

void RegisterDatabaseClasses(engine::TfsScript& parent) {
  const DatabaseClasses& k = classes();
  // A class already registered (the global script keeps them across resets) gets nothing new.
  // Each class item is made, with its members, when a script first uses it.
  using engine::TfsClassVariable;
  parent.AddClassLater(k.dataSet, "TComponent",
                       [](TfsClassVariable& c, std::size_t) { addDataSetMembers(c); });
  parent.AddClassLater(k.query, "TDataSet",
                       [](TfsClassVariable& c, std::size_t) { addQueryMembers(c); });
  parent.AddClassLater(k.table, "TDataSet",
                       [](TfsClassVariable& c, std::size_t) { addTableMembers(c); });
  for (int i = 0; i < db::kFieldClassCount; ++i) {
    const HostClass& fc = *k.fields[static_cast<std::size_t>(i)];
    if (fc.parent())
      parent.AddClassLater(fc, fc.parent()->name());
    else
      parent.AddClassLater(fc, "TComponent",
                           [](TfsClassVariable& c, std::size_t) { addFieldMembers(c); });
  }
}

}  // namespace kv::app
