// The Rational Rose bridge. Handles and results pass as the values themselves; the model's
// file name and the category identifier are trimmed here, and again by the library.
#include "app/dispatch/binding_table.h"
#include "library/bridges/rose.h"

namespace kv::app {

using namespace args;

void wireRoseFunctions(BindingTable& t) {
  t.add("RRose_Open", bind([](bool YesVisible, Trimmed fn_Model, bool YesReadOnly) {
          return lib::RRose_Open(YesVisible, fn_Model, YesReadOnly);
        }));
  t.add("RRose_Close", bindFn<&lib::RRose_Close>());
  t.add("RRose_Model_Get", bindFn<&lib::RRose_Model_Get>());
  t.add("RRose_Model_Load", bind([](const Variant& RRose, Trimmed fn_Model, bool YesReadOnly) {
          return lib::RRose_Model_Load(RRose, fn_Model, YesReadOnly);
        }));
  t.add("RRose_Model_Reset_ReadOnly", bindFn<&lib::RRose_Model_Reset_ReadOnly>());
  t.add("RRose_Model_Set_ReadOnly", bindFn<&lib::RRose_Model_Set_ReadOnly>());
  t.add("RRose_Classes_List_Get", bind([](const Variant& RRose, Trimmed sIDRRoseCategory) {
          return lib::RRose_Classes_List_Get(RRose, sIDRRoseCategory);
        }));
  t.add("RRose_Packages_List_Get", bind([](const Variant& RRose, Trimmed sIDRRoseCategory) {
          return lib::RRose_Packages_List_Get(RRose, sIDRRoseCategory);
        }));
  t.add("RRose_Categories_List_Get", bind([](const Variant& RRose, Trimmed sIDRRoseCategory) {
          return lib::RRose_Categories_List_Get(RRose, sIDRRoseCategory);
        }));
}

}  // namespace kv::app
