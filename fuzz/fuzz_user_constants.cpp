// The user constants text: any bytes split into lines and added to a script. Bad lines are
// skipped; nothing may come out, and every constant added must carry a name and a value.
#include <cstdlib>
#include <string_view>

#include "app/dispatch/user_constants.h"
#include "engine/runtime/engine_init.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kv::engine::EngineScope engine;
  kv::LineList lines;
  lines.setText(kv::fuzz::AsText(data, size));
  for (const std::string& line : lines.lines())
    if (const auto c = kv::app::ParseUserConstantLine(line))
      if (c->name.empty() || c->typeName.empty() || c->value.empty()) std::abort();
  kv::engine::TfsScript script;
  const int added = kv::app::AddUserConstants(script, &lines);
  if (added < 0 || added > lines.count()) std::abort();
  return 0;
}
