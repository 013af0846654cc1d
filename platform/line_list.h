// An ordered list of text lines: the program's common container (the platform's string list).
// Lines are CP1251 byte strings. Loading splits at CR, LF and CR LF; a final line end does
// not start a further line. Text() ends every line with CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle_table.h"

namespace kv {

class LineList : public HandleObject {
 public:
  LineList() = default;
  explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  int count() const { return static_cast<int>(lines_.size()); }
  bool empty() const { return lines_.empty(); }
  const std::string& operator[](int i) const { return lines_[static_cast<std::size_t>(i)]; }
  std::string& operator[](int i) { return lines_[static_cast<std::size_t>(i)]; }
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string>& lines() { return lines_; }

  void clear() { lines_.clear(); }
  int add(std::string line);
  void insert(int index, std::string line);
  void remove(int index);

  // Replaces the lines with those of a text split at CR, LF and CR LF.
  void setText(std::string_view text);
  // Every line followed by CR LF.
  std::string text() const;

  // Case-blind (Latin and Cyrillic) search; -1 when absent.
  int indexOf(std::string_view line) const;
  // Lines of the form name=value: the index of the first line whose name matches case-blind.
  int indexOfName(std::string_view name) const;
  static std::string_view nameOf(std::string_view line);
  static std::string_view valueOf(std::string_view line);
  std::string value(std::string_view name) const;
  // Sets name=value: replaces the first matching line, appends when absent, removes the
  // line when the value is empty (as the platform's Values[] does).
  void setValue(std::string_view name, std::string_view value);

  // The platform's comma text: elements separated by commas and by runs of blanks and
  // control characters; a double-quoted element may hold them ("" is one quote); two commas
  // in a row give an empty element.
  static std::vector<std::string> splitCommaText(std::string_view text);
  void setCommaText(std::string_view text) { lines_ = splitCommaText(text); }
  std::string commaText() const;

  // Sorts case-blind, stably.
  void sort();

  // File access by raw path (already converted for the operating system). Loading a file
  // that cannot be read returns false and leaves the list unchanged.
  bool loadFromFile(const std::string& osPath);
  bool saveToFile(const std::string& osPath) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace kv
