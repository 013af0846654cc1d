// Variant helpers of the function library, on the engine's script value: clearing a value,
// testing it for emptiness and reading the bounds of a two-dimensional array. The OLE bridges
// (the spreadsheet and Rose servers) test their handles with Variant_IsNotEmpty and size the
// arrays they receive with Get_Size_ArrayVariant.
//
//   engine::Variant cells = ...;            // an array with bounds 1..5, 1..3
//   int rows = 0, cols = 0;
//   if (Get_Size_ArrayVariant(cells, rows, cols)) ...   // rows 5, cols 3
//
// Nothing here calls the engine beyond its value type and its error texts.
#pragma once

#include "engine/runtime/values/variant.h"

namespace kv::lib {

// V becomes unassigned (the empty value).
void UnAssignedVariant(engine::Variant& V);

// True unless V is unassigned; a null value counts as not empty.
bool Variant_IsNotEmpty(const engine::Variant& V);

// RowCount and ColCount become 0, then, for a value that is an array, the upper bounds of
// its dimensions 1 and 2 (upper bounds, not lengths: the sheets' arrays are 1-based). True
// when both are at least 1. An array of one dimension raises "Variant array index out of
// bounds" (RowCount then holds its upper bound); an empty value or a scalar gives false.
bool Get_Size_ArrayVariant(const engine::Variant& ArrayVariant, int& RowCount, int& ColCount);

}  // namespace kv::lib
