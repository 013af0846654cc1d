#include "library/encodings/scramblers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/random.h"

namespace kv::lib {

std::string XOR_EncodeDecode(std::string_view sKey, std::string_view Sx_IN) {
  if (sKey.empty() || Sx_IN.empty()) return {};
  std::string out(Sx_IN);
  for (std::size_t i = 0, k = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(out[i] ^ sKey[k]);
    if (++k == sKey.size()) k = 0;
  }
  return out;
}

std::string Spec_EncodeDecode(bool YesEncode, std::string_view sKey, std::string_view Sx_IN) {
  if (sKey.empty() || Sx_IN.empty()) return {};
  // Only the key's sum modulo 256 counts: every key of that sum decodes the text.
  unsigned key = 0;
  for (const char c : sKey) key += static_cast<unsigned char>(c);
  std::string out(Sx_IN);
  if (!YesEncode) std::reverse(out.begin(), out.end());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned byte = static_cast<unsigned char>(out[i]);
    const unsigned shift = key - static_cast<unsigned>(i) - 1u;
    out[i] = static_cast<char>(YesEncode ? byte + shift : byte - shift);
  }
  if (YesEncode) std::reverse(out.begin(), out.end());
  return out;
}

bool isFillerChar(unsigned char c) {
  return c >= 1 && c <= 31 && c != '\t' && c != '\n' && c != '\r';
}

namespace {

// The free slots of the result: a bit per slot in words of 64, and a tree of counts of
// free slots with 16 children per node, the words' counts at the bottom (counted, not taken
// by popcount, which the baseline instruction set lacks). The k-th free slot is found by a
// short scan on each level of counts, which stay in the cache, and a select in one word.
class FreeSlots {
 public:
  static constexpr std::size_t kFanOut = 16;

  explicit FreeSlots(std::size_t n) {
    std::size_t words = kFanOut;
    while (words * 64 < n) words *= kFanOut;
    bits_.assign(words, 0);
    levels_.emplace_back(words, 0);
    for (std::size_t i = 0; i < n / 64; ++i) {
      bits_[i] = ~std::uint64_t{0};
      levels_[0][i] = 64;
    }
    if (n % 64) {
      bits_[n / 64] = (std::uint64_t{1} << (n % 64)) - 1;
      levels_[0][n / 64] = static_cast<std::uint32_t>(n % 64);
    }
    while (levels_.back().size() > kFanOut) {
      const std::vector<std::uint32_t>& below = levels_.back();
      std::vector<std::uint32_t> above(below.size() / kFanOut, 0);
      for (std::size_t i = 0; i < below.size(); ++i) above[i / kFanOut] += below[i];
      levels_.push_back(std::move(above));
    }
  }

  // Takes the k-th free slot (from 0) and gives its index; k is below the number free.
  std::size_t take(std::size_t k) {
    auto rest = static_cast<std::uint32_t>(k);
    std::size_t node = 0;
    for (std::size_t level = levels_.size(); level-- > 0;) {
      std::vector<std::uint32_t>& counts = levels_[level];
      std::size_t i = node * kFanOut;
      while (counts[i] <= rest) rest -= counts[i++];
      --counts[i];
      node = i;
    }
    std::uint64_t bits = bits_[node];
    for (; rest > 0; --rest) bits &= bits - 1;  // drop the lower free slots
    const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
    bits_[node] &= ~(std::uint64_t{1} << bit);
    return node * 64 + bit;
  }

  bool isFree(std::size_t slot) const { return (bits_[slot / 64] >> (slot % 64)) & 1; }

 private:
  std::vector<std::uint64_t> bits_;
  std::vector<std::vector<std::uint32_t>> levels_;  // [0] the words' counts; the last <= 16
};

std::string insertFiller(std::string_view text) {
  const std::size_t length = text.size();
  const std::size_t extra = RandomBelow(static_cast<std::uint32_t>(length));
  const std::size_t target = 2 * length + extra;
  // The draws as repeated insertion makes them: a code, kept when it is a filler character,
  // then the position (from 0) it goes before in the text of the current length.
  std::vector<std::pair<std::uint32_t, char>> inserts;
  inserts.reserve(target - length);
  for (std::size_t current = length; current < target;) {
    const auto code = static_cast<unsigned char>(RandomBelow(128));
    if (!isFillerChar(code)) continue;
    inserts.emplace_back(RandomBelow(static_cast<std::uint32_t>(current)), static_cast<char>(code));
    ++current;
  }
  // Placed in reverse: the j-th insertion went to the position-th slot not taken by a later
  // one; the slots left over keep the original text in order.
  std::string out(target, '\0');
  FreeSlots free(target);
  for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
    out[free.take(it->first)] = it->second;
  for (std::size_t slot = 0, from = 0; slot < target; ++slot)
    if (free.isFree(slot)) out[slot] = text[from++];
  return out;
}

std::string removeFiller(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (!isFillerChar(static_cast<unsigned char>(text[i]))) out.push_back(text[i]);
  out.push_back(text.back());  // the last character is never examined
  return out;
}

}  // namespace

std::string GarbageInText(bool YesGarbage, std::string_view Sx_IN) {
  if (Sx_IN.empty()) return {};
  return YesGarbage ? insertFiller(Sx_IN) : removeFiller(Sx_IN);
}

}  // namespace kv::lib
