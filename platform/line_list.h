// An ordered list of text lines: the program's common container (the platform's string list).
// Lines are CP1251 byte strings. Loading splits at CR, LF and CR LF; a final line end does
// not start a further line. Text() ends every line with CR LF.
//
// Every line carries an object: the handle id of any object, 0 for none. The id is kept as
// it is, so that an object freed elsewhere reads back as a dead id rather than a dangling
// pointer. A sorted list keeps its lines in the one case-blind order of cp1251::compareText
// (Sort, Find, IndexOf and the duplicate test all use it); every writer goes through add and
// insert, so the list stays sorted and the objects stay with their lines.
//
// Errors are ListError: an index outside the list ("List index out of bounds (%d)"), a
// duplicate refused under dupError, an insert or a line write into a sorted list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "platform/handle_table.h"
#include "platform/persistent.h"

namespace kv {

// The duplicates rule of a sorted list, as its ordinal (TDuplicates). The ordinal is stored
// unchecked: any value other than Ignore and Error accepts duplicates.
inline constexpr int kDupIgnore = 0;
inline constexpr int kDupAccept = 1;
inline constexpr int kDupError = 2;

inline constexpr std::string_view kDuplicateLine = "String list does not allow duplicates";
inline constexpr std::string_view kSortedListError = "Operation not allowed on sorted list";

class LineList : public Persistent {
 public:
  using ObjectId = HandleTable::Id;

  LineList() = default;
  explicit LineList(std::vector<std::string> lines)
      : lines_(std::move(lines)), objects_(lines_.size(), 0) {}

  int count() const { return static_cast<int>(lines_.size()); }
  bool empty() const { return lines_.empty(); }
  // Unchecked reads (the caller keeps 0 <= i < count()).
  const std::string& operator[](int i) const { return lines_[static_cast<std::size_t>(i)]; }
  const std::vector<std::string>& lines() const { return lines_; }

  // Checked access: ListError for an index outside the list.
  const std::string& at(int i) const;
  // Replaces line i; refused in a sorted list.
  void set(int i, std::string line);
  ObjectId object(int i) const;
  void setObject(int i, ObjectId object);

  void clear();
  // Appends, or in a sorted list inserts at its place. Under dupIgnore a line already present
  // is not added and its index is returned; under dupError it raises.
  int add(std::string line) { return addObject(std::move(line), 0); }
  int addObject(std::string line, ObjectId object);
  // Index 0..count(); refused in a sorted list.
  void insert(int index, std::string line) { insertObject(index, std::move(line), 0); }
  void insertObject(int index, std::string line, ObjectId object);
  void remove(int index);
  // Removes every line the predicate holds for, with its object.
  template <class Pred>
  void removeIf(Pred pred) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (pred(std::as_const(lines_[i]))) continue;
      if (out != i) {
        lines_[out] = std::move(lines_[i]);
        objects_[out] = objects_[i];
      }
      ++out;
    }
    lines_.resize(out);
    objects_.resize(out);
  }
  // Replaces the whole contents with these lines (no objects), through add when sorted.
  void assignLines(std::vector<std::string> lines);
  // Copies the lines and their objects of another list (through add when sorted).
  bool assignFrom(const HandleObject& source) override;

  bool sorted() const { return sorted_; }
  // Turning it on sorts the list.
  void setSorted(bool sorted);
  int duplicates() const { return duplicates_; }
  void setDuplicates(int rule) { duplicates_ = rule; }

  // Replaces the lines with those of a text split at CR, LF and CR LF.
  void setText(std::string_view text);
  // Every line followed by CR LF.
  std::string text() const;

  // Case-blind (Latin and Cyrillic) search; -1 when absent.
  int indexOf(std::string_view line) const;
  int indexOfObject(ObjectId object) const;
  // Binary search of a sorted list: true when present; index is the first match or where
  // the line would be inserted.
  bool find(std::string_view line, int& index) const;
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
  void setCommaText(std::string_view text) { assignLines(splitCommaText(text)); }
  std::string commaText() const;

  // Sorts case-blind, stably; objects move with their lines.
  void sort();
  // Puts line order[k] at position k (order is a permutation of 0..count()-1), objects with
  // them. A list so reordered by another key is no longer sorted.
  void reorder(const std::vector<std::size_t>& order);

  // File access by raw path (already converted for the operating system). Loading a file
  // that cannot be read returns false and leaves the list unchanged. Saving replaces the
  // file whole or not at all (writeFileAtomic).
  bool loadFromFile(const std::string& osPath);
  WriteResult saveToFile(const std::string& osPath) const;

 private:
  void checkIndex(int i) const;
  void insertAt(int index, std::string line, ObjectId object);

  std::vector<std::string> lines_;
  std::vector<ObjectId> objects_;  // one per line
  bool sorted_ = false;
  int duplicates_ = kDupIgnore;
};

}  // namespace kv
