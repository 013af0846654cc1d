// The database functions and the script classes of the dataset layer: TDataSet, TQuery,
// TTable, TField and its classes. Datasets, fields and lists arrive as ids; 0 is nil, an
// object of another class is the platform's invalid-cast error.
#include <string>

#include "app/dispatch/binding_table.h"
#include "app/dispatch/host_members.h"
#include "app/dispatch/registration.h"
#include "engine/runtime/items.h"
#include "engine/runtime/values/errors.h"
#include "library/db/db_dialogs.h"
#include "library/db/db_helpers.h"
#include "library/db/db_results.h"
#include "library/db/sql_builders.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "platform/db/dataset.h"

namespace kv::app {
namespace {

using namespace args;
using engine::Variant;

// The object of an id as T: nullptr for 0; a dead id or another class raises.
template <class T>
T* objectAs(std::int32_t id) {
  // The id goes through the engine's own value lookup; a null object means nil, and nullptr is
  // passed on to the library routine unchanged.
  HandleObject* object = engine::ObjectOfValue(Variant(id));
  if (!object) return nullptr;
  // The dynamic_cast accepts T or any class derived from T, so a TQuery or TTable id passes where
  // a TDataSet is wanted.
  T* typed = dynamic_cast<T*>(object);
  if (!typed) engine::raise(engine::msg::kInvalidCast);
  return typed;
}

// The pointer is passed on unchecked; the routine receives whatever lib::listOf gives for the id,
// which can be nullptr.
LineList* listAt(std::int32_t id) {
  return lib::listOf(id);
}

// The grid as the script's array [1..rows, 1..cols] of Variant: the names row, then the
// records' texts.
Variant arrayOfGrid(lib::ResultGrid grid) {
  // The grid is taken by value so that its cell texts can be moved into the array instead of
  // copied.
  Variant a = Variant::createArray({{1, grid.rows}, {1, grid.cols}}, engine::varVariant);
  std::span<Variant> elements = a.mutableArrayElements();
  const auto rows = static_cast<std::size_t>(grid.rows);
  // The grid's cells are row-major (r * cols + c), but the array's flat span puts the first index
  // fastest (c * rows + r). With 2 rows and 3 cols, cell r=0, c=1 is cells[1] and lands at
  // elements[2], which is the script's a[1, 2].
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < static_cast<std::size_t>(grid.cols); ++c)
      elements[c * rows + r] =
          Variant(std::move(grid.cells[r * static_cast<std::size_t>(grid.cols) + c]));
  return a;
}

}  // namespace

