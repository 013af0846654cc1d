/*
 * Computes an upper-case hexadecimal MD5 digest through OpenSSL's EVP_Digest and encodes Base64
 * with EVP_EncodeBlock. It decodes Base64 through its own table of character values.
 */
#include "library/encodings/encodings.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace kv::lib {

std::string MD5(std::string_view Sx_IN) {
  std::array<unsigned char, 16> digest{};
  unsigned int length = 0;
  // Throws when OpenSSL fails or returns a digest length other than 16 bytes.
  if (EVP_Digest(Sx_IN.data(), Sx_IN.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size())
    throw std::runtime_error("MD5: the digest is not available");
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(32, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // Each byte gives two digits, high nibble first; for example 0x9F gives "9F".
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  return out;
}

std::string Base64_Encode(std::string_view Sx_IN) {
  // The encoder takes an int length: long texts go in pieces of whole three-byte groups.
  constexpr std::size_t kPiece = 3 * (1u << 22);
  // Four characters per started three-byte group, plus one byte for the NUL that EVP_EncodeBlock
  // writes. For "foo" the buffer is 5 bytes and 4 are kept; for "" it is 1 byte, resized to 0.
  std::string out((Sx_IN.size() + 2) / 3 * 4 + 1, '\0');
  std::size_t written = 0;
  for (std::size_t at = 0; at < Sx_IN.size(); at += kPiece) {
    // Every piece except the last is a whole number of groups, so '=' padding can only appear at
    // the very end.
    const std::size_t n = std::min(kPiece, Sx_IN.size() - at);
    written += static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(out.data() + written),
        reinterpret_cast<const unsigned char*>(Sx_IN.data() + at), static_cast<int>(n)));
  }
  out.resize(written);
  return out;
}

namespace {

constexpr std::uint8_t kSkip = 0xFF;
constexpr std::uint8_t kPad = 0xFE;

// The value of each character: 0..63 for the alphabet, kPad for '=', kSkip for the rest.
constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> v{};
  v.fill(kSkip);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    v[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  v['='] = kPad;
  return v;
}();

}  // namespace

std::string Base64_Decode(std::string_view Sx_IN) {
  // An upper bound on the output, since only complete groups of four values yield bytes.
  std::string out(Sx_IN.size() / 4 * 3, '\0');
  char* w = out.data();
  std::array<std::uint8_t, 4> s{};
  std::size_t count = 0;
  for (const char c : Sx_IN) {
    const std::uint8_t value = kValues[static_cast<unsigned char>(c)];
    if (value == kSkip) continue;
    // Skipped characters never reach the group, so spaces and line breaks may split a group.
    s[count++] = value;
    if (count < 4) continue;
    count = 0;
    // A pad mark carries no bits: where it stands first or second the group gives nothing.
    if (s[0] == kPad || s[1] == kPad) break;
    *w++ = static_cast<char>((s[0] << 2) | (s[1] >> 4));
    if (s[2] == kPad) break;
    *w++ = static_cast<char>((s[1] << 4) | (s[2] >> 2));
    if (s[3] == kPad) break;
    *w++ = static_cast<char>((s[2] << 6) | s[3]);
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

}  // namespace kv::lib
