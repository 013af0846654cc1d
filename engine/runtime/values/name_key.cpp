/*
 * Builds the 256-entry table that maps every byte to its cp1251 upper-case byte; FoldTable caches
 * it.
 */
#include "engine/runtime/values/name_key.h"

#include "platform/cp1251.h"

namespace kv::engine {

std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = cp1251::upCase(static_cast<unsigned char>(i));
  return table;
}

}  // namespace kv::engine
