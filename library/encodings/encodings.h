// Text encodings of the function library: the MD5 digest as hexadecimal text, and Base64
// with the standard alphabet. Texts are CP1251 byte strings that may hold any byte, NUL
// included.
//
//   MD5("abc")                  -> "900150983CD24FB0D6963F7D28E17F72"
//   Base64_Encode("foo")        -> "Zm9v"
//   Base64_Decode("Zm9v YmE=")  -> "fooba"
#pragma once

#include <string>
#include <string_view>

namespace kv::lib {

// The MD5 digest of the bytes of Sx_IN as 32 upper-case hexadecimal digits.
std::string MD5(std::string_view Sx_IN);

// The standard Base64 encoding with '=' padding and no line breaks; '' for ''.
std::string Base64_Encode(std::string_view Sx_IN);

// Lenient decoding: characters outside the alphabet are skipped; every four values give up
// to three bytes; a group with a pad mark ends decoding (a pad mark as its first or second
// value gives no byte of that group, as its third value one byte, as its fourth two); fewer
// than four values left at the end are ignored.
std::string Base64_Decode(std::string_view Sx_IN);

}  // namespace kv::lib
