#include "platform/line_list.h"

#include <algorithm>

#include "platform/cp1251.h"
#include "platform/file_io.h"

namespace kv {

int LineList::add(std::string line) {
  lines_.push_back(std::move(line));
  return count() - 1;
}

void LineList::insert(int index, std::string line) {
  index = std::clamp(index, 0, count());
  lines_.insert(lines_.begin() + index, std::move(line));
}

void LineList::remove(int index) {
  if (index >= 0 && index < count()) lines_.erase(lines_.begin() + index);
}

void LineList::setText(std::string_view text) {
  lines_.clear();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines_.emplace_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  if (start < text.size()) lines_.emplace_back(text.substr(start));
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
  for (int i = 0; i < count(); ++i)
    if (cp1251::sameText(lines_[i], line)) return i;
  return -1;
}

std::string_view LineList::nameOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}

std::string_view LineList::valueOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view{} : line.substr(eq + 1);
}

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
  if (value.empty()) {
    if (i >= 0) remove(i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i >= 0)
    lines_[i] = std::move(line);
  else
    lines_.push_back(std::move(line));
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
    out.push_back(std::move(item));
    while (i < s.size() && isSep(s[i])) ++i;
    if (i >= s.size()) break;
    if (s[i] == ',') {
      ++i;
      while (i < s.size() && isSep(s[i])) ++i;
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
  std::stable_sort(lines_.begin(), lines_.end(), [](const std::string& a, const std::string& b) {
    return cp1251::compareText(a, b) < 0;
  });
}

bool LineList::loadFromFile(const std::string& osPath) {
  auto bytes = readFileBytes(osPath);
  if (!bytes) return false;
  setText(*bytes);
  return true;
}

bool LineList::saveToFile(const std::string& osPath) const { return writeFileBytes(osPath, text()); }

}  // namespace kv
