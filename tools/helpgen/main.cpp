// Writes the help browser's two files from what the program registers: every routine and
// constant of the standard library (the global script) and of the calculator (the main
// window's script), in registration order. "Kvoran_Help_ListFunc.txt" holds one name a line;
// "Kvoran_Help_Func.txt" the entries "[name]", then the prototype, or the constant's type and
// value, then an empty line. CP1251 with CR LF. Usage: helpgen OUTPUT_DIR
#include <cstdio>
#include <string>
#include <unordered_set>

#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"
#include "engine/runtime/items.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/format_settings.h"
#include "platform/file_io.h"

namespace {

using kv::engine::TfsCustomVariable;

// A constant's value as text; Null and other values without a text show as their kind.
std::string valueText(TfsCustomVariable& item) {
  const kv::engine::Variant v = item.GetValue();
  if (v.isNull()) return "Null";
  if (v.isEmpty()) return "Unassigned";
  try {
    return v.isString() ? "'" + v.toString() + "'" : v.toString();
  } catch (const std::exception&) {
    return "?";
  }
}

struct HelpFiles {
  std::string list;
  std::string entries;
  std::unordered_set<std::string> seen;

  void add(const std::string& name, const std::string& body) {
    if (!seen.insert(name).second) return;
    list += name + "\r\n";
    entries += "[" + name + "]\r\n" + body + "\r\n\r\n";
  }

  // Routines by their prototypes, constants by type and value; helpers, classes and the
  // script's own items are no entries.
  void addItems(const kv::engine::TfsScript& script) {
    for (int i = 0; i < script.Count(); ++i) {
      TfsCustomVariable* item = script.Items(i);
      if (!item || item->Name.empty() || item->Name.starts_with("__")) continue;
      if (auto* routine = dynamic_cast<kv::engine::TfsMethodHelper*>(item)) {
        if (!routine->Syntax.empty()) add(routine->Name, routine->Syntax);
      } else if (dynamic_cast<kv::engine::TfsVariable*>(item) && item->IsReadOnly) {
        add(item->Name,
            "const " + item->Name + ": " + item->TypeName + " = " + valueText(*item) + ";");
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: helpgen OUTPUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  if (!dir.empty() && dir.back() != '/') dir += '/';
  kv::engine::setFormatSettings(kv::engine::FormatSettings::fixed());
  kv::engine::EngineScope engine;
  kv::app::ScriptHost host;
  host.reset();
  HelpFiles files;
  if (kv::engine::TfsScript* global = kv::engine::GlobalScript()) files.addItems(*global);
  files.addItems(host.script());
  const bool ok = kv::writeFileAtomic(dir + "Kvoran_Help_ListFunc.txt", files.list) &&
                  kv::writeFileAtomic(dir + "Kvoran_Help_Func.txt", files.entries);
  if (!ok) std::fprintf(stderr, "helpgen: cannot write the help files in %s\n", dir.c_str());
  return ok ? 0 : 1;
}
