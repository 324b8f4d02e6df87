/*
 * Holds users and groups in two vectors, in the order they were added, beside one set of all texts
 * that keeps names unique. Adding and removing change set and vector together and raise the
 * revision; a refused call leaves everything as it was.
 */
#include "console/core/user_tree.h"

#include <algorithm>

namespace tessary {

TUserTree::TUserTree() { fnReset(); }

void TUserTree::fnReset() {
  users_.clear();
  groups_.clear();
  texts_ = {kRootNodeText, kUsersNodeText, kGroupsNodeText};
  // Counts on rather than restarting, so a view holding an older number notices the reset.
  ++revision_;
}

bool TUserTree::fnAdd(NodeKind kind, std::string text, std::optional<std::int64_t> first_id) {
  if (kind != NodeKind::kUser && kind != NodeKind::kGroup) return false;
  // Tests and claims the name in one step; a user called "Groups" is refused, as the fixed texts
  // are in the set.
  if (!texts_.insert(text).second) return false;
  (kind == NodeKind::kUser ? users_ : groups_).push_back(TreeNode{kind, std::move(text), first_id});
  ++revision_;
  return true;
}

bool TUserTree::fnRemove(const NodeRef& node) {
  if (node.kind != NodeKind::kUser && node.kind != NodeKind::kGroup) return false;
  std::vector<TreeNode>& nodes = node.kind == NodeKind::kUser ? users_ : groups_;
  const auto found =
      std::find_if(nodes.begin(), nodes.end(), [&](const TreeNode& each) { return each.text == node.text; });
  if (found == nodes.end()) return false;
  // Has to come first: erasing the node invalidates `found`.
  texts_.erase(found->text);
  nodes.erase(found);
  ++revision_;
  return true;
}

bool TUserTree::fniExisteUserGroup(std::string_view text) const { return texts_.count(std::string(text)) != 0; }

const TreeNode* TUserTree::fnFind(const NodeRef& node) const {
  if (node.kind != NodeKind::kUser && node.kind != NodeKind::kGroup) return nullptr;
  const std::vector<TreeNode>& nodes = node.kind == NodeKind::kUser ? users_ : groups_;
  const auto found =
      std::find_if(nodes.begin(), nodes.end(), [&](const TreeNode& each) { return each.text == node.text; });
  // Points into the vector, so it holds only until the tree next changes.
  return found == nodes.end() ? nullptr : &*found;
}

}  // namespace tessary
