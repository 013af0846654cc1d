// Reading the items of a script by name, shared by the script functions that list and read
// them, the key forwarding of the script page and the automation object.
#pragma once

#include <string_view>

#include "engine/runtime/script.h"
#include "engine/runtime/values/variant.h"

namespace kv::app {

// The index of the first item of script whose name, upper-cased by UpCaseCyrLatStr, equals
// the blank-trimmed name upper-cased the same way; -1 for an empty name, none or no script.
int ScriptItemIndex(const engine::TfsScript* script, std::string_view name);

// The current value of the variable or constant named (looked up as above after trimming
// blanks and control characters); unassigned when there is none or the item is of another
// kind, so that reading a name never runs a routine.
engine::Variant ScriptItemValue(const engine::TfsScript* script, std::string_view name);

}  // namespace kv::app
