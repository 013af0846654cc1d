/*
 * Holds the predefined constants, enumeration sets and control classes as constant tables and
 * hands them, with the routine list, out as spans in registration order. Each constant carries an
 * integer, a double, a fixed text or a ConstantSource that the registering code resolves from the
 * program and script locations. The button codes 400, 500 and 1500 are the combined sets that
 * messageButtonsOfCode expands, and the message-box numbers match the enumerations of
 * message_box.h. scriptFunctionIndex turns a routine's exact name into its position in that same
 * order.
 */
#include "app/dispatch/function_table.h"

#include <algorithm>
#include <numbers>
#include <unordered_map>

#include "app/dispatch/function_list.h"

namespace kv::app {
namespace {

using enum ConstantSource;

// clang-format off
constexpr ScriptConstantEntry kConstants[] = {
    // Message box kinds, buttons and modal results.
    {"mtWarning", "Integer", 0}, {"mtError", "Integer", 1}, {"mtInformation", "Integer", 2},
    {"mtConfirmation", "Integer", 3}, {"mtCustom", "Integer", 4},
    {"mbYes", "Integer", 0}, {"mbNo", "Integer", 1}, {"mbOK", "Integer", 2},
    {"mbCancel", "Integer", 3}, {"mbAbort", "Integer", 4}, {"mbRetry", "Integer", 5},
    {"mbIgnore", "Integer", 6}, {"mbAll", "Integer", 7}, {"mbNoToAll", "Integer", 8},
    {"mbYesToAll", "Integer", 9}, {"mbHelp", "Integer", 10},
    {"mbYesNoCancel", "Integer", 400}, {"mbOKCancel", "Integer", 500},
    {"mbAbortRetryIgnore", "Integer", 1500},
    {"mrNone", "Integer", 0}, {"mrOk", "Integer", 1}, {"mrCancel", "Integer", 2},
    {"mrAbort", "Integer", 3}, {"mrRetry", "Integer", 4}, {"mrIgnore", "Integer", 5},
    {"mrYes", "Integer", 6}, {"mrNo", "Integer", 7}, {"mrAll", "Integer", 8},
    {"mrNoToAll", "Integer", 9}, {"mrYesToAll", "Integer", 10},
    // Drive types, as GetListDrives takes and reports them.
    {"DRIVE_UNKNOWN", "integer", 0}, {"DRIVE_NO_ROOT_DIR", "integer", 1},
    {"DRIVE_REMOVABLE", "integer", 2}, {"DRIVE_FIXED", "integer", 3},
    {"DRIVE_REMOTE", "integer", 4}, {"DRIVE_CDROM", "integer", 5},
    {"DRIVE_RAMDISK", "integer", 6},
    // Character-set codes.
    {"ANSI_CHARSET", "integer", 0}, {"DEFAULT_CHARSET", "integer", 1},
    {"SYMBOL_CHARSET", "integer", 2}, {"MAC_CHARSET", "integer", 77},
    {"SHIFTJIS_CHARSET", "integer", 128}, {"HANGEUL_CHARSET", "integer", 129},
    {"JOHAB_CHARSET", "integer", 130}, {"GB2312_CHARSET", "integer", 134},
    {"CHINESEBIG5_CHARSET", "integer", 136}, {"GREEK_CHARSET", "integer", 161},
    {"TURKISH_CHARSET", "integer", 162}, {"VIETNAMESE_CHARSET", "integer", 163},
    {"HEBREW_CHARSET", "integer", 177}, {"ARABIC_CHARSET", "integer", 178},
    {"BALTIC_CHARSET", "integer", 186}, {"RUSSIAN_CHARSET", "integer", 204},
    {"THAI_CHARSET", "integer", 222}, {"EASTEUROPE_CHARSET", "integer", 238},
    {"OEM_CHARSET", "integer", 255},
    // e as a double-precision value.
    {"exp_e", "extended", std::numbers::e},
    {"Kvoran_Version", "string", std::string_view("1.58  (19.05.2009)")},
    {"Kvoran_DirName", "string", ProgramDir},
    {"Kvoran_ScriptFileName", "string", ScriptFile},
    {"Kvoran_ScriptDirName", "string", ScriptDir},
    {"Kvoran_ScriptFileNameShort", "string", ScriptFileShort},
};
// clang-format on
static_assert(std::size(kConstants) == kScriptConstantCount);

// Member order matters: the position of a name in the comma text sets its bit value.
constexpr EnumSetEntry kEnumSets[] = {
    {"TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeOut"},
    {"TGridOptions",
     "goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, "
     "goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, "
     "goRowSelect, goAlwaysShowEditor, goThumbTracking"},
};

// Each class is paired with the ancestor named at registration; order is registration order.
constexpr ClassEntry kClasses[] = {
    {"TRadioGroup", "TCustomRadioGroup"},
    {"TStringGrid", "TCustomGrid"},
};

}  // namespace

// The spans view static arrays, so they stay valid for the whole run.
std::span<const ScriptFunctionEntry> scriptFunctions() {
  return kScriptFunctionList;
}
std::span<const ScriptConstantEntry> scriptConstants() {
  return kConstants;
}
std::span<const EnumSetEntry> scriptEnumSets() {
  return kEnumSets;
}
std::span<const ClassEntry> scriptClasses() {
  return kClasses;
}

int scriptFunctionIndex(std::string_view name) {
  // The map is built once, on the first lookup, over views into the static list; emplace keeps the
  // first index, so a name listed twice resolves to its earliest position.
  static const auto index = [] {
    std::unordered_map<std::string_view, int> map;
    for (std::size_t i = 0; i < std::size(kScriptFunctionList); ++i)
      map.emplace(kScriptFunctionList[i].name, static_cast<int>(i));
    return map;
  }();
  auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

}  // namespace kv::app
