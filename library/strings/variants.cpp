/*
 * Small helpers over engine::Variant: reset to a default value, test for non-empty, and read an
 * array's high bounds in dimensions 1 and 2.
 */
#include "library/strings/variants.h"

namespace kv::lib {

void UnAssignedVariant(engine::Variant& V) {
  V = engine::Variant();
}

bool Variant_IsNotEmpty(const engine::Variant& V) {
  return !V.isEmpty();
}

bool Get_Size_ArrayVariant(const engine::Variant& ArrayVariant, int& RowCount, int& ColCount) {
  RowCount = 0;
  ColCount = 0;
  if (ArrayVariant.isEmpty() || !ArrayVariant.isArray()) return false;
  RowCount = ArrayVariant.arrayHighBound(1);
  ColCount = ArrayVariant.arrayHighBound(2);
  // Both outputs stay 0 for an empty or non-array value; otherwise they hold the bounds even when
  // this returns false.
  return RowCount >= 1 && ColCount >= 1;
}

}  // namespace kv::lib
