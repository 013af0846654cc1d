/*
 * Holds the constant table of the typed interface's 29 entries and the lookups over it. The method
 * helper builds method rows, fixing kind Method, a result and the result name "Res". Each property
 * takes two rows: a get with result "Value" and a put with one unnamed Long parameter and no
 * result. Unused parameter slots hold kNone and are cut off by paramCount. A compile-time check
 * covers the ids 1..27, and every lookup is a linear scan in table order.
 */
#include "app/automation/member_table.h"

#include <algorithm>

namespace kv::app::automation {

namespace {

using P = ToolsParam;
using enum ParamType;
using enum EntryKind;

// Filler for unused slots; parameters() stops at paramCount, so it never reaches a caller.
constexpr P kNone{"", Long};

// Method rows differ only in id, name, parameters and result type; property rows are written out
// in full instead.
constexpr ToolsEntry method(DispId id, std::string_view name, std::array<P, 3> params, int count,
                            ParamType result) {
  return {id, name, Method, params, count, true, result, "Res"};
}

// ORDER: the typed interface's entry order, fixed; each row is one entry.
constexpr std::array<ToolsEntry, kEntryCount> kEntries = {{
    {DispId::Visible, "Visible", PropertyGet, {kNone, kNone, kNone}, 0, true, Long, "Value"},
    {DispId::Visible, "Visible", PropertyPut, {P{"", Long}, kNone, kNone}, 1, false, Long, ""},
    method(DispId::GetListFiles, "GetListFiles", {P{"Mask", Text}, kNone, kNone}, 1, Text),
    method(DispId::EvalExpr, "EvalExpr", {P{"sExpr", Text}, P{"idLang", Long}, kNone}, 2, Variant),
    method(DispId::ConnectTo_1Cv7, "ConnectTo_1Cv7",
           {P{"Name_1C_ole", Text}, P{"InitLine", Text}, P{"EmptyString", Text}}, 3, Variant),
    method(DispId::FindAndShow_1Cv7, "FindAndShow_1Cv7", {P{"sCaption_1C", Text}, kNone, kNone}, 1,
           ULong),
    method(DispId::SYS_ShowWindow, "SYS_ShowWindow", {P{"WND", ULong}, P{"Flag", Long}, kNone}, 2,
           Long),
    method(DispId::Get_SbCnts_to_List_1Cv7, "Get_SbCnts_to_List_1Cv7",
           {P{"handle1C", Variant}, kNone, kNone}, 1, Text),
    method(DispId::Get_Count_SbCnts_1Cv7, "Get_Count_SbCnts_1Cv7",
           {P{"handle1C", Variant}, kNone, kNone}, 1, Long),
    method(DispId::Get_CountAttrOfSbcnt_1Cv7, "Get_CountAttrOfSbcnt_1Cv7",
           {P{"handle1C", Variant}, P{"idSbcnt", Text}, kNone}, 2, Long),
    method(DispId::Get_AttrOfSbcnt_to_List_1Cv7, "Get_AttrOfSbcnt_to_List_1Cv7",
           {P{"handle1C", Variant}, P{"idSbcnt", Text}, kNone}, 2, Text),
    method(DispId::Get_InfoSbcnt_to_List_1Cv7, "Get_InfoSbcnt_to_List_1Cv7",
           {P{"handle1C", Variant}, P{"idSbcnt", Text}, kNone}, 2, Text),
    method(DispId::Get_InfoAttrOfSbcnt_to_List_1Cv7, "Get_InfoAttrOfSbcnt_to_List_1Cv7",
           {P{"handle1C", Variant}, P{"idSbcnt", Text}, P{"idAttr", Text}}, 3, Text),
    method(DispId::DisconnectFrom_1Cv7, "DisconnectFrom_1Cv7",
           {P{"handle1C", Variant, true}, kNone, kNone}, 1, Long),
    method(DispId::Get_TypeDocs_to_List_1Cv7, "Get_TypeDocs_to_List_1Cv7",
           {P{"handle1C", Variant}, kNone, kNone}, 1, Text),
    method(DispId::Get_Regs_to_List_1Cv7, "Get_Regs_to_List_1Cv7",
           {P{"handle1C", Variant}, P{"NrMode", Long}, kNone}, 2, Text),
    method(DispId::Get_Consts_to_List_1Cv7, "Get_Consts_to_List_1Cv7",
           {P{"handle1C", Variant}, kNone, kNone}, 1, Text),
    method(DispId::Get_Count_TypeDocs_1Cv7, "Get_Count_TypeDocs_1Cv7",
           {P{"handle1C", Variant}, kNone, kNone}, 1, Long),
    method(DispId::Get_Count_Regs_1Cv7, "Get_Count_Regs_1Cv7",
           {P{"handle1C", Variant}, kNone, kNone}, 1, Long),
    method(DispId::Get_Count_Consts_1Cv7, "Get_Count_Consts_1Cv7",
           {P{"handle1C", Variant}, kNone, kNone}, 1, Long),
    method(DispId::CreateObject_1Cv7, "CreateObject_1Cv7",
           {P{"handle1C", Variant}, P{"sNameObj", Text}, kNone}, 2, Variant),
    method(DispId::DestroyObject_1Cv7, "DestroyObject_1Cv7",
           {P{"handleObject", Variant, true}, kNone, kNone}, 1, Long),
    method(DispId::GetProperty_1Cv7, "GetProperty_1Cv7",
           {P{"handle1C", Variant}, P{"YesUpCaseNameProp", Long}, kNone}, 2, Text),
    method(DispId::ExecuteBatch, "ExecuteBatch",
           {P{"sText", Text}, P{"idLang", Long}, P{"ListConst", Text}}, 3, Long),
    method(DispId::ExecuteBatchF, "ExecuteBatchF",
           {P{"FileName", Text}, P{"idLang", Long}, P{"ListConst", Text}}, 3, Long),
    method(DispId::ExecuteBatch_Result, "ExecuteBatch_Result", {kNone, kNone, kNone}, 0, Text),
    method(DispId::fs_GetVal, "fs_GetVal", {P{"sName", Text}, kNone, kNone}, 1, Variant),
    {DispId::StayOnTop, "StayOnTop", PropertyGet, {kNone, kNone, kNone}, 0, true, Long, "Value"},
    {DispId::StayOnTop, "StayOnTop", PropertyPut, {P{"", Long}, kNone, kNone}, 1, false, Long, ""},
}};

// Folds only A..Z, so any other byte, including each byte of a multibyte UTF-8 character, must
// match exactly. E.g. "evalexpr" equals "EvalExpr".
constexpr bool asciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Every id 1..27 names exactly one member.
constexpr bool everyIdOnce() {
  // For each id, every row is scanned: a second row with a different name fails, and so does an id
  // with no row. The get and put rows of a property pass because they share one name.
  for (int id = 1; id <= kDispIdCount; ++id) {
    std::string_view name;
    for (const ToolsEntry& e : kEntries) {
      if (e.id() != id) continue;
      if (!name.empty() && name != e.name) return false;
      name = e.name;
    }
    if (name.empty()) return false;
  }
  return true;
}
// A table edit that breaks the rule stops the build instead of surfacing at run time.
static_assert(everyIdOnce());

}  // namespace

std::span<const ToolsEntry, kEntryCount> ToolsEntries() {
  return kEntries;
}

// The first matching row wins; the two halves of a property share a name, so their kind does not
// matter here.
std::string_view MemberNameOf(int dispId) {
  for (const ToolsEntry& e : kEntries)
    if (e.id() == dispId) return e.name;
  return {};
}

// The first case-blind match in table order wins. For a property the get row comes first, but both
// halves carry the same id anyway.
int DispIdOfName(std::string_view name) {
  const auto it = std::find_if(kEntries.begin(), kEntries.end(), [name](const ToolsEntry& e) {
    return asciiEqualNoCase(e.name, name);
  });
  return it == kEntries.end() ? -1 : it->id();
}

// An unknown id and a known id with the wrong kind both give nullptr; the caller chooses which
// kind to ask for.
const ToolsEntry* EntryOf(int dispId, EntryKind kind) {
  for (const ToolsEntry& e : kEntries)
    if (e.id() == dispId && e.kind == kind) return &e;
  return nullptr;
}

}  // namespace kv::app::automation
