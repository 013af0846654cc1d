// The 1C:Enterprise bridge. Handles go to the library as OLE-compatible copies (a text
// handle becomes an OLE text), lists as their ids, texts blank-trimmed; a disconnected
// handle comes back unassigned.
#include "app/dispatch/binding_table.h"
#include "engine/runtime/values/dispatch.h"
#include "library/bridges/onec.h"
#include "library/strings/lists.h"

namespace kv::app {

namespace args {

// An automation handle as the bridges receive it.
struct OleHandle : Variant {};

}  // namespace args
}  // namespace kv::app

namespace kv::engine::binding {
// Every OleHandle parameter passes through OleValueOf before a bridge routine sees it, so each
// binding below that takes a handle gets the converted value and not the script's own.
template <>
struct From<app::args::OleHandle> {
  static app::args::OleHandle get(const Variant& v) { return {OleValueOf(v)}; }
};
}  // namespace kv::engine::binding

namespace kv::app {

using namespace args;

namespace {

// A handle released by the library: the script's variable is unassigned afterwards.
template <bool (*Release)(Variant&)>
Binding releasing() {
  // The handle is InOut, so whatever Release leaves in the copy is written back to the script's
  // variable, and Release's boolean becomes the routine's result.
  return bind([](InOut<Variant>& handle) {
    Variant copy = engine::OleValueOf(handle.value);
    const bool linked = Release(copy);
    // The write-back must follow Release: assigning earlier would keep the handle as it was before
    // release.
    handle.value = copy;
    return linked;
  });
}

}  // namespace

// Registers each 1C routine under its script name. The lambda's parameter types choose the
// conversions: BlankTrimmed strips blanks, OleHandle converts, and a lib::ListId becomes its list
// through listOf, which gives nullptr for 0 or an unknown id.
void wire1CFunctions(BindingTable& t) {
  t.add("ConnectTo_1Cv7",
        bind([](BlankTrimmed Name_1C_ole, BlankTrimmed InitLine, BlankTrimmed EmptyString) {
          return lib::ConnectTo_1Cv7(Name_1C_ole, InitLine, EmptyString);
        }));
  // The three release routines share one template, one instance per library function.
  t.add("DisconnectFrom_1Cv7", releasing<&lib::DisconnectFrom_1Cv7>());
  t.add("DestroyObject_1Cv7", releasing<&lib::DestroyObject_1Cv7>());
  t.add("DisconnectFrom_1Cv8", releasing<&lib::DisconnectFrom_1Cv8>());
  t.add("FindAndShow_1Cv7",
        bind([](BlankTrimmed sCaption_1C) { return lib::FindAndShow_1Cv7(sCaption_1C); }));
  t.add("CreateObject_1Cv7", bind([](OleHandle handle1C, BlankTrimmed NameObj) {
          return lib::CreateObject_1Cv7(handle1C, NameObj);
        }));
  // Visible is a plain bool, so it takes the engine's ordinary conversion and not the truncated
  // switch.
  t.add("ConnectTo_1Cv8", bind([](BlankTrimmed Name_1C_ole, BlankTrimmed InitLine, bool Visible) {
          return lib::ConnectTo_1Cv8(Name_1C_ole, InitLine, Visible);
        }));
  // The COM form takes only the name and the initial line.
  t.add("ConnectTo_1Cv8_COM", bind([](BlankTrimmed Name_1C_ole, BlankTrimmed InitLine) {
          return lib::ConnectTo_1Cv8_COM(Name_1C_ole, InitLine);
        }));

  // YesUpCaseNameProp is a plain bool; the list is resolved from its id at the call.
  t.add("GetProperty_1Cv7",
        bind([](OleHandle handle1C, lib::ListId ListProp, bool YesUpCaseNameProp) {
          return lib::GetProperty_1Cv7(handle1C, lib::listOf(ListProp), YesUpCaseNameProp);
        }));
  // NrMode is a plain int, so a fractional mode is rounded half to even: 2.5 arrives as 2, and 3.5
  // as 4.
  t.add("Get_Regs_to_List_1Cv7", bind([](OleHandle handle1C, int NrMode, lib::ListId List) {
          return lib::Get_Regs_to_List_1Cv7(handle1C, NrMode, lib::listOf(List));
        }));

  // Counts over the handle alone, and over one blank-trimmed identifier.
  t.add("Get_Count_SbCnts_1Cv7", bind([](OleHandle h) { return lib::Get_Count_SbCnts_1Cv7(h); }));
  t.add("Get_Count_Consts_1Cv7", bind([](OleHandle h) { return lib::Get_Count_Consts_1Cv7(h); }));
  t.add("Get_Count_Regs_1Cv7", bind([](OleHandle h) { return lib::Get_Count_Regs_1Cv7(h); }));
  t.add("Get_Count_TypeDocs_1Cv7",
        bind([](OleHandle h) { return lib::Get_Count_TypeDocs_1Cv7(h); }));
  t.add("Get_CountAttrCommonOfDocs_1Cv7",
        bind([](OleHandle h) { return lib::Get_CountAttrCommonOfDocs_1Cv7(h); }));
  // The register identifier is blank-trimmed before the count is taken.
  t.add("Get_CountAttrOfReg_1Cv7", bind([](OleHandle h, BlankTrimmed idReg) {
          return lib::Get_CountAttrOfReg_1Cv7(h, idReg);
        }));
  t.add("Get_CountMeasureOfReg_1Cv7", bind([](OleHandle h, BlankTrimmed idReg) {
          return lib::Get_CountMeasureOfReg_1Cv7(h, idReg);
        }));
  t.add("Get_CountResOfReg_1Cv7", bind([](OleHandle h, BlankTrimmed idReg) {
          return lib::Get_CountResOfReg_1Cv7(h, idReg);
        }));
  t.add("Get_CountAttrHeadOfDoc_1Cv7", bind([](OleHandle h, BlankTrimmed idDoc) {
          return lib::Get_CountAttrHeadOfDoc_1Cv7(h, idDoc);
        }));
  t.add("Get_CountAttrTableOfDoc_1Cv7", bind([](OleHandle h, BlankTrimmed idDoc) {
          return lib::Get_CountAttrTableOfDoc_1Cv7(h, idDoc);
        }));
  t.add("Get_CountAttrOfDoc_1Cv7", bind([](OleHandle h, BlankTrimmed idDoc) {
          return lib::Get_CountAttrOfDoc_1Cv7(h, idDoc);
        }));
  t.add("Get_CountAttrOfSbcnt_1Cv7", bind([](OleHandle h, BlankTrimmed idSbcnt) {
          return lib::Get_CountAttrOfSbcnt_1Cv7(h, idSbcnt);
        }));

  // Lists over the handle alone, and over identifiers.
  t.add("Get_SbCnts_to_List_1Cv7", bind([](OleHandle h, lib::ListId List) {
          // Each list routine takes the list id last and receives the resolved list, or nullptr
          // for an id naming no list.
          return lib::Get_SbCnts_to_List_1Cv7(h, lib::listOf(List));
        }));
  t.add("Get_TypeDocs_to_List_1Cv7", bind([](OleHandle h, lib::ListId List) {
          return lib::Get_TypeDocs_to_List_1Cv7(h, lib::listOf(List));
        }));
  t.add("Get_Consts_to_List_1Cv7", bind([](OleHandle h, lib::ListId List) {
          return lib::Get_Consts_to_List_1Cv7(h, lib::listOf(List));
        }));
  t.add("Get_AttrCommonOfDocs_to_List_1Cv7", bind([](OleHandle h, lib::ListId List) {
          return lib::Get_AttrCommonOfDocs_to_List_1Cv7(h, lib::listOf(List));
        }));
  // Register identifiers are trimmed as in the matching counts above.
  t.add("Get_AttrOfReg_to_List_1Cv7", bind([](OleHandle h, BlankTrimmed idReg, lib::ListId List) {
          return lib::Get_AttrOfReg_to_List_1Cv7(h, idReg, lib::listOf(List));
        }));
  t.add("Get_MeasureOfReg_to_List_1Cv7",
        bind([](OleHandle h, BlankTrimmed idReg, lib::ListId List) {
          return lib::Get_MeasureOfReg_to_List_1Cv7(h, idReg, lib::listOf(List));
        }));
  t.add("Get_ResOfReg_to_List_1Cv7", bind([](OleHandle h, BlankTrimmed idReg, lib::ListId List) {
          return lib::Get_ResOfReg_to_List_1Cv7(h, idReg, lib::listOf(List));
        }));
  t.add("Get_AttrHeadOfDoc_to_List_1Cv7",
        bind([](OleHandle h, BlankTrimmed idDoc, lib::ListId List) {
          return lib::Get_AttrHeadOfDoc_to_List_1Cv7(h, idDoc, lib::listOf(List));
        }));
  t.add("Get_AttrTableOfDoc_to_List_1Cv7",
        bind([](OleHandle h, BlankTrimmed idDoc, lib::ListId List) {
          return lib::Get_AttrTableOfDoc_to_List_1Cv7(h, idDoc, lib::listOf(List));
        }));
  t.add("Get_AttrOfDoc_to_List_1Cv7", bind([](OleHandle h, BlankTrimmed idDoc, lib::ListId List) {
          return lib::Get_AttrOfDoc_to_List_1Cv7(h, idDoc, lib::listOf(List));
        }));
  t.add("Get_AttrOfSbcnt_to_List_1Cv7",
        bind([](OleHandle h, BlankTrimmed idSbcnt, lib::ListId List) {
          return lib::Get_AttrOfSbcnt_to_List_1Cv7(h, idSbcnt, lib::listOf(List));
        }));
  // Both identifiers are blank-trimmed separately before the list is resolved.
  t.add("Get_InfoAttrOfSbcnt_to_List_1Cv7",
        bind([](OleHandle h, BlankTrimmed idSbcnt, BlankTrimmed idAttr, lib::ListId List) {
          return lib::Get_InfoAttrOfSbcnt_to_List_1Cv7(h, idSbcnt, idAttr, lib::listOf(List));
        }));
  // The last entry is resolved like the others: handle converted, identifier trimmed, list looked
  // up by id.
  t.add("Get_InfoSbcnt_to_List_1Cv7", bind([](OleHandle h, BlankTrimmed idSbcnt, lib::ListId List) {
          return lib::Get_InfoSbcnt_to_List_1Cv7(h, idSbcnt, lib::listOf(List));
        }));
}

}  // namespace kv::app