// Each binding converts the script's arguments as its template lists them: Trimmed texts, list ids
// as LineList*, and plain texts as given. It then calls the lib routine of the same name.
void wireDatabaseFunctions(BindingTable& t) {
  // The dispatcher trims the four texts; the routine blank-trims them again.
  t.add("DB_GetFieldValue", bindWith<&lib::DB_GetFieldValue, Trimmed, Trimmed, Trimmed, Trimmed>());
  // The declared fn is not passed on: the statement selects every field.
  t.add("DB_GetRecValue",
        bind([](const std::string& an, const std::string& tn, const std::string&,
                const std::string& sFilter, std::int32_t ListRes, const std::string& fn_none_Load) {
          // The unnamed third parameter keeps the script's six argument positions. ListRes is
          // resolved to a list or nil, and fn_none_Load is passed untrimmed.
          return lib::DB_GetRecValue(an, tn, sFilter, listAt(ListRes), fn_none_Load);
        }));
  // Unlike most bindings here, GroupBy and OrderBy pass their texts untrimmed; only the last
  // argument is converted, from a list id.
  t.add("DB_GroupBy",
        bindWith<&lib::DB_GroupBy, const std::string&, const std::string&, const std::string&,
                 const std::string&, const std::string&, const std::string&, kv::LineList*>());
  t.add("DB_OrderBy",
        bindWith<&lib::DB_OrderBy, const std::string&, const std::string&, const std::string&,
                 const std::string&, const std::string&, kv::LineList*>());
  t.add("DB_GetFieldNames",
        bindWith<&lib::DB_GetFieldNames, const std::string&, const std::string&, kv::LineList*>());
  t.add("DB_SQL_Open_to_Variant",
        bind([](Trimmed an, std::int32_t SQLtext, Trimmed sFN_none_Load) -> Variant {
          // SQLtext arrives as an integer and is handed to the routine as it is.
          std::optional<lib::ResultGrid> grid =
              lib::DB_SQL_Open_to_Variant(an, SQLtext, sFN_none_Load);
          // An empty optional gives an unassigned Variant, so the script receives no array at all
          // rather than an empty one.
          return grid ? arrayOfGrid(std::move(*grid)) : Variant();
        }));
  t.add("DB_SQL_Open_to_SDF",
        bindWith<&lib::DB_SQL_Open_to_SDF, Trimmed, std::int32_t, std::int32_t>());
  t.add("DB_SQL_Open_to_PHP", bindWith<&lib::DB_SQL_Open_to_PHP, Trimmed, std::int32_t,
                                       std::int32_t, std::int32_t, std::int32_t>());
  t.add("Query_View", bind([](Trimmed Head, std::int32_t Q) {
          // Q goes through objectAs, so 0 reaches the routine as nullptr and an id of another
          // class raises before the routine runs.
          return lib::Query_View(Head, objectAs<db::Query>(Q));
        }));
  t.add("DB_Table_Edit",
        bindWith<&lib::DB_Table_Edit, Trimmed, Trimmed, Trimmed, Trimmed, Trimmed>());
  t.add("DB_SQL_ExportTo", bindWith<&lib::DB_SQL_ExportTo, Trimmed, kv::LineList*, Trimmed>());
  t.add("DB_ExecSQL", bindWith<&lib::DB_ExecSQL, Trimmed, kv::LineList*>());
  t.add("Query_Clear", bind([](std::int32_t Q) { lib::Query_Clear(objectAs<db::Query>(Q)); }));
  t.add("Table_Clear", bind([](std::int32_t T, bool YesPOST) {
          // T must be a TTable; a TQuery id raises the invalid-cast error here.
          lib::Table_Clear(objectAs<db::Table>(T), YesPOST);
        }));
  t.add("DB_RecordCount",
        bind([](std::int32_t DS) { return lib::DB_RecordCount(objectAs<db::DataSet>(DS)); }));
  t.add("DB_TField_Attr_Assign", bind([](std::int32_t T, std::int32_t DS, int SizeF, bool YesCalc) {
          // Each id is checked against its own class, a field and a dataset, before the routine is
          // called.
          return lib::DB_TField_Attr_Assign(objectAs<db::Field>(T), objectAs<db::DataSet>(DS),
                                            SizeF, YesCalc);
        }));
  t.add("DB_TField_Create", bind([](Trimmed FieldName, Trimmed FieldClassName, std::int32_t DS,
                                    int SizeF, int YesCalc, std::int32_t ListParam) {
          // YesCalc stays an int here, not a bool. The field the routine returns is turned back
          // into a script value with ValueOfObject.
          return engine::ValueOfObject(lib::DB_TField_Create(FieldName, FieldClassName,
                                                             objectAs<db::DataSet>(DS), SizeF,
                                                             YesCalc, listAt(ListParam)));
        }));
  // The prototype says integer; the script receives the routine's boolean.
  t.add("DB_GetAliasBDE5_Info", bindWith<&lib::DB_GetAliasBDE5_Info, Trimmed, kv::LineList*>());
  t.add("DB_TFieldType_to_String",
        bind([](std::uint8_t T) { return lib::Trim(lib::DB_TFieldType_to_String(T)); }));
  t.add("DB_String_to_TFieldType", bindWith<&lib::DB_String_to_TFieldType, Trimmed>());
  t.add("DB_TFieldType_to_Integer", bindFn<&lib::DB_TFieldType_to_Integer>());
  t.add("DB_GetFieldType", bind([](std::int32_t F) {
          // F must be a field or nil; the type text is trimmed.
          return lib::Trim(lib::DB_GetFieldType(objectAs<db::Field>(F)));
        }));
  // Parameter checking of the query is off (the routine's own).
  t.add("DB_PutFieldValue", bindFn<&lib::DB_PutFieldValue>());
  t.add("DB_PutMemoFieldValue",
        bindWith<&lib::DB_PutMemoFieldValue, Trimmed, Trimmed, Trimmed, Trimmed, Trimmed, bool>());
  t.add("DB_UpdateRecValue",
        bindWith<&lib::DB_UpdateRecValue, Trimmed, Trimmed, Trimmed, kv::LineList*>());
  t.add("DB_InsertRecValue", bindWith<&lib::DB_InsertRecValue, Trimmed, Trimmed, kv::LineList*>());
  t.add("DB_DeleteRecords", bindWith<&lib::DB_DeleteRecords, Trimmed, Trimmed, Trimmed>());
}

