/*
 * Keeps the installed clipboard pointer in a function-local static; clipboard() falls back to a
 * lazily made MemoryClipboard.
 */
#include "library/base/clipboard.h"

namespace kv::lib {
namespace {

Clipboard*& installed() {
  static Clipboard* board = nullptr;
  return board;
}

}  // namespace

Clipboard& clipboard() {
  static MemoryClipboard builtIn;
  Clipboard* board = installed();
  return board ? *board : builtIn;
}

void setClipboard(Clipboard* board) {
  installed() = board;
}

}  // namespace kv::lib
