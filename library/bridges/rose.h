// The Rational Rose bridge: starting Rose and opening a model file, getting or loading the
// current model, switching it between read-only and modifiable, and fetching the collections
// of classes, categories and packages of the model or of one category. Every call goes
// through the late-binding channel (engine/runtime/values/dispatch.h) by member name; the
// collections come back as Rose's own objects, which scripts walk with Count and GetAt.
//
//   Variant rose = RRose_Open(true, "/models/shop.mdl", true);   // visible, model read-only
//   Variant classes = RRose_Classes_List_Get(rose, "");           // every class of the model
//   Variant packages = RRose_Packages_List_Get(rose, "");         // the nested categories
//   RRose_Close(rose);                                            // UnLoad, hide, Exit
//
// A handle is a script value; it counts as linked when it is not empty (a Null one counts
// as linked and fails at its first call). An unlinked handle, an empty name and a missing
// file give the neutral result (empty or false) without a call. Whatever Rose answers is
// outside input: an empty value where an object is due gives the neutral result, a value that
// is no object raises "Invalid variant type conversion" at the next call, a count that does
// not convert raises the conversion error. Rose's own errors arrive as "OLE error %08X:
// <member>" and are not caught. Texts are CP1251; names and identifiers are trimmed (codes
// up to 32 at both ends).
#pragma once

#include <string_view>

#include "engine/runtime/values/variant.h"

namespace kv::lib {

// A new instance of "Rose.Application" (the result). When fn_Model names an existing file,
// OpenRoseModel(fn_Model, False) opens it and the model it answers gets
// Modifiable(not YesReadOnly). Last, Visible := YesVisible. No such ProgID raises "Invalid
// class string".
engine::Variant RRose_Open(bool YesVisible, std::string_view fn_Model, bool YesReadOnly);

// When linked: UnLoad on the current model (when there is one), then Visible := False and
// Exit. The caller's handle keeps its value.
void RRose_Close(const engine::Variant& RRose);

// The application's CurrentModel; empty for an unlinked handle.
engine::Variant RRose_Model_Get(const engine::Variant& RRose);

// OpenModel(fn_Model) when fn_Model names an existing file, with Modifiable(not YesReadOnly)
// on the model it answers; empty otherwise.
engine::Variant RRose_Model_Load(const engine::Variant& RRose, std::string_view fn_Model,
                                 bool YesReadOnly);

// Modifiable(False) (Set) or Modifiable(True) (Reset) on the current model: true when there
// was one to call it on.
bool RRose_Model_Set_ReadOnly(const engine::Variant& RRose);
bool RRose_Model_Reset_ReadOnly(const engine::Variant& RRose);

// GetAllClasses or GetAllCategories of the current model (an empty identifier) or of the
// category FindItemWithID(sIDRRoseCategory) finds; empty when there is no model or no such
// category.
engine::Variant RRose_Classes_List_Get(const engine::Variant& RRose,
                                       std::string_view sIDRRoseCategory);
engine::Variant RRose_Categories_List_Get(const engine::Variant& RRose,
                                          std::string_view sIDRRoseCategory);

// The collection RRose_Categories_List_Get answers, with every top-level category removed
// from it in place (Remove on the collection). The walk reads Count anew at each step and
// ends when a Remove does not lower the count, so a server that refuses a removal cannot
// hold it; the result is the collection as it then stands.
engine::Variant RRose_Packages_List_Get(const engine::Variant& RRose,
                                        std::string_view sIDRRoseCategory);

}  // namespace kv::lib
