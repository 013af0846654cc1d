#include "app/core/conversion_tree.h"

#include <algorithm>
#include <cstdio>

#include "library/strings/str_basics.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/text_file.h"

namespace kv::app {

void ConversionTree::clear() {
  nodes_.clear();
  roots_.clear();
}

int ConversionTree::add(int parent, std::string text) {
  const int id = count();
  Node n;
  n.text = std::move(text);
  n.parent = parent;
  n.level = parent < 0 ? 0 : nodes_[static_cast<std::size_t>(parent)].level + 1;
  nodes_.push_back(std::move(n));
  (parent < 0 ? roots_ : nodes_[static_cast<std::size_t>(parent)].children).push_back(id);
  return id;
}

namespace {

using namespace kv::cp1251::literals;

// The sort key: letter case folded, Ё as Е.
std::string sortKey(std::string_view text) {
  std::string key = lib::UpCaseCyrLatStr(text);
  std::replace(key.begin(), key.end(), "Ё"_cp1251[0], "Е"_cp1251[0]);
  return key;
}

void sortIds(std::vector<int>& ids, const std::vector<std::string>& keys) {
  std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
    const std::string& ka = keys[static_cast<std::size_t>(a)];
    const std::string& kb = keys[static_cast<std::size_t>(b)];
    return std::lexicographical_compare(
        ka.begin(), ka.end(), kb.begin(), kb.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  });
}

}  // namespace

void ConversionTree::sort() {
  std::vector<std::string> keys;
  keys.reserve(nodes_.size());
  for (const Node& n : nodes_) keys.push_back(sortKey(n.text));
  sortIds(roots_, keys);
  for (Node& n : nodes_) sortIds(n.children, keys);
}

std::vector<int> ConversionTree::preorder() const {
  std::vector<int> order;
  order.reserve(nodes_.size());
  // An explicit stack: a deep tree must not exhaust the call stack.
  std::vector<int> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    const int id = stack.back();
    stack.pop_back();
    order.push_back(id);
    const auto& children = node(id).children;
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return order;
}

int ConversionTree::nodeAtIndex(int index) const {
  if (index < 0 || index >= count()) return -1;
  return preorder()[static_cast<std::size_t>(index)];
}

int ConversionTree::indexOf(int id) const {
  const std::vector<int> order = preorder();
  const auto it = std::find(order.begin(), order.end(), id);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

namespace {

std::string levelError(int depth, std::string_view text) {
  char head[64];
  std::snprintf(head, sizeof head, "Invalid level (%d) for item \"", depth);
  return std::string(head).append(text).append("\"");
}

// Splits at CR, LF and CR LF; a final line end starts no further line.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (!f(text.substr(start, end - start))) return;
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
}

}  // namespace

ConversionTreeLoad ReadConversionTree(std::string_view text) {
  ConversionTreeLoad load;
  ConversionTree& tree = load.tree;
  int previous = -1;  // the node of the previous line
  forEachLine(text, [&](std::string_view line) {
    std::size_t depthChars = 0;
    while (depthChars < line.size() && (line[depthChars] == '\t' || line[depthChars] == ' '))
      ++depthChars;
    const std::string_view nodeText = line.substr(depthChars);
    // Depths beyond the limit are all errors; the clamp keeps the number printable.
    const int depth = static_cast<int>(std::min<std::size_t>(depthChars, 1u << 30));
    if (previous < 0) {
      previous = tree.add(-1, std::string(nodeText));
      return true;
    }
    const int level = tree.node(previous).level;
    if (depth > level + 1 || depth > kMaxConversionTreeLevel) {
      load.error = levelError(depth, nodeText);
      return false;
    }
    int parent = previous;
    if (depth <= level) {
      // The ancestor at this depth (the previous node itself at the same depth); the new
      // node is its sibling.
      int sibling = previous;
      for (int l = level; l > depth; --l) sibling = tree.node(sibling).parent;
      parent = tree.node(sibling).parent;
    }
    previous = tree.add(parent, std::string(nodeText));
    return true;
  });
  return load;
}

std::optional<ConversionTreeLoad> LoadConversionTreeFile(const std::string& fileName) {
  const std::optional<std::string> bytes = readStateFile(osPath(fileName));
  if (!bytes) return std::nullopt;
  // Users write the file in an editor: UTF-8 (with the mark, or valid and beyond ASCII)
  // reads as the scripts do, anything else is code page 1251.
  return ReadConversionTree(decodeTextFile(*bytes).text);
}

ConversionItem SplitConversionNode(std::string_view nodeText) {
  lib::TSetOfChars bar;
  bar.insert('|');
  const std::string t = lib::AllTrim(nodeText);
  ConversionItem item;
  item.name = lib::AllTrim(lib::Get_WordFromString(bar, t, 1));
  item.expression = lib::AllTrim(lib::Get_WordFromString(bar, t, 2));
  item.converts = !item.expression.empty() &&
                  lib::UpCaseCyrLatStr(item.expression).find("X_IN") != std::string::npos;
  return item;
}

}  // namespace kv::app
