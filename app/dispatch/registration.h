// Registration of the calculator's script vocabulary into a script object: the 327 routines
// (all served by one dispatcher), the 62 constants, the user's constants, the two
// enumeration sets and the two control classes. It runs right after the engine reset before
// every evaluation, check and run, so the prototypes are read once per process and each
// registration builds its routines from the parsed form.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "app/dispatch/dispatcher.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"

namespace kv::app {

struct RegistrationContext {
  // ProgramDir: the program's directory with its trailing separator.
  std::string programDir;
  // CurrentScriptFile: the full name of the script file the editor text belongs to, '' when
  // none. Kvoran_ScriptFileName, Kvoran_ScriptDirName and Kvoran_ScriptFileNameShort follow it.
  std::string currentScriptFile;
  // The user constants hook: adds the constants of the named file to the script. Left empty
  // until the user constants file is read; then no user constants are added.
  std::function<void(engine::TfsScript& script, const std::string& fileName)> loadUserConstants;
};

// The name of the user constants file in the program's directory.
inline constexpr const char* kUserConstantsFileName = "Kvoran_Consts.txt";

// Registers everything into script, in this order: the routines with the dispatcher's call
// event, an empty category and an empty description; the constants; the user constants
// (ProgramDir + "Kvoran_Consts.txt"); "TFontStyles" and "TGridOptions"; and, when the script
// has a parent, the classes TRadioGroup and TStringGrid into the parent. The dispatcher must
// outlive the registered items, and serves this script from now on (its introspection
// functions list the script's items). Always true.
bool RegisterScriptFunctions(engine::TfsScript& script, ScriptDispatcher& dispatcher,
                             const RegistrationContext& context);

// The routine descriptions of the function table, read once per process, in registration
// order.
std::span<const std::unique_ptr<engine::TfsCustomVariable>> parsedScriptFunctions();

// The dataset classes TDataSet, TQuery, TTable, TField and its classes, registered into the
// parent script with the control classes.
void RegisterDatabaseClasses(engine::TfsScript& parent);
// The class descriptor registered for TStringGrid (control_classes.h); its ancestor
// TCustomGrid, with TControl, TWinControl, TForm and TSplitter, is registered before it.
const engine::HostClass& stringGridClass();

}  // namespace kv::app
