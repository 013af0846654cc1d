/*
 * Keeps two parallel vectors, lines and object ids, and every insertion, removal and reorder
 * touches both, so index k pairs a line with its object. A sorted list routes every addition
 * through addObject, which binary-searches with find and applies the duplicates rule, while set
 * and insert refuse. Text, comma text and file loading all build a vector of lines and hand it to
 * assignLines, so loaded contents keep the same rules.
 */
#include "platform/line_list.h"

#include <algorithm>
#include <string>

#include "platform/cp1251.h"
#include "platform/file_io.h"

namespace kv {

void throwListIndexError(long long index) {
  throw ListError("List index out of bounds (" + std::to_string(index) + ")");
}

void LineList::checkIndex(int i) const {
  if (i < 0 || i >= count()) throwListIndexError(i);
}

const std::string& LineList::at(int i) const {
  checkIndex(i);
  return lines_[static_cast<std::size_t>(i)];
}

void LineList::set(int i, std::string line) {
  // Writing a line in place could break a sorted list's order, so the write is refused before the
  // index is checked.
  if (sorted_) throw ListError(std::string(kSortedListError));
  checkIndex(i);
  lines_[static_cast<std::size_t>(i)] = std::move(line);
}

LineList::ObjectId LineList::object(int i) const {
  checkIndex(i);
  return objects_[static_cast<std::size_t>(i)];
}

void LineList::setObject(int i, ObjectId object) {
  checkIndex(i);
  objects_[static_cast<std::size_t>(i)] = object;
}

void LineList::clear() {
  lines_.clear();
  objects_.clear();
}

void LineList::insertAt(int index, std::string line, ObjectId object) {
  lines_.insert(lines_.begin() + index, std::move(line));
  objects_.insert(objects_.begin() + index, object);
}

int LineList::addObject(std::string line, ObjectId object) {
  if (!sorted_) {
    lines_.push_back(std::move(line));
    objects_.push_back(object);
    return count() - 1;
  }
  int index = 0;
  // find leaves index at the first equal line or at the insertion point, so both the ignored
  // duplicate and the new line use it.
  if (find(line, index)) {
    if (duplicates_ == kDupIgnore) return index;
    if (duplicates_ == kDupError) throw ListError(std::string(kDuplicateLine));
    // Accepted duplicates go after their equals, as a stable sort would place them.
    while (index < count() &&
           cp1251::compareText(lines_[static_cast<std::size_t>(index)], line) == 0)
      ++index;
  }
  insertAt(index, std::move(line), object);
  return index;
}

void LineList::insertObject(int index, std::string line, ObjectId object) {
  if (sorted_) throw ListError(std::string(kSortedListError));
  if (index < 0 || index > count()) throwListIndexError(index);
  insertAt(index, std::move(line), object);
}

void LineList::remove(int index) {
  checkIndex(index);
  lines_.erase(lines_.begin() + index);
  objects_.erase(objects_.begin() + index);
}

void LineList::assignLines(std::vector<std::string> lines) {
  if (!sorted_) {
    lines_ = std::move(lines);
    objects_.assign(lines_.size(), 0);
    return;
  }
  clear();
  // A sorted list is rebuilt by adding one line at a time; under dupIgnore "b","a","b" becomes
  // "a","b".
  for (std::string& line : lines) add(std::move(line));
}

bool LineList::assignFrom(const HandleObject& source) {
  const auto* other = dynamic_cast<const LineList*>(&source);
  if (!other) return false;
  if (other == this) return true;
  if (!sorted_) {
    lines_ = other->lines_;
    objects_ = other->objects_;
    return true;
  }
  clear();
  // In a sorted target each source line is re-added with its object, so the target's order and
  // duplicates rule apply even to an unsorted source.
  for (int i = 0; i < other->count(); ++i)
    addObject(other->lines_[static_cast<std::size_t>(i)],
              other->objects_[static_cast<std::size_t>(i)]);
  return true;
}

void LineList::setSorted(bool sorted) {
  // Only the switch from unsorted to sorted sorts; switching off keeps the current order.
  if (sorted && !sorted_) sort();
  sorted_ = sorted;
}

void LineList::setText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Each CR, LF or CR LF ends one line: "a\r\nb\n\nc" yields "a", "b", "", "c".
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  // Text after the last line end forms a final line; a text ending in a line end adds none.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  assignLines(std::move(lines));
}

std::string LineList::text() const {
  std::size_t n = 0;
  for (const auto& l : lines_) n += l.size() + 2;
  std::string out;
  out.reserve(n);
  for (const auto& l : lines_) {
    out += l;
    out += "\r\n";
  }
  return out;
}

int LineList::indexOf(std::string_view line) const {
  // A sorted list is binary-searched with compareText; an unsorted one is scanned with sameText
  // from the front, giving the first match.
  if (sorted_) {
    int index = 0;
    return find(line, index) ? index : -1;
  }
  for (int i = 0; i < count(); ++i)
    if (cp1251::sameText(lines_[i], line)) return i;
  return -1;
}