// ---- script classes

namespace {

using engine::HostClass;
using engine::TfsClassVariable;

// A field class: its objects are fields of that class or of a descendant.
HostClass fieldHostClass(db::FieldClass c, const HostClass* parent) {
  // The empty braces give the class no members of its own. The lambda decides whether a host
  // object belongs to this class.
  return HostClass(std::string(db::fieldClassName(c)), parent, {}, [c](const HandleObject& o) {
    const auto* f = dynamic_cast<const db::Field*>(&o);
    // The test reads the field's fieldClass() value, not its C++ type, so an object of a derived
    // field class passes the check of each class it inherits from.
    return f && db::inheritsFrom(f->fieldClass(), c);
  });
}

// query and table hold the address of dataSet, and each field class holds its parent's address.
// The struct is therefore built once in place by classes() and must not be copied.
struct DatabaseClasses {
  HostClass dataSet = HostClass::of<db::DataSet>("TDataSet", nullptr);
  HostClass query = HostClass::of<db::Query>("TQuery", &dataSet);
  HostClass table = HostClass::of<db::Table>("TTable", &dataSet);
  // The HostClass objects are held through unique_ptr so that their addresses stay fixed;
  // descendants keep pointers to their parents.
  std::vector<std::unique_ptr<HostClass>> fields;
  DatabaseClasses() {
    // Every slot is created up front so that it can be filled by index, and so that earlier slots
    // can be read while later ones are built.
    fields.resize(db::kFieldClassCount);
    // Parents come before their descendants in the class order.
    for (int i = 0; i < db::kFieldClassCount; ++i) {
      const auto c = static_cast<db::FieldClass>(i);
      const HostClass* parent = nullptr;
      // TField is the root and gets no parent. For every other class, p != c keeps a class from
      // being its own parent.
      if (c != db::FieldClass::TField) {
        for (int j = 0; j < i; ++j) {
          const auto p = static_cast<db::FieldClass>(j);
          // The scan keeps the last ancestor found. Because ancestors come before descendants,
          // every other ancestor of c is an ancestor of its direct parent and so comes earlier;
          // the last one found is therefore the direct parent.
          if (p != c && db::inheritsFrom(c, p)) parent = fields[static_cast<std::size_t>(j)].get();
        }
      }
      // fieldHostClass returns by value; the copy is moved to the heap so that its address can be
      // used as a later class's parent.
      fields[static_cast<std::size_t>(i)] = std::make_unique<HostClass>(fieldHostClass(c, parent));
    }
  }
};

const DatabaseClasses& classes() {
  // A function-local static is built once, on the first call, and C++ makes that first build
  // thread-safe. Every later call shares the same descriptions.
  static const DatabaseClasses c;
  return c;
}

using members::classProperty;
using members::self;

template <class T, class Do>
void method(TfsClassVariable& cls, const char* syntax, Do action) {
  // self<T>(i) turns the engine's instance handle into T&. The class pointer and member name the
  // engine supplies are ignored.
  cls.AddMethod(syntax,
                [action](HandleObject* i, const HostClass*, std::string_view,
                         Variant& params) -> Variant { return action(self<T>(i), params); });
}

void addDataSetMembers(TfsClassVariable& c) {
  using db::DataSet;
  c.AddConstructor("constructor Create(AOwner: TComponent)",
                   [](HandleObject* i, const HostClass*, std::string_view, Variant&) {
                     // The constructor builds nothing: it returns the handle the engine passes in,
                     // and AOwner is never read.
                     return engine::ValueOfObject(i);
                   });
  classProperty<&DataSet::name, &DataSet::setName>(c, "Name", "String");
  // Where the same member is named twice, it serves both reading and writing.
  classProperty<&DataSet::DatabaseName, &DataSet::DatabaseName>(c, "DatabaseName", "String");
  classProperty<&DataSet::active, &DataSet::setActive>(c, "Active", "Boolean");
  // Properties given only one member are read-only: RecordCount, RecNo, FieldCount, EOF and BOF
  // have no setter.
  classProperty<&DataSet::recordCount>(c, "RecordCount", "Integer");
  classProperty<&DataSet::recNo>(c, "RecNo", "Integer");
  classProperty<&DataSet::fieldCount>(c, "FieldCount", "Integer");
  classProperty<&DataSet::eof>(c, "EOF", "Boolean");
  classProperty<&DataSet::bof>(c, "BOF", "Boolean");
  using Action = void (DataSet::*)();
  // Append is bound to DataSet::insert, the same member as Insert.
  static constexpr std::pair<const char*, Action> kActions[] = {
      {"procedure Open", &DataSet::open},     {"procedure Close", &DataSet::close},
      {"procedure First", &DataSet::first},   {"procedure Next", &DataSet::next},
      {"procedure Prior", &DataSet::prior},   {"procedure Last", &DataSet::last},
      {"procedure Edit", &DataSet::edit},     {"procedure Insert", &DataSet::insert},
      {"procedure Append", &DataSet::insert}, {"procedure Post", &DataSet::post},
      {"procedure Cancel", &DataSet::cancel}, {"procedure Delete", &DataSet::deleteRecord},
  };
  // The pointer is copied into each lambda by an init-capture, because structured bindings cannot
  // be captured directly before C++20.
  for (const auto& [syntax, action] : kActions)
    method<DataSet>(c, syntax, [action = action](DataSet& d, Variant&) {
      (d.*action)();
      // Every procedure returns 0 as its value.
      return Variant(0);
    });
  method<DataSet>(c, "function FieldByName(const FieldName: String): TField",
                  [](DataSet& d, Variant& p) {
                    // FieldByName takes the address of the reference fieldByName returns.
                    // FindField, below, passes findField's pointer straight on.
                    return engine::ValueOfObject(&d.fieldByName(p.getElement(0).toString()));
                  });
  method<DataSet>(c, "function FindField(const FieldName: String): TField",
                  [](DataSet& d, Variant& p) {
                    return engine::ValueOfObject(d.findField(p.getElement(0).toString()));
                  });
  method<DataSet>(c, "function Fields(Index: Integer): TField", [](DataSet& d, Variant& p) {
    const int i = p.getElement(0).toInt();
    // The index is 0-based. With 3 fields, index 3 raises DbError with the message "List index out
    // of bounds (3)".
    if (i < 0 || i >= d.fieldCount())
      throw db::DbError("List index out of bounds (" + std::to_string(i) + ")");
    return engine::ValueOfObject(d.field(i));
  });
}

void addQueryMembers(TfsClassVariable& c) {
  using db::Query;
  c.AddProperty(
      "SQL", "Variant",
      [](HandleObject* i, const HostClass*, std::string_view) {
        // The property has no setter, but it returns the dataset's SQL member object itself, so a
        // script changes the query text through that object.
        return engine::ValueOfObject(&self<Query>(i).SQL);
      },
      nullptr);
  classProperty<&Query::ParamCheck, &Query::ParamCheck>(c, "ParamCheck", "Boolean");
  // ExecSQL returns 0, like the other procedures.
  method<Query>(c, "procedure ExecSQL", [](Query& q, Variant&) {
    q.execSQL();
    return Variant(0);
  });
}

void addTableMembers(TfsClassVariable& c) {
  using db::Table;
  // All four table properties are read-write, each on a single member.
  classProperty<&Table::TableName, &Table::TableName>(c, "TableName", "String");
  classProperty<&Table::IndexFieldNames, &Table::IndexFieldNames>(c, "IndexFieldNames", "String");
  classProperty<&Table::Filter, &Table::Filter>(c, "Filter", "String");
  classProperty<&Table::Filtered, &Table::Filtered>(c, "Filtered", "Boolean");
}

void addFieldMembers(TfsClassVariable& c) {
  using db::Field;
  classProperty<&Field::FieldName, &Field::FieldName>(c, "FieldName", "String");
  // AsString reads through asString() and writes through setAsString().
  classProperty<&Field::asString, &Field::setAsString>(c, "AsString", "String");
  classProperty<&Field::Size, &Field::Size>(c, "Size", "Integer");
  classProperty<&Field::Calculated, &Field::Calculated>(c, "Calculated", "Boolean");
  classProperty<&Field::DisplayWidth, &Field::DisplayWidth>(c, "DisplayWidth", "Integer");
  // DisplayLabel is read through displayLabel() but written to the DisplayLabel member.
  classProperty<&Field::displayLabel, &Field::DisplayLabel>(c, "DisplayLabel", "String");
  // Name, IsNull and DataType have no setter.
  classProperty<&Field::name>(c, "Name", "String");
  c.AddProperty(
      "DataType", "Integer",
      [](HandleObject* i, const HostClass*, std::string_view) {
        // The field type is handed to the script as its integer value.
        return Variant(static_cast<int>(self<Field>(i).DataType));
      },
      nullptr);
  classProperty<&Field::isNull>(c, "IsNull", "Boolean");
}

}  // namespace

