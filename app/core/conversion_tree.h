// The tree of conversion expressions ("Kvoran_UM_Func_Tree.txt"): the reader of its indented
// text, the split of a node's text into a display name and an expression, the case-blind sort
// of every node's children, and the absolute (pre-order) index that the settings store.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::app {

// Deepest level a node may have: a deeper line is a level error (no unbounded nesting).
inline constexpr int kMaxConversionTreeLevel = 256;

class ConversionTree {
 public:
  struct Node {
    std::string text;  // the line without its indentation
    int parent = -1;   // node id, -1 for a top-level node
    int level = 0;
    std::vector<int> children;  // node ids, in display order
  };

  // Node ids are positions in file order.
  int count() const { return static_cast<int>(nodes_.size()); }
  bool empty() const { return nodes_.empty(); }
  const Node& node(int id) const { return nodes_[static_cast<std::size_t>(id)]; }

  void clear();
  // Appends a node under parent (-1: top level) and returns its id.
  int add(int parent, std::string text);

  // Sorts the top-level nodes and every node's children case-blind over CP1251 (Latin and
  // Cyrillic letter case folded, Ё taken as Е); equal texts keep their file order.
  void sort();

  // The node ids in display (pre-order) order: the absolute index of a node is its position.
  std::vector<int> preorder() const;
  // The node with absolute index i, or -1 when i names no node.
  int nodeAtIndex(int index) const;
  // The absolute index of a node id.
  int indexOf(int id) const;

 private:
  std::vector<Node> nodes_;
  std::vector<int> roots_;
};

// The outcome of reading a tree text: the nodes read, and the level error that stopped the
// reading, if any (the nodes before the bad line stay).
struct ConversionTreeLoad {
  ConversionTree tree;
  std::optional<std::string> error;
};

// Reads the text, one node per line (lines end at CR, LF or CR LF; an empty line is a node
// with empty text). A line's depth is the number of tabs and blanks it starts with. The first
// line is a top-level node whatever its depth; a following line is a sibling of the previous
// node at the same depth, its child at one more, and a sibling of the previous node's
// ancestor at that depth when less. A line deeper by more than one, or deeper than
// kMaxConversionTreeLevel, ends the reading with "Invalid level (%d) for item "<text>"".
ConversionTreeLoad ReadConversionTree(std::string_view text);
// The same for a file (CP1251 bytes); nothing when it cannot be read.
std::optional<ConversionTreeLoad> LoadConversionTreeFile(const std::string& fileName);

// A node's text split at "|": the first word the display name, the second the expression.
struct ConversionItem {
  std::string name;        // blank-trimmed
  std::string expression;  // blank-trimmed
  // The expression is not empty and holds X_in (any letter case); otherwise the node is a
  // heading and converts nothing.
  bool converts = false;
};
ConversionItem SplitConversionNode(std::string_view nodeText);

// The placeholder of the input in an expression.
inline constexpr std::string_view kConversionInput = "X_in";

}  // namespace kv::app
