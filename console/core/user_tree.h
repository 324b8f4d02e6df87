#pragma once
// What the console's tree shows: the three fixed nodes, then one node per user and per group that
// has assignments on the server or was added in this run. A node's kind and its assignment id are
// kept apart, so no id can make a user look like a group.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tessary {

enum class NodeKind { kRoot, kUsersFolder, kGroupsFolder, kUser, kGroup };

inline constexpr const char* kRootNodeText = "Users & Groups";
inline constexpr const char* kUsersNodeText = "Users";
inline constexpr const char* kGroupsNodeText = "Groups";

struct TreeNode {
  NodeKind kind = NodeKind::kUser;
  std::string text;
  // The id of the first assignment through which the synchronisation met this name; nullopt for a
  // node added in this run.
  std::optional<std::int64_t> first_id;
};

// Names are unique across the whole tree (the fixed nodes' texts included), so a kind and a text
// name a node.
struct NodeRef {
  NodeKind kind = NodeKind::kRoot;
  std::string text;
};

class TUserTree {
 public:
  TUserTree();

  // Back to the three fixed nodes.
  void fnReset();
  // Adds a node under "Users" or "Groups" unless a node of that text exists anywhere in the tree;
  // true when added.
  bool fnAdd(NodeKind kind, std::string text, std::optional<std::int64_t> first_id);
  // Removes a user or group node; false when there is none of that kind and text.
  bool fnRemove(const NodeRef& node);

  // Whether any node, the fixed ones included, has exactly this text (case counts).
  bool fniExisteUserGroup(std::string_view text) const;
  const TreeNode* fnFind(const NodeRef& node) const;

  const std::vector<TreeNode>& Users() const { return users_; }
  // Changes with every change of the tree, so a view redraws only what changed.
  unsigned long long Revision() const { return revision_; }
  const std::vector<TreeNode>& Groups() const { return groups_; }

 private:
  std::vector<TreeNode> users_;
  std::vector<TreeNode> groups_;
  std::unordered_set<std::string> texts_;
  unsigned long long revision_ = 0;
};

}  // namespace tessary
