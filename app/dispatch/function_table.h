// The calculator's own script vocabulary: the 327 registered routines with their prototypes
// (PascalScript syntax, letter for letter as registered), the 62 predefined constants, the two
// enumeration sets and the two control classes. Registration order is the order of these
// tables; scripts see it through the introspection functions.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <variant>

namespace kv::app {

struct ScriptFunctionEntry {
  std::string_view name;
  std::string_view prototype;
};

inline constexpr std::size_t kScriptFunctionCount = 327;
inline constexpr std::size_t kScriptConstantCount = 62;

// The routines in registration order.
std::span<const ScriptFunctionEntry> scriptFunctions();
// Position of a routine in registration order (exact, case-sensitive name); -1 when absent.
int scriptFunctionIndex(std::string_view name);

// Constants whose values are known only when registering: they follow the program's
// directory and the script file that the editor text belongs to.
enum class ConstantSource {
  ProgramDir,      // the program directory with its trailing separator
  ScriptFile,      // the full name of the current script file, '' when none
  ScriptDir,       // its directory with the trailing separator, '' when none
  ScriptFileShort  // its file-name part
};

struct ScriptConstantEntry {
  std::string_view name;
  std::string_view typeName;  // as registered: "Integer", "integer", "extended", "string"
  std::variant<int, double, std::string_view, ConstantSource> value;
};

// The constants in registration order, group by group.
std::span<const ScriptConstantEntry> scriptConstants();

struct EnumSetEntry {
  std::string_view typeName;
  std::string_view members;  // comma text; member n gets the value 2^n
};
std::span<const EnumSetEntry> scriptEnumSets();

struct ClassEntry {
  std::string_view className;
  std::string_view ancestorName;
};
// Registered into the parent script (the global script), once per run.
std::span<const ClassEntry> scriptClasses();

}  // namespace kv::app
