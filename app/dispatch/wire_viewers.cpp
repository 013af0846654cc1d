// The list, text and grid viewers and the string-grid routines. Lists and grids arrive as
// handle-table ids; an id of another kind is nil.
#include <algorithm>

#include "app/dispatch/binding_table.h"
#include "library/desktop/viewers.h"
#include "library/sheets/grid_helpers.h"
#include "library/strings/lists.h"

namespace kv::app {

using namespace args;

namespace {

// Every grid routine below passes its script id through here and hands the result straight to the
// library routine, nil included.
lib::StringGrid* gridOf(std::int32_t id) {
  return HandleTable::instance().get<lib::StringGrid>(id);
}

// A character code as the routine reads it: truncated, then kept to a byte's range.
std::uint8_t charCode(TruncInt code) {
  // A clamp before the cast keeps the value from wrapping. For example, -3 becomes 0 and 300
  // becomes 255, where a plain cast of 300 would give 44.
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(code, 0, 255));
}

}  // namespace

void wireViewerFunctions(BindingTable& t) {
  // This routine is bound directly with its parameter types spelled out. The lambdas are used
  // where an argument must first be converted, such as a list id or a grid id.
  t.add("List_View", bindWith<&lib::List_View, const std::string&, kv::LineList*, bool>());
  t.add("Sel_from_List",
        bind([](const std::string& Head, lib::ListId List, int IndDef, Out<std::string>& sSel) {
          // lib::listOf turns the script's list id into the list. The chosen string is written
          // into sSel's value, and the routine's result is returned to the script.
          return lib::Sel_from_List(Head, lib::listOf(List), IndDef, sSel.value);
        }));
  t.add("Text_View", bindWith<&lib::Text_View, const std::string&, const std::string&,
                              kv::LineList*, kv::LineList*>());
  t.add("StringGrid_View", bind([](const std::string& Caption, const std::string& Head,
                                   std::int32_t SG, bool YesVisibleCancel) {
          return lib::StringGrid_View(Caption, Head, gridOf(SG), YesVisibleCancel);
        }));

  t.add("StringGrid_Row", bind([](std::int32_t SG) { return lib::StringGrid_Row(gridOf(SG)); }));
  t.add("StringGrid_Col", bind([](std::int32_t SG) { return lib::StringGrid_Col(gridOf(SG)); }));
  t.add("StringGrid_Cells_Put",
        bind([](std::int32_t SG, int iCol, int iRow, const std::string& sVal, bool YesMoveCursor) {
          return lib::StringGrid_Cells_Put(gridOf(SG), iCol, iRow, sVal, YesMoveCursor);
        }));
  t.add("StringGrid_Cells_Get", bind([](std::int32_t SG, int iCol, int iRow, bool YesMoveCursor) {
          return lib::StringGrid_Cells_Get(gridOf(SG), iCol, iRow, YesMoveCursor);
        }));
  t.add("StringGrid_Clear", bind([](std::int32_t SG) { lib::StringGrid_Clear(gridOf(SG)); }));
  // Both character codes go through charCode, so any script value reaches the routine within 0 to
  // 255.
  t.add("StringGrid_AutoResize", bind([](std::int32_t SG, bool HideSGBefore, int MinHeight,
                                         TruncInt CodeCharForHeight, TruncInt CodeCharForWidth) {
          return lib::StringGrid_AutoResize(gridOf(SG), HideSGBefore, MinHeight,
                                            charCode(CodeCharForHeight),
                                            charCode(CodeCharForWidth));
        }));
}

}  // namespace kv::app
