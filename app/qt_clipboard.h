// The library's clipboard over the system clipboard of Qt: CP1251 text inside, Unicode on
// the clipboard.
#pragma once

#include "library/clipboard.h"

namespace kv::app {

class QtClipboard : public kv::lib::Clipboard {
 public:
  bool hasText() const override;
  std::string text() const override;
  void setText(std::string_view text) override;
  void clear() override;
};

}  // namespace kv::app
