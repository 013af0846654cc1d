// The variant helpers and the controls that scripts create on their forms.
#include "app/dispatch/binding_table.h"
#include "library/controls/controls.h"
#include "library/strings/variants.h"

namespace kv::app {

using namespace args;

namespace {

// Unknown and freed ids are nil, and so is an object that is no component.
std::int32_t createControl(std::string_view className, std::int32_t owner, std::int32_t parent) {
  HandleTable& table = HandleTable::instance();
  HandleObject* made = controls::Create_Object_ByClassName(className, table.get<Component>(owner),
                                                           table.get<Component>(parent));
  return table.idOf(made);
}

}  // namespace

void wireVariantFunctions(BindingTable& t) {
  t.add("UnAssignedVariant", bind([](Out<Variant>& V) { lib::UnAssignedVariant(V.value); }));
  // Both counts stay 0 unless the routine returns true.
  t.add("Get_Size_ArrayVariant",
        bind([](const Variant& ArrayVariant, Out<int>& RowCount, Out<int>& ColCount) {
          int rows = 0;
          int cols = 0;
          const bool ok = lib::Get_Size_ArrayVariant(ArrayVariant, rows, cols);
          if (ok) {
            RowCount.value = rows;
            ColCount.value = cols;
          }
          return ok;
        }));
  // The new control belongs to the handle table; its owner frees it through the table.
  t.add("fs_Create_RadioGroup", bind([](std::int32_t Owner, std::int32_t Parent) {
          return createControl("TRadioGroup", Owner, Parent);
        }));
  t.add("fs_Create_StringGrid", bind([](std::int32_t Owner, std::int32_t Parent) {
          return createControl("TStringGrid", Owner, Parent);
        }));
}

}  // namespace kv::app
