// Base64, MD5 and the text scramblers. Their texts must arrive as texts; keys are trimmed;
// the mode switches are truncated.
#include "app/dispatch/binding_table.h"
#include "library/encodings/encodings.h"
#include "library/encodings/scramblers.h"

namespace kv::app {

using namespace args;

void wireEncodingFunctions(BindingTable& t) {
  t.add("MD5", bind([](ForcedText Sx_IN) { return lib::MD5(Sx_IN); }));
  t.add("Base64_Encode", bind([](ForcedText Sx_IN) { return lib::Base64_Encode(Sx_IN); }));
  t.add("Base64_Decode", bind([](ForcedText Sx_IN) { return lib::Base64_Decode(Sx_IN); }));
  t.add("XOR_EncodeDecode",
        bind([](Trimmed sKey, ForcedText Sx_IN) { return lib::XOR_EncodeDecode(sKey, Sx_IN); }));
  t.add("Spec_EncodeDecode", bind([](TruncFlag YesEncode, Trimmed sKey, ForcedText Sx_IN) {
          return lib::Spec_EncodeDecode(YesEncode, sKey, Sx_IN);
        }));
  t.add("GarbageInText", bind([](TruncFlag YesGarbage, ForcedText Sx_IN) {
          return lib::GarbageInText(YesGarbage, Sx_IN);
        }));
}

}  // namespace kv::app
