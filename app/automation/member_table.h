// The members of the automation object "Kvoran.Tools": its 27 dispatch ids and the 29 entries
// of its typed interface in their fixed order, with parameter names, kinds and types. Late
// binding, the typed interface and the published interface description are all read from
// this one table, so they cannot disagree.
//
//   const int id = DispIdOfName("evalexpr");              // 8
//   const ToolsEntry* e = EntryOf(id, EntryKind::Method);  // EvalExpr(sExpr, idLang) -> Res
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv::app::automation {

// The interface's identity.
inline constexpr std::string_view kLibraryName = "Kvoran";
inline constexpr std::string_view kLibraryVersion = "1.0";
inline constexpr std::string_view kLibraryLocale = "0x0409";
inline constexpr std::string_view kLibraryHelp = "Kvoran Library";
inline constexpr std::string_view kLibraryGuid = "{B44A47CC-0374-4D1C-A717-CB2CEEFB1082}";
inline constexpr std::string_view kToolsIid = "{DFF3B95C-2F85-4BB8-982D-5670A8A551FA}";
inline constexpr std::string_view kToolsHelp = "Dispatch interface for Tools Object";
inline constexpr std::string_view kEventsIid = "{735FB086-C358-4844-977D-60370C06B40B}";
inline constexpr std::string_view kEventsHelp = "Events interface for Tools Object";
inline constexpr std::string_view kToolsClsid = "{41F9E138-97BF-4D33-80AC-445B151C3C04}";
inline constexpr std::string_view kToolsClassHelp = "Tools Object";
inline constexpr std::string_view kProgId = "Kvoran.Tools";

// The member types of the interface: text (a wide string), 32-bit signed, 32-bit unsigned,
// any value.
enum class ParamType : std::uint8_t { Text, Long, ULong, Variant };

// A method, or one half of a read-write property.
enum class EntryKind : std::uint8_t { Method, PropertyGet, PropertyPut };

// The members' dispatch ids, fixed by the interface; the table names each once.
enum class DispId : int {
  Visible = 1,
  GetListFiles = 2,
  ConnectTo_1Cv7 = 3,
  FindAndShow_1Cv7 = 4,
  SYS_ShowWindow = 5,
  Get_SbCnts_to_List_1Cv7 = 6,
  Get_Count_SbCnts_1Cv7 = 7,
  EvalExpr = 8,
  Get_CountAttrOfSbcnt_1Cv7 = 9,
  Get_AttrOfSbcnt_to_List_1Cv7 = 10,
  Get_InfoSbcnt_to_List_1Cv7 = 11,
  Get_InfoAttrOfSbcnt_to_List_1Cv7 = 12,
  DisconnectFrom_1Cv7 = 13,
  Get_TypeDocs_to_List_1Cv7 = 14,
  Get_Regs_to_List_1Cv7 = 15,
  Get_Consts_to_List_1Cv7 = 16,
  Get_Count_TypeDocs_1Cv7 = 17,
  Get_Count_Regs_1Cv7 = 18,
  Get_Count_Consts_1Cv7 = 19,
  CreateObject_1Cv7 = 20,
  DestroyObject_1Cv7 = 21,
  GetProperty_1Cv7 = 22,
  ExecuteBatch = 23,
  ExecuteBatchF = 24,
  ExecuteBatch_Result = 25,
  fs_GetVal = 26,
  StayOnTop = 27,
};

struct ToolsParam {
  std::string_view name;  // '' for the unnamed value of a property write
  ParamType type;
  bool inOut = false;  // passed by reference: the member hands it back
};

struct ToolsEntry {
  DispId dispId;
  std::string_view name;
  EntryKind kind;
  std::array<ToolsParam, 3> params;
  int paramCount;
  // A property write has no result.
  bool hasResult;
  ParamType result;
  // "Res" for methods, "Value" for property reads.
  std::string_view resultName;

  constexpr int id() const { return static_cast<int>(dispId); }
  std::span<const ToolsParam> parameters() const {
    return {params.data(), std::size_t(paramCount)};
  }
};

inline constexpr int kDispIdCount = 27;
inline constexpr int kEntryCount = 29;

// The typed interface's entries in their fixed order (the order after the dispatch
// interface's own seven entries).
std::span<const ToolsEntry, kEntryCount> ToolsEntries();

// The member name of a dispatch id 1..27, '' for any other.
std::string_view MemberNameOf(int dispId);
// The dispatch id of a member name compared without regard to ASCII case; -1 when unknown.
int DispIdOfName(std::string_view name);
// The entry of an id and kind; nullptr when the member has no such entry (a method has no
// property halves, a property no method).
const ToolsEntry* EntryOf(int dispId, EntryKind kind);
// The two read-write properties.
inline bool IsProperty(int dispId) {
  return dispId == static_cast<int>(DispId::Visible) ||
         dispId == static_cast<int>(DispId::StayOnTop);
}

}  // namespace kv::app::automation
