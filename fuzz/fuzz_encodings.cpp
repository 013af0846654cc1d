// Base64 decoding of any bytes, and the round trips of Base64, the XOR and shift scramblers
// and the filler characters: each must give the text back, for every byte value.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "library/encodings/encodings.h"
#include "library/encodings/scramblers.h"
#include "platform/random.h"

using namespace kv::lib;

static void check(bool ok) {
  if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kv::fuzz::AsText(data, size);
  (void)Base64_Decode(text);
  check(Base64_Decode(Base64_Encode(text)) == text);
  // The first bytes are the key, the rest the text.
  const std::size_t keyLength = size ? data[0] % 8 : 0;
  const std::string_view key = text.substr(size ? 1 : 0, keyLength);
  const std::string_view body = text.substr(std::min(size, 1 + keyLength));
  if (!key.empty() && !body.empty()) {
    check(XOR_EncodeDecode(key, XOR_EncodeDecode(key, body)) == body);
    check(Spec_EncodeDecode(false, key, Spec_EncodeDecode(true, key, body)) == body);
  }
  // Removal gives back a text whose filler characters were removed first.
  const std::string plain = GarbageInText(false, body);
  kv::RandSeed() = static_cast<std::uint32_t>(size * 2654435761u);
  const std::string garbled = GarbageInText(true, plain);
  check(garbled.size() >= 2 * plain.size() && garbled.size() < 3 * plain.size() + 1);
  check(GarbageInText(false, garbled) == plain);
  return 0;
}
