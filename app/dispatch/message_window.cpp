/*
 * Keeps the message pane's text as a list of lines plus cached starting offsets, counting one
 * character for each line break between lines. Edits split new text at CR, LF or CRLF, drop cached
 * starts from the first changed line on, clamp the selection again and tell the optional observer;
 * every change except append also counts in edits_. Offsets are rebuilt on demand by updateStarts.
 */
#include "app/dispatch/message_window.h"

#include <algorithm>
#include <iterator>

namespace kv::app {

void MessageWindow::ensureShown() {
  if (observer_ && !observer_->shown()) observer_->show();
}

// Always returns at least one line: "a\r\nb\n" gives "a", "b" and "", and an empty text one empty
// line.
std::vector<std::string> MessageWindow::splitLines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    out.emplace_back(text.substr(begin, i - begin));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  out.emplace_back(text.substr(begin));
  return out;
}

std::string MessageWindow::text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines_[i];
  }
  return out;
}

void MessageWindow::invalidateFrom(int line) {
  // Starts of lines that are gone go too (the last line removed).
  const std::size_t keep = std::min(static_cast<std::size_t>(std::max(line, 0)), lines_.size());
  starts_.resize(std::min(starts_.size(), keep));
}

void MessageWindow::updateStarts() const {
  while (starts_.size() < lines_.size()) {
    const std::size_t i = starts_.size();
    // Each start is the previous start plus its length plus one for the joining '\n': lines "ab"
    // and "c" start at 0 and 3.
    starts_.push_back(i == 0 ? 0 : starts_[i - 1] + static_cast<int>(lines_[i - 1].size()) + 1);
  }
}

int MessageWindow::lineStart(int line) const {
  // A line outside the text answers with the end position.
  if (!valid(line)) return textLength();
  updateStarts();
  return starts_[static_cast<std::size_t>(line)];
}

int MessageWindow::lineLength(int line) const {
  return valid(line) ? static_cast<int>(lines_[static_cast<std::size_t>(line)].size()) : 0;
}

int MessageWindow::textLength() const {
  if (lines_.empty()) return 0;
  updateStarts();
  return starts_.back() + static_cast<int>(lines_.back().size());
}

int MessageWindow::lineOf(int index) const {
  if (lines_.empty()) return 0;
  updateStarts();
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
  return std::max(0, static_cast<int>(std::distance(starts_.begin(), it)) - 1);
}

void MessageWindow::select(int start, int length) {
  const int total = textLength();
  selStart_ = std::clamp(start, 0, total);
  selLength_ = std::clamp(length, 0, total - selStart_);
  notify();
}

std::string MessageWindow::selectedText() const {
  if (selLength_ == 0) return {};
  return text().substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
}

void MessageWindow::notify() {
  if (observer_) observer_->changed();
}

void MessageWindow::clear() {
  ++edits_;
  lines_.clear();
  starts_.clear();
  selStart_ = selLength_ = 0;
  notify();
}

int MessageWindow::append(std::string_view text) {
  // Appended lines leave existing starts untouched, so no invalidation is needed; the observer
  // sees each new line.
  for (std::string& line : splitLines(text)) {
    lines_.push_back(std::move(line));
    if (observer_) observer_->appended(lines_.back());
  }
  notify();
  return count();
}

bool MessageWindow::insert(int line, std::string_view text) {
  if (!valid(line)) return false;
  ++edits_;
  std::vector<std::string> added = splitLines(text);
  lines_.insert(lines_.begin() + line, std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  // The edited line's own start is unchanged; later ones are recomputed on demand.
  invalidateFrom(line + 1);
  select(selStart_, selLength_);
  return true;
}

std::string MessageWindow::remove(int line) {
  if (!valid(line)) return {};
  ++edits_;
  std::string before = std::move(lines_[static_cast<std::size_t>(line)]);
  lines_.erase(lines_.begin() + line);
  invalidateFrom(line + 1);
  select(selStart_, selLength_);
  return before;
}

std::string MessageWindow::change(int line, std::string_view text) {
  if (!valid(line)) return {};
  ++edits_;
  std::string before = std::move(lines_[static_cast<std::size_t>(line)]);
  // One line may be replaced by several when the new text holds line breaks.
  lines_.erase(lines_.begin() + line);
  std::vector<std::string> added = splitLines(text);
  lines_.insert(lines_.begin() + line, std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  invalidateFrom(line + 1);
  select(selStart_, selLength_);
  return before;
}

void MessageWindow::setText(std::string_view text) {
  ++edits_;
  lines_.clear();
  starts_.clear();
  if (!text.empty()) {
    lines_ = splitLines(text);
    // A final line end starts no further line.
    if (text.back() == '\r' || text.back() == '\n') lines_.pop_back();
  }
  selStart_ = selLength_ = 0;
  notify();
}

}  // namespace kv::app