int LineList::indexOfObject(ObjectId object) const {
  for (int i = 0; i < count(); ++i)
    if (objects_[static_cast<std::size_t>(i)] == object) return i;
  return -1;
}

// A lower-bound search: for "a","b","b","c" and "b" it ends at index 1 and true; for "d" it ends
// at index 4 and false.
bool LineList::find(std::string_view line, int& index) const {
  int lo = 0;
  int hi = count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (cp1251::compareText(lines_[static_cast<std::size_t>(mid)], line) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return lo < count() && cp1251::compareText(lines_[static_cast<std::size_t>(lo)], line) == 0;
}

std::string_view LineList::nameOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}

std::string_view LineList::valueOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view{} : line.substr(eq + 1);
}

// Lines without '=' have no name and are skipped, so a line "key" never matches the name "key".
int LineList::indexOfName(std::string_view name) const {
  for (int i = 0; i < count(); ++i) {
    std::string_view l = lines_[i];
    auto eq = l.find('=');
    if (eq != std::string_view::npos && cp1251::sameText(l.substr(0, eq), name)) return i;
  }
  return -1;
}

std::string LineList::value(std::string_view name) const {
  int i = indexOfName(name);
  return i < 0 ? std::string{} : std::string(valueOf(lines_[i]));
}

void LineList::setValue(std::string_view name, std::string_view value) {
  int i = indexOfName(name);
  // An empty value deletes the first line of that name, if one exists, and adds nothing.
  if (value.empty()) {
    if (i >= 0) remove(i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i < 0) {
    add(std::move(line));
  } else if (!sorted_) {
    lines_[static_cast<std::size_t>(i)] = std::move(line);
  } else {
    // The new value may move the line: it leaves and comes back in its place, object and all.
    // Behind lines of the same name it may go; a read of the name then answers theirs.
    // A refused duplicate leaves the line as it was.
    if (duplicates_ == kDupError) {
      // The check runs before the line is removed: an equal line at any index other than i raises
      // and leaves the list unchanged, while an equal line at i is the line being rewritten.
      int at = 0;
      if (find(line, at))
        for (; at < count() && cp1251::compareText(lines_[static_cast<std::size_t>(at)], line) == 0;
             ++at)
          if (at != i) throw ListError(std::string(kDuplicateLine));
    }
    // The object is saved before the removal so that it travels with the rewritten line to its new
    // place.
    const ObjectId object = objects_[static_cast<std::size_t>(i)];
    remove(i);
    addObject(std::move(line), object);
  }
}

std::vector<std::string> LineList::splitCommaText(std::string_view s) {
  std::vector<std::string> out;
  auto isSep = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t i = 0;
  while (i < s.size() && isSep(s[i])) ++i;
  if (i >= s.size()) return out;
  while (true) {
    std::string item;
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += s[i++];
      }
    } else {
      while (i < s.size() && s[i] != ',' && !isSep(s[i])) item += s[i++];
    }
    // Trace a, "b ""c""",,d: the elements are a, b "c", an empty one between the two commas, and
    // d.
    out.push_back(std::move(item));
    while (i < s.size() && isSep(s[i])) ++i;
    if (i >= s.size()) break;
    if (s[i] == ',') {
      ++i;
      while (i < s.size() && isSep(s[i])) ++i;
      // A comma with nothing after it still adds an empty element: "a," gives "a" and "".
      if (i >= s.size()) {
        out.emplace_back();
        break;
      }
    }
  }
  return out;
}

std::string LineList::commaText() const {
  std::string out;
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    if (k) out += ',';
    const std::string& l = lines_[k];
    // Lines that splitCommaText would split or lose are quoted: empty ones and those holding a
    // blank, control character, comma or quote, with inner quotes doubled.
    bool quote = l.empty() || std::any_of(l.begin(), l.end(), [](char c) {
                   return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"';
                 });
    if (!quote) {
      out += l;
      continue;
    }
    out += '"';
    for (char c : l) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

void LineList::sort() {
  if (count() < 2) return;
  // Sorts an index permutation rather than the lines, so reorder can move each line with its
  // object; stable_sort keeps equal lines in their old order.
  std::vector<std::size_t> order(lines_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return cp1251::compareText(lines_[a], lines_[b]) < 0;
  });
  // reorder clears the sorted flag, so the flag is saved and restored around it.
  const bool sorted = sorted_;
  reorder(order);
  sorted_ = sorted;
}

void LineList::reorder(const std::vector<std::size_t>& order) {
  if (order.size() != lines_.size()) return;
  std::vector<std::string> lines;
  std::vector<ObjectId> objects;
  lines.reserve(order.size());
  objects.reserve(order.size());
  for (std::size_t i : order) {
    lines.push_back(std::move(lines_[i]));
    objects.push_back(objects_[i]);
  }
  lines_ = std::move(lines);
  objects_ = std::move(objects);
  sorted_ = false;
}

bool LineList::loadFromFile(const std::string& osPath) {
  auto bytes = readFileBytes(osPath);
  if (!bytes) return false;
  setText(*bytes);
  return true;
}

WriteResult LineList::saveToFile(const std::string& osPath) const {
  return writeFileAtomic(osPath, text());
}

}  // namespace kv
