// The system clipboard as the library sees it: text only, CP1251 bytes. The application
// installs one backed by Qt's clipboard; until then (and in tests) an in-memory one serves.
#pragma once

#include <string>
#include <string_view>

namespace kv::lib {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Whether the clipboard holds text (possibly the empty text).
  virtual bool hasText() const = 0;
  virtual std::string text() const = 0;
  virtual void setText(std::string_view text) = 0;
  // Empties the clipboard of every format.
  virtual void clear() = 0;
};

class MemoryClipboard : public Clipboard {
 public:
  bool hasText() const override { return hasText_; }
  std::string text() const override { return text_; }
  void setText(std::string_view text) override {
    text_ = text;
    hasText_ = true;
  }
  void clear() override {
    text_.clear();
    hasText_ = false;
  }

 private:
  std::string text_;
  bool hasText_ = false;
};

// The process-wide clipboard: the installed one, else a built-in MemoryClipboard.
Clipboard& clipboard();
// Installs a clipboard the caller keeps alive; nullptr goes back to the built-in one.
void setClipboard(Clipboard* board);

}  // namespace kv::lib
