// Sizes a script chooses, taken from the input, fed to every routine that allocates by a
// size: SetLength, array bounds, Format widths, padding and repeat counts of the library, the
// joins of texts. Each call either succeeds or ends in the engine's error; libFuzzer's
// -malloc_limit_mb (set by tools/fuzz.sh) reports any single allocation past the cap.
#include <cstring>
#include <string>

#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "fuzz_support.h"
#include "library/strings/str_basics.h"

using namespace kv::engine;

namespace {

std::int32_t sizeAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::uint32_t v = 0;
  if (size >= at + 4) std::memcpy(&v, data + at, 4);
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::StartEngineOnce();
  const std::string n = std::to_string(sizeAt(data, size, 0));
  const std::string m = std::to_string(sizeAt(data, size, 4));
  const std::string texts[] = {
      "var s: String; begin SetLength(s, " + n + "); SetLength(s, " + m + "); end.",
      "var a: Variant; begin a := VarArrayCreate([0, " + n + "], varVariant); end.",
      "var a: Variant; begin a := VarArrayCreate([0, " + n + ", 0, " + m + "], varByte); end.",
      "var a: array[0.." + n + "] of Integer; begin end.",
      "var s: String; begin s := Format('%*d', [" + n + ", 1]); s := Format('%." + m +
          "f', [1.5]); end.",
      "var s: String; begin SetLength(s, " + n + "); s := s + s + s; end.",
  };
  for (const std::string& text : texts) {
    TfsScript script;
    script.Parent = GlobalScript();
    script.Lines.setText(text);
    try {
      if (script.Compile()) script.Execute();
    } catch (const ScriptError&) {
    }
  }
  // The library's own sized routines.
  (void)kv::lib::Move_Text_in_String("x", sizeAt(data, size, 0), 1);
  std::string padded = "x";
  kv::lib::Pad_String_with_Char(padded, '.', sizeAt(data, size, 4), true);
  return 0;
}
