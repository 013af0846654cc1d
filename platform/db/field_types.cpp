/*
 * Maps field types and field classes to their names and to each other, and derives a column's type
 * and size from its declared SQL type. Each table is indexed by the ordinal of its enum, so its
 * entries must stay in enum order. typeOfDeclaration normalises the declaration first: upper case,
 * the size taken out, options and blanks dropped. It then looks for an exact name in kDeclared
 * and, failing that, matches words inside the name.
 */
#include "platform/db/field_types.h"

#include <array>
#include <cstdlib>

#include "platform/cp1251.h"

namespace kv::db {
namespace {

// ORDER: FieldType.
constexpr std::array<std::string_view, kFieldTypeCount> kFieldTypeNames = {
    "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
    "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
    "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
    "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
    "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid",
};
// ORDER: FieldType.
constexpr std::array<std::string_view, kFieldTypeCount> kFieldTypeDisplayNames = {
    "Unknown",    "String",     "SmallInt", "Integer",     "Word",      "Boolean",
    "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
    "Bytes",      "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
    "FmtMemo",    "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor",    "FixedChar",
    "WideString", "LargeInt",   "ADT",      "Array",       "Reference", "DataSet",
    "OraBlob",    "OraClob",    "Variant",  "Interface",   "Dispatch",  "Guid",
};

// One entry per FieldClass: its name, its parent for inheritsFrom, and the FieldType that
// fieldTypeOfClass gives and fieldClassOfType searches for.
struct ClassRow {
  std::string_view name;
  FieldClass parent;  // TField for TField itself
  FieldType type;     // the type of a field of the class
};
using enum FieldType;
// ORDER: FieldClass.
constexpr std::array<ClassRow, kFieldClassCount> kFieldClasses = {{
    {"TField", FieldClass::TField, ftUnknown},
    {"TStringField", FieldClass::TField, ftString},
    {"TSmallintField", FieldClass::TIntegerField, ftSmallint},
    {"TIntegerField", FieldClass::TField, ftInteger},
    {"TWordField", FieldClass::TIntegerField, ftWord},
    {"TLargeintField", FieldClass::TField, ftLargeint},
    {"TAutoIncField", FieldClass::TIntegerField, ftAutoInc},
    {"TFloatField", FieldClass::TField, ftFloat},
    {"TCurrencyField", FieldClass::TFloatField, ftCurrency},
    {"TBCDField", FieldClass::TField, ftBCD},
    {"TBooleanField", FieldClass::TField, ftBoolean},
    {"TDateTimeField", FieldClass::TField, ftDateTime},
    {"TDateField", FieldClass::TDateTimeField, ftDate},
    {"TTimeField", FieldClass::TDateTimeField, ftTime},
    {"TBytesField", FieldClass::TField, ftBytes},
    {"TVarBytesField", FieldClass::TBytesField, ftVarBytes},
    {"TBlobField", FieldClass::TField, ftBlob},
    {"TMemoField", FieldClass::TBlobField, ftMemo},
    {"TGraphicField", FieldClass::TBlobField, ftGraphic},
}};

// No bounds check: c must be a valid FieldClass, since the enum indexes kFieldClasses directly.
const ClassRow& row(FieldClass c) {
  return kFieldClasses[static_cast<std::size_t>(c)];
}

// Declared type names, upper-cased and without their size, to the type.
struct DeclRow {
  std::string_view name;
  FieldType type;
};
// Matched only against the whole normalised name, so "VARCHAR(30)" must already be reduced to
// "VARCHAR".
constexpr DeclRow kDeclared[] = {
    {"CHAR", ftString},
    {"VARCHAR", ftString},
    {"NCHAR", ftString},
    {"NVARCHAR", ftString},
    {"CHARACTER", ftString},
    {"CHARACTER VARYING", ftString},
    {"BPCHAR", ftString},
    {"VARYING CHARACTER", ftString},
    {"NATIVE CHARACTER", ftString},
    {"TEXT", ftMemo},
    {"CLOB", ftMemo},
    {"SMALLINT", ftSmallint},
    {"INT2", ftSmallint},
    {"TINYINT", ftSmallint},
    {"INTEGER", ftInteger},
    {"INT", ftInteger},
    {"INT4", ftInteger},
    {"MEDIUMINT", ftInteger},
    {"BIGINT", ftLargeint},
    {"INT8", ftLargeint},
    {"FLOAT", ftFloat},
    {"REAL", ftFloat},
    {"DOUBLE", ftFloat},
    {"DOUBLE PRECISION", ftFloat},
    {"FLOAT4", ftFloat},
    {"FLOAT8", ftFloat},
    {"NUMERIC", ftBCD},
    {"DECIMAL", ftBCD},
    {"MONEY", ftCurrency},
    {"BOOLEAN", ftBoolean},
    {"BOOL", ftBoolean},
    {"DATE", ftDate},
    {"TIME", ftTime},
    {"TIMESTAMP", ftDateTime},
    {"DATETIME", ftDateTime},
    {"BLOB", ftBlob},
    {"BYTEA", ftBlob},
    {"UUID", ftGuid},
};

}  // namespace

// Any ordinal outside 0..35, negative ones included, gives an empty view rather than indexing out
// of range.
std::string_view fieldTypeName(int ordinal) {
  return ordinal >= 0 && ordinal < kFieldTypeCount
             ? kFieldTypeNames[static_cast<std::size_t>(ordinal)]
             : std::string_view();
}

std::string_view fieldTypeDisplayName(int ordinal) {
  return ordinal >= 0 && ordinal < kFieldTypeCount
             ? kFieldTypeDisplayNames[static_cast<std::size_t>(ordinal)]
             : std::string_view();
}

std::string_view fieldClassName(FieldClass c) {
  return row(c).name;
}

// A linear search whose index becomes the class, which holds only while kFieldClasses follows the
// FieldClass order.
std::optional<FieldClass> fieldClassOfName(std::string_view name) {
  for (std::size_t i = 0; i < kFieldClasses.size(); ++i)
    if (cp1251::sameTextAscii(kFieldClasses[i].name, name)) return static_cast<FieldClass>(i);
  return std::nullopt;
}

// Walks up the parent chain until it meets base or reaches TField, whose parent is itself. For
// example, TSmallintField goes to TIntegerField and then to TField, so it inherits from both.
bool inheritsFrom(FieldClass c, FieldClass base) {
  for (;;) {
    if (c == base) return true;
    if (c == FieldClass::TField) return false;
    c = row(c).parent;
  }
}

// Starts at 1 to skip TField's ftUnknown entry. ftUnknown therefore falls through to TField like
// every unmatched type. Each listed type appears once, so the first match is the only one.
FieldClass fieldClassOfType(FieldType t) {
  for (std::size_t i = 1; i < kFieldClasses.size(); ++i)
    if (kFieldClasses[i].type == t) return static_cast<FieldClass>(i);
  if (t == ftFixedChar || t == ftWideString) return FieldClass::TStringField;
  if (t == ftFmtMemo || t == ftOraClob) return FieldClass::TMemoField;
  if (t == ftOraBlob || t == ftTypedBinary) return FieldClass::TBlobField;
  return FieldClass::TField;
}

FieldType fieldTypeOfClass(FieldClass c) {
  return row(c).type;
}

// The size is kept from the parenthesised part before anything else is erased.
std::optional<DeclaredType> typeOfDeclaration(std::string_view declared) {
  std::string d = cp1251::upperAscii(declared);
  // The size: the first number in parentheses; the rest of the declaration goes.
  int size = 0;
  if (const auto open = d.find('('); open != std::string::npos) {
    // atoi reads the leading digits, so "varchar(30)" gives 30, and a non-numeric "(max)" gives 0.
    size = std::atoi(d.c_str() + open + 1);
    d.erase(open);
  }
  // "timestamp with time zone", "character varying": the words before any option.
  for (const std::string_view suffix : {" WITH TIME ZONE", " WITHOUT TIME ZONE", " UNSIGNED"})
    if (const auto p = d.find(suffix); p != std::string::npos) d.erase(p);
  while (!d.empty() && static_cast<unsigned char>(d.back()) <= 32) d.pop_back();
  while (!d.empty() && static_cast<unsigned char>(d.front()) <= 32) d.erase(0, 1);
  // A declaration that is only a size, such as "(10)", is empty here too and also gives nullopt.
  if (d.empty()) return std::nullopt;
  for (const DeclRow& r : kDeclared) {
    if (r.name != d) continue;
    // "varchar(30)" gives {ftString, 30}. "VARCHAR" without a size becomes {ftMemo, 0}, while
    // "CHAR" alone gives {ftString, 1}.
    if (r.type == ftString) {
      if (size > 0) return DeclaredType{ftString, size};
      // A character type without a length holds any text; CHAR alone is one character.
      return d == "CHAR" || d == "CHARACTER" || d == "NCHAR" ? DeclaredType{ftString, 1}
                                                             : DeclaredType{ftMemo, 0};
    }
    // For BCD the size field holds the scale, not the precision.
    if (r.type == ftBCD) {
      // The scale is the second number: numeric(10,2) has 2 decimals.
      const auto comma = declared.find(',');
      // The comma is looked up in the original declaration, not in d. "numeric(10,2)" gives
      // {ftBCD, 2}, and "NUMERIC" alone gives {ftBCD, 0}.
      return DeclaredType{ftBCD, comma == std::string_view::npos
                                     ? 0
                                     : std::atoi(std::string(declared.substr(comma + 1)).c_str())};
    }
    return DeclaredType{r.type, 0};
  }
  // Any other name takes the type its words suggest, by SQLite's affinity rules.
  if (d.find("INT") != std::string::npos) return DeclaredType{ftInteger, 0};
  // Reached only after the INT test fails, so a name holding both words, such as "INTTEXT", is
  // still an integer.
  if (d.find("CHAR") != std::string::npos || d.find("CLOB") != std::string::npos ||
      d.find("TEXT") != std::string::npos)
    return size > 0 ? DeclaredType{ftString, size} : DeclaredType{ftMemo, 0};
  // No size is kept for binary types; "BLOB" itself was already matched exactly, so this catches
  // names like "LONGBLOB".
  if (d.find("BLOB") != std::string::npos) return DeclaredType{ftBlob, 0};
  // "FLOA" and "DOUB" are prefixes, so "FLOATING" and "DOUBLEWORD" both become ftFloat.
  if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
      d.find("DOUB") != std::string::npos)
    return DeclaredType{ftFloat, 0};
  // The fallback for any name with none of these words, such as "JSON", is BCD with scale 0.
  return DeclaredType{ftBCD, 0};
}

}  // namespace kv::db
