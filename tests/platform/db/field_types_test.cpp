/*
 * Checks how a declared column type maps to a field type and a size. Also checks the tables of
 * field type names, display names and field classes, and how those classes relate to each other
 * and to the types.
 */
#include "platform/db/field_types.h"

#include <gtest/gtest.h>

namespace kv::db {
namespace {

TEST(FieldTypes, DeclaredTypesGiveTheFieldType) {
  struct Case {
    const char* declared;
    FieldType type;
    int size;
  };
  using enum FieldType;
  // A length in parentheses becomes the size, and a bare char has size 1, while a bare varchar is
  // a memo. numeric(10,2) keeps its second number, 2, as the size. unsigned big int gives
  // ftInteger, unlike bigint, which gives ftLargeint.
  const Case cases[] = {
      {"varchar(30)", ftString, 30},
      {"CHARACTER VARYING(12)", ftString, 12},
      {"char", ftString, 1},
      {"varchar", ftMemo, 0},
      {"TEXT", ftMemo, 0},
      {"smallint", ftSmallint, 0},
      {"integer", ftInteger, 0},
      {"INT", ftInteger, 0},
      {"bigint", ftLargeint, 0},
      {"float", ftFloat, 0},
      {"double precision", ftFloat, 0},
      {"numeric(10,2)", ftBCD, 2},
      {"decimal", ftBCD, 0},
      {"boolean", ftBoolean, 0},
      {"date", ftDate, 0},
      {"time", ftTime, 0},
      {"timestamp", ftDateTime, 0},
      {"timestamp with time zone", ftDateTime, 0},
      {"datetime", ftDateTime, 0},
      {"blob", ftBlob, 0},
      {"unsigned big int", ftInteger, 0},
      {"nvarchar text(5)", ftString, 5},
  };
  for (const auto& c : cases) {
    const auto t = typeOfDeclaration(c.declared);
    ASSERT_TRUE(t) << c.declared;
    EXPECT_EQ(t->type, c.type) << c.declared;
    EXPECT_EQ(t->size, c.size) << c.declared;
  }
  // An empty or blank declaration gives no type at all rather than ftUnknown.
  EXPECT_FALSE(typeOfDeclaration(""));
  EXPECT_FALSE(typeOfDeclaration("  "));
}

TEST(FieldTypes, NamesAndClasses) {
  // Names are looked up by number from 0 to 35; 36 is past the end and gives an empty name.
  EXPECT_EQ(fieldTypeName(0), "ftUnknown");
  EXPECT_EQ(fieldTypeName(16), "ftMemo");
  EXPECT_EQ(fieldTypeName(35), "ftGuid");
  EXPECT_EQ(fieldTypeName(36), "");
  EXPECT_EQ(fieldTypeDisplayName(20), "dBaseOle");
  EXPECT_EQ(fieldTypeDisplayName(34), "Dispatch");
  // inheritsFrom asks whether the first class derives from the second, so it holds one way only;
  // class names match in any case.
  EXPECT_TRUE(inheritsFrom(FieldClass::TSmallintField, FieldClass::TIntegerField));
  EXPECT_TRUE(inheritsFrom(FieldClass::TMemoField, FieldClass::TBlobField));
  EXPECT_FALSE(inheritsFrom(FieldClass::TIntegerField, FieldClass::TSmallintField));
  EXPECT_EQ(fieldClassOfName("tsmallintfield"), FieldClass::TSmallintField);
  EXPECT_EQ(fieldClassOfType(FieldType::ftDate), FieldClass::TDateField);
  EXPECT_EQ(fieldTypeOfClass(FieldClass::TWordField), FieldType::ftWord);
}

}  // namespace
}  // namespace kv::db
