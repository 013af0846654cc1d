// The system clipboard as the library sees it: text only, CP1251 bytes. The application
// installs one backed by Qt's clipboard; until then (and in tests) an in-memory one serves.
#pragma once

#include <cstdint>
#include <optional>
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
  // A count that moves on every change of the clipboard, by this process or another, where
  // the clipboard can tell: a reader may keep the text it read while the count stays the
  // same. nullopt where changes are not signalled: read the text each time.
  virtual std::optional<std::uint64_t> changeCount() const { return std::nullopt; }
};

class MemoryClipboard : public Clipboard {
 public:
  bool hasText() const override { return hasText_; }
  std::string text() const override { return text_; }
  void setText(std::string_view text) override {
    text_ = text;
    hasText_ = true;
    ++changes_;
  }
  void clear() override {
    text_.clear();
    hasText_ = false;
    ++changes_;
  }
  std::optional<std::uint64_t> changeCount() const override { return changes_; }

 private:
  std::string text_;
  bool hasText_ = false;
  std::uint64_t changes_ = 0;
};

// The process-wide clipboard: the installed one, else a built-in MemoryClipboard.
Clipboard& clipboard();
// Installs a clipboard the caller keeps alive; nullptr goes back to the built-in one.
void setClipboard(Clipboard* board);

}  // namespace kv::lib
