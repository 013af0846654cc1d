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

struct ToolsParam {
  std::string_view name;  // '' for the unnamed value of a property write
  ParamType type;
  bool inOut = false;  // passed by reference: the member hands it back
};

struct ToolsEntry {
  int dispId;
  std::string_view name;
  EntryKind kind;
  std::array<ToolsParam, 3> params;
  int paramCount;
  // A property write has no result.
  bool hasResult;
  ParamType result;
  // "Res" for methods, "Value" for property reads.
  std::string_view resultName;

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
  return dispId == 1 || dispId == 27;
}

}  // namespace kv::app::automation
