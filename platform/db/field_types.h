// Field types, field classes and the table that gives a column its type from its declared
// SQL type. Pure data and functions; the drivers' side is in connection.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::db {

// ORDER: the 36 types with their ordinals 0..35; kFieldTypeNames and kFieldTypeDisplayNames in
// field_types.cpp follow it.
enum class FieldType : std::uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
};
inline constexpr int kFieldTypeCount = 36;

// "ftString"; "" for an ordinal above 35.
std::string_view fieldTypeName(int ordinal);
// "String", "dBaseOle"...; "" for an ordinal above 35.
std::string_view fieldTypeDisplayName(int ordinal);

// ORDER: the field classes; kFieldClasses in field_types.cpp follows it.
enum class FieldClass : std::uint8_t {
  TField,
  TStringField,
  TSmallintField,
  TIntegerField,
  TWordField,
  TLargeintField,
  TAutoIncField,
  TFloatField,
  TCurrencyField,
  TBCDField,
  TBooleanField,
  TDateTimeField,
  TDateField,
  TTimeField,
  TBytesField,
  TVarBytesField,
  TBlobField,
  TMemoField,
  TGraphicField,
};
inline constexpr int kFieldClassCount = 19;

std::string_view fieldClassName(FieldClass c);
// The class of that name (ASCII case-blind), nullopt when none.
std::optional<FieldClass> fieldClassOfName(std::string_view name);
// True when c is base or descends from it.
bool inheritsFrom(FieldClass c, FieldClass base);
// The class the layer makes for a column of type t, and the type of a field of class c.
FieldClass fieldClassOfType(FieldType t);
FieldType fieldTypeOfClass(FieldClass c);

// A column's type from its declared SQL type ("varchar(30)", "INTEGER", "timestamp with time
// zone"); nullopt for an empty declaration (the first value's kind decides then).
struct DeclaredType {
  FieldType type = FieldType::ftUnknown;
  int size = 0;
};
std::optional<DeclaredType> typeOfDeclaration(std::string_view declared);

}  // namespace kv::db
