// The library's clipboard over the system clipboard of Qt: CP1251 text inside, Unicode on
// the clipboard.
#pragma once

#include <QMetaObject>
#include <cstdint>

#include "library/base/clipboard.h"

namespace kv::app {

// Made after the application object. Where the platform signals every change of the
// clipboard (X11 through XFixes, the offscreen platform's own clipboard), changeCount counts
// them, so a watch reads the text only after a change; elsewhere it gives nullopt.
class QtClipboard : public kv::lib::Clipboard {
 public:
  QtClipboard();
  ~QtClipboard() override;
  QtClipboard(const QtClipboard&) = delete;
  QtClipboard& operator=(const QtClipboard&) = delete;

  bool hasText() const override;
  std::string text() const override;
  void setText(std::string_view text) override;
  void clear() override;
  std::optional<std::uint64_t> changeCount() const override;

 private:
  QMetaObject::Connection changed_;
  bool signalled_ = false;
  std::uint64_t changes_ = 0;
};

}  // namespace kv::app
