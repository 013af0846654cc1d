/*
 * Tests the variant helpers: which variants count as assigned, clearing a variant back to
 * unassigned, and reading a two-dimensional array's upper bounds as rows and columns, where a
 * one-dimensional array raises the bounds error.
 */
#include "library/strings/variants.h"

#include <gtest/gtest.h>

#include "engine/runtime/values/errors.h"

namespace kv::lib {
namespace {

using engine::ArrayBound;
using engine::Variant;

TEST(Variants, EmptinessAndClearing) {
  // Only an unassigned variant is empty; null, zero, empty text, false and an empty array all
  // count as set.
  EXPECT_FALSE(Variant_IsNotEmpty(Variant()));
  for (const Variant& v :
       {Variant::null(), Variant(0), Variant(""), Variant(false), Variant::arrayOf({})})
    EXPECT_TRUE(Variant_IsNotEmpty(v)) << v.toString();
  Variant v("text");
  UnAssignedVariant(v);
  EXPECT_TRUE(v.isEmpty());
}

TEST(Variants, ArraySizesAreUpperBounds) {
  struct Case {
    const char* what;
    Variant value;
    bool ok;
    int rows, cols;
  };
  // Non-arrays give 0 and 0. For arrays the upper bounds are written even on failure, and success
  // needs both to be positive: "0..0 x 0..4" reports 0 and 4 with false, and a third dimension is
  // ignored.
  const Case cases[] = {
      {"unassigned", Variant(), false, 0, 0},
      {"null", Variant::null(), false, 0, 0},
      {"a number", Variant(5), false, 0, 0},
      {"a text", Variant("1..5"), false, 0, 0},
      {"a sheet's 1..5 x 1..3", Variant::createArray({{1, 5}, {1, 3}}, engine::varVariant), true, 5,
       3},
      {"0..0 x 0..4", Variant::createArray({{0, 0}, {0, 4}}, engine::varVariant), false, 0, 4},
      {"0..2 x 0..0", Variant::createArray({{0, 2}, {0, 0}}, engine::varInteger), false, 2, 0},
      {"-3..-1 x 1..2", Variant::createArray({{-3, -1}, {1, 2}}, engine::varVariant), false, -1, 2},
      {"three dimensions", Variant::createArray({{1, 2}, {1, 3}, {1, 4}}, engine::varVariant), true,
       2, 3},
  };
  for (const Case& c : cases) {
    int rows = 99, cols = 99;
    EXPECT_EQ(Get_Size_ArrayVariant(c.value, rows, cols), c.ok) << c.what;
    EXPECT_EQ(rows, c.rows) << c.what;
    EXPECT_EQ(cols, c.cols) << c.what;
  }
}

TEST(Variants, OneDimensionRaisesTheBoundsError) {
  int rows = 99, cols = 99;
  try {
    Get_Size_ArrayVariant(Variant::arrayOf({Variant(1), Variant(2)}), rows, cols);
    FAIL() << "no error";
  } catch (const engine::ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), engine::msg::kVarArrayBounds);
  }
  // The first bound is already stored before the error is raised.
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 0);
}

}  // namespace
}  // namespace kv::lib
