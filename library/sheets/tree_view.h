// A tree of text nodes as scripts build it for the outline export (TTreeView): the nodes are
// kept in the tree's flat order, each with its level (0 for a root), so the export reads
// node i by index as the platform's tree does.
//
//   lib::TreeView tv;
//   lib::TreeNode* root = tv.items().add(nullptr, "Root");   // a root at the end
//   tv.items().addChild(root, "Child");                       // its last child
//   tv.items().count();                                       // 2; node(1)->level() is 1
//
// Nodes are handle objects, so scripts name them by id; a node lives as long as its tree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/handle_table.h"

namespace kv::lib {

class TreeNodes;

class TreeNode : public HandleObject {
 public:
  TreeNode(TreeNodes& owner, TreeNode* parent, std::string text)
      : owner_(&owner), parent_(parent), text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  TreeNode* parent() const { return parent_; }
  int level() const {
    int l = 0;
    for (const TreeNode* p = parent_; p; p = p->parent_) ++l;
    return l;
  }
  TreeNodes& owner() const { return *owner_; }

 private:
  TreeNodes* owner_;
  TreeNode* parent_;
  std::string text_;
};

// The nodes of one tree (the tree's Items).
class TreeNodes : public HandleObject {
 public:
  int count() const { return static_cast<int>(nodes_.size()); }
  // Node i of the flat order; nullptr outside 0..count()-1.
  TreeNode* node(int i) const {
    return i >= 0 && i < count() ? nodes_[static_cast<std::size_t>(i)].get() : nullptr;
  }
  // A node after the last sibling of `sibling` (a root at the end for nullptr or a node of
  // another tree).
  TreeNode* add(TreeNode* sibling, std::string_view text) {
    return insertUnder(mine(sibling) ? sibling->parent() : nullptr, text);
  }
  // The last child of `parent` (a root at the end for nullptr).
  TreeNode* addChild(TreeNode* parent, std::string_view text) {
    return insertUnder(mine(parent) ? parent : nullptr, text);
  }
  void clear() { nodes_.clear(); }

 private:
  bool mine(const TreeNode* n) const { return n && &n->owner() == this; }
  // After the parent's last descendant, so the flat order stays depth first.
  TreeNode* insertUnder(TreeNode* parent, std::string_view text) {
    std::size_t at = nodes_.size();
    if (parent) {
      std::size_t i = 0;
      while (nodes_[i].get() != parent) ++i;
      const int level = parent->level();
      for (at = i + 1; at < nodes_.size() && nodes_[at]->level() > level; ++at) {
      }
    }
    auto node = std::make_unique<TreeNode>(*this, parent, std::string(text));
    TreeNode* raw = node.get();
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    return raw;
  }
  std::vector<std::unique_ptr<TreeNode>> nodes_;
};

class TreeView : public Component {
 public:
  TreeNodes& items() { return items_; }
  const TreeNodes& items() const { return items_; }

 private:
  TreeNodes items_;
};

}  // namespace kv::lib