void RegisterDatabaseClasses(engine::TfsScript& parent) {
  // All the host class descriptions come from the one shared instance.
  const DatabaseClasses& k = classes();
  // A class already registered (the global script keeps them across resets) gets nothing new.
  // Each class item is made, with its members, when a script first uses it.
  using engine::TfsClassVariable;
  // TDataSet is registered under TComponent, and TQuery and TTable under TDataSet.
  parent.AddClassLater(k.dataSet, "TComponent",
                       [](TfsClassVariable& c, std::size_t) { addDataSetMembers(c); });
  parent.AddClassLater(k.query, "TDataSet",
                       [](TfsClassVariable& c, std::size_t) { addQueryMembers(c); });
  parent.AddClassLater(k.table, "TDataSet",
                       [](TfsClassVariable& c, std::size_t) { addTableMembers(c); });
  for (int i = 0; i < db::kFieldClassCount; ++i) {
    const HostClass& fc = *k.fields[static_cast<std::size_t>(i)];
    // Only the root field class (the one without a parent) is registered with addFieldMembers,
    // under TComponent. Every other field class is registered under its parent's name and adds no
    // members of its own. Because of the class order, each parent is registered before its
    // descendants.
    if (fc.parent())
      parent.AddClassLater(fc, fc.parent()->name());
    else
      parent.AddClassLater(fc, "TComponent",
                           [](TfsClassVariable& c, std::size_t) { addFieldMembers(c); });
  }
}

}  // namespace kv::app
