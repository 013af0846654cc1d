// Simple text scramblers with keys chosen by the script: a repeating-key XOR, a keyed shift
// with reversal, and the insertion and removal of filler characters. They hide text from a
// casual look and nothing more: none of them is encryption. Texts are CP1251 byte strings that
// may hold any byte, NUL included; keys arrive trimmed.
//
//   XOR_EncodeDecode(key, XOR_EncodeDecode(key, s)) == s
//   Spec_EncodeDecode(false, key, Spec_EncodeDecode(true, key, s)) == s
//   GarbageInText(false, GarbageInText(true, s)) == s   (s without filler characters)
#pragma once

#include <string>
#include <string_view>

namespace kv::lib {

// Byte i of Sx_IN XOR byte i of the key repeated end to end; '' when either is empty.
std::string XOR_EncodeDecode(std::string_view sKey, std::string_view Sx_IN);

// The keyed shift: with K the sum of the key's codes, encoding shifts byte i (from 0) by
// K - i - 1 and reverses the text; decoding undoes it. '' when either text is empty.
std::string Spec_EncodeDecode(bool YesEncode, std::string_view sKey, std::string_view Sx_IN);

// Inserting (YesGarbage): a text of 2 * L + Random(L) characters (L the length of Sx_IN) with
// filler characters drawn from the process-wide generator and inserted before random
// positions, so the last character stays last; the same seed gives the same text. Removing:
// every filler character except the last character of the text is deleted. '' for ''.
std::string GarbageInText(bool YesGarbage, std::string_view Sx_IN);

// The filler set: the control codes 1-8, 11, 12 and 14-31 (28 codes; no NUL, TAB, LF or CR).
bool isFillerChar(unsigned char c);

}  // namespace kv::lib
