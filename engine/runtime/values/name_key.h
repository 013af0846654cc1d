// Case-blind keys of item names: names are compared by their folded bytes (Latin and Cyrillic
// letters alike, as cp1251::sameText does). The hash of the folded bytes is computed once per
// name and per lookup, not once per compare.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kv::engine {

// The upper-case byte of every byte, as cp1251::upCase gives it.
std::array<unsigned char, 256> MakeFoldTable();
inline const std::array<unsigned char, 256>& FoldTable() {
  static const std::array<unsigned char, 256> table = MakeFoldTable();
  return table;
}

inline unsigned char FoldByte(char c) {
  return FoldTable()[static_cast<unsigned char>(c)];
}

// FNV-1a over the folded bytes: names that differ only in case hash alike.
inline std::uint32_t FoldedHash(std::string_view name) {
  const auto& fold = FoldTable();
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ fold[static_cast<unsigned char>(c)]) * 16777619u;
  return h;
}

// FoldedHash of a name made of ASCII bytes only, for tables hashed while the program is
// built (the fold of an ASCII letter is its capital).
constexpr std::uint32_t FoldedHashAscii(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    h = (h ^ b) * 16777619u;
  }
  return h;
}

// Equal without regard to case (the folding keeps lengths, so the sizes must agree).
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto& fold = FoldTable();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] &&
        fold[static_cast<unsigned char>(a[i])] != fold[static_cast<unsigned char>(b[i])])
      return false;
  return true;
}

// A name with its folded hash, for lookups that visit several scopes.
struct NameKey {
  explicit NameKey(std::string_view n) : name(n), hash(FoldedHash(n)) {}
  std::string_view name;
  std::uint32_t hash;
};

}  // namespace kv::engine
