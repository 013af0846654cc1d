// The XML reader on arbitrary text: loading either succeeds or raises the engine's error, and
// a loaded tree can be walked, copied and written.
#include <sstream>

#include "engine/frontend/xml.h"
#include "engine/runtime/values/errors.h"
#include "fuzz_support.h"

using namespace kv::engine;

static void walk(const TfsXMLItem& item) {
  // Prop unescapes attribute values, the other half of what a consumer reads; a reference
  // that is not decimal raises the integer-conversion error.
  for (std::string_view name : {"text", "pos"}) {
    try {
      (void)item.Prop(name);
    } catch (const ScriptError&) {
    }
  }
  (void)item.Find("x");
  for (const auto& child : item.Children()) walk(*child);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kv::fuzz::AsText(data, size);
  TfsXMLDocument doc;
  try {
    doc.LoadFromText(text);
  } catch (const ScriptError&) {
  }
  walk(doc.Root());
  TfsXMLDocument copy;
  copy.Root().CopyTree(&doc.Root());
  const std::string saved = copy.SaveToText();
  std::istringstream in{std::string(text)};
  TfsXMLDocument fromStream;
  try {
    fromStream.LoadFromStream(in);
  } catch (const ScriptError&) {
  }
  try {
    (void)UnescapeXMLText(text);
  } catch (const ScriptError&) {
  }
  (void)EscapeXMLText(text);
  return 0;
}
