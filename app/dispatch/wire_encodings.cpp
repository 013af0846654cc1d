// Base64, MD5 and the text scramblers. Their texts must arrive as texts; keys are trimmed;
// the mode switches are truncated.
#include "app/dispatch/binding_table.h"
#include "library/encodings/encodings.h"
#include "library/encodings/scramblers.h"

namespace kv::app {

using namespace args;

void wireEncodingFunctions(BindingTable& t) {
  t.add("MD5", bindWith<&lib::MD5, ForcedText>());
  t.add("Base64_Encode", bindWith<&lib::Base64_Encode, ForcedText>());
  t.add("Base64_Decode", bindWith<&lib::Base64_Decode, ForcedText>());
  t.add("XOR_EncodeDecode", bindWith<&lib::XOR_EncodeDecode, Trimmed, ForcedText>());
  t.add("Spec_EncodeDecode", bindWith<&lib::Spec_EncodeDecode, TruncFlag, Trimmed, ForcedText>());
  t.add("GarbageInText", bindWith<&lib::GarbageInText, TruncFlag, ForcedText>());
}

}  // namespace kv::app
