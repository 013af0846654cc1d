// The conversion tree file as any bytes: it reads into a tree or stops at the level error,
// sorts, and every node's absolute index names that node again; each node's text splits.
#include <cstdlib>
#include <string_view>

#include "app/core/conversion_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kv::app::ConversionTreeLoad load = kv::app::ReadConversionTree(text);
  kv::app::ConversionTree& tree = load.tree;
  tree.sort();
  const std::vector<int> order = tree.preorder();
  if (static_cast<int>(order.size()) != tree.count()) std::abort();
  // The first and last few indexes round-trip (each lookup walks the whole tree).
  for (int i = 0; i < tree.count(); ++i) {
    if (i == 8 && tree.count() > 16) i = tree.count() - 8;
    const int id = tree.nodeAtIndex(i);
    if (id != order[static_cast<std::size_t>(i)] || tree.indexOf(id) != i) std::abort();
  }
  if (tree.nodeAtIndex(tree.count()) != -1 || tree.nodeAtIndex(-1) != -1) std::abort();
  for (int id : order) {
    const kv::app::ConversionTree::Node& n = tree.node(id);
    if (n.level > kv::app::kMaxConversionTreeLevel) std::abort();
    const kv::app::ConversionItem item = kv::app::SplitConversionNode(n.text);
    if (item.converts && item.expression.empty()) std::abort();
  }
  return 0;
}
