/*
 * Serves a three-level tree to a Qt view: one root, the users and groups folders, and the names
 * under each. A refresh copies the names, the filter then picks the places that show, and lookups
 * by row go through those places. An index holds no pointer, only its level and folder in the
 * internal id, so the row does the rest. New names or a new filter are put in place inside a model
 * reset, because an old row may then mean another node.
 */
#include "console/qt/user_tree_model.h"

#include <string>

#include "console/core/window_rules.h"
#include "console/qt/console_icons.h"

namespace tessary {
namespace {

// The order counts: the root comes first, and a folder's text is found at 1 plus its row.
const QString kFixedTexts[3] = {kRootNodeText, kUsersNodeText, kGroupsNodeText};

}  // namespace

TUserTreeModel::TUserTreeModel(QObject* parent)
    : QAbstractItemModel(parent),
      icons_{fnConsoleIcon(ConsoleIcon::kRoot), fnConsoleIcon(ConsoleIcon::kFolder),
             fnConsoleIcon(ConsoleIcon::kFolderOpen), fnConsoleIcon(ConsoleIcon::kUser),
             fnConsoleIcon(ConsoleIcon::kGroup)} {}

void TUserTreeModel::fnSetTree(const TUserTree& tree) {
  beginResetModel();
  const std::vector<TreeNode>* nodes[2] = {&tree.Users(), &tree.Groups()};
  for (int folder = 0; folder < 2; ++folder) {
    names_[folder].clear();
    names_[folder].reserve(static_cast<qsizetype>(nodes[folder]->size()));
    for (const TreeNode& node : *nodes[folder]) names_[folder].append(QString::fromStdString(node.text));
  }
  // Has to run before the reset ends: shown_ still holds places in the old names_, which may lie
  // past the end of the new ones. The filter typed earlier stays in force across a refresh.
  ApplyFilter();
  endResetModel();
}

void TUserTreeModel::fnSetFilter(const QString& text) {
  beginResetModel();
  filter_ = text;
  ApplyFilter();
  endResetModel();
}

// The view expands the whole tree after each change, so the folders are open again.
void TUserTreeModel::ApplyFilter() {
  folder_open_[0] = folder_open_[1] = true;
  const std::string typed = filter_.toStdString();
  for (int folder = 0; folder < 2; ++folder) {
    shown_[folder].clear();
    for (int place = 0; place < names_[folder].size(); ++place) {
      // Places are added in rising order, so the rows keep the order of the core's tree. With the
      // names ann, bob, anna and the filter "ann", shown_ becomes 0, 2, and row 1 is anna.
      if (fniSearchMatches(names_[folder][place].toStdString(), typed)) {
        shown_[folder].push_back(place);
      }
    }
  }
}

void TUserTreeModel::fnSetFolderOpen(const QModelIndex& folder, bool open) {
  // The row is used as a subscript of folder_open_, so only the two folders may pass; the root and
  // the names are ignored.
  if (!folder.isValid() || folder.internalId() != kInRoot) return;
  folder_open_[folder.row()] = open;
  emit dataChanged(folder, folder, {Qt::DecorationRole});
}

QModelIndex TUserTreeModel::fnIndexOf(const NodeRef& node) const {
  switch (node.kind) {
    case NodeKind::kRoot: return index(0, 0);
    case NodeKind::kUsersFolder: return index(0, 0, index(0, 0));
    case NodeKind::kGroupsFolder: return index(1, 0, index(0, 0));
    case NodeKind::kUser:
    case NodeKind::kGroup: break;
  }
  const int folder = node.kind == NodeKind::kUser ? 0 : 1;
  const QString text = QString::fromStdString(node.text);
  // Looks only at rows that pass the filter and compares the exact text, case included. Of two
  // equal names the first shown is found.
  for (std::size_t row = 0; row < shown_[folder].size(); ++row) {
    if (names_[folder][shown_[folder][row]] == text) {
      return createIndex(static_cast<int>(row), 0, folder == 0 ? kInUsers : kInGroups);
    }
  }
  return {};
}

QModelIndex TUserTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // rowCount is 0 under a user or group, so the last return is reached only with a folder as
  // parent.
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, 0, kAtRoot);
  if (parent.internalId() == kAtRoot) return createIndex(row, 0, kInRoot);
  return createIndex(row, 0, parent.row() == 0 ? kInUsers : kInGroups);
}

QModelIndex TUserTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  switch (child.internalId()) {
    // Each parent is given with its own row among its siblings: the users folder is row 0 and the
    // groups folder row 1, the same numbers that subscript names_ and shown_.
    case kInRoot: return createIndex(0, 0, kAtRoot);
    case kInUsers: return createIndex(0, 0, kInRoot);
    case kInGroups: return createIndex(1, 0, kInRoot);
    default: return {};
  }
}

int TUserTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 1;
  switch (parent.internalId()) {
    case kAtRoot: return 2;
    case kInRoot: return static_cast<int>(shown_[parent.row()].size());
    default: return 0;
  }
}

int TUserTreeModel::columnCount(const QModelIndex&) const { return 1; }

NodeKind TUserTreeModel::KindOf(const QModelIndex& index) const {
  switch (index.internalId()) {
    case kAtRoot: return NodeKind::kRoot;
    case kInRoot: return index.row() == 0 ? NodeKind::kUsersFolder : NodeKind::kGroupsFolder;
    case kInUsers: return NodeKind::kUser;
    default: return NodeKind::kGroup;
  }
}

const QString& TUserTreeModel::TextOf(const QModelIndex& index) const {
  switch (index.internalId()) {
    case kAtRoot: return kFixedTexts[0];
    case kInRoot: return kFixedTexts[1 + index.row()];
    default: {
      const int folder = index.internalId() == kInUsers ? 0 : 1;
      // Two steps: the row picks a place in shown_, and the place picks the name. The reference is
      // good only until the next fnSetTree.
      return names_[folder][shown_[folder][static_cast<std::size_t>(index.row())]];
    }
  }
}

QVariant TUserTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const NodeKind kind = KindOf(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return TextOf(index);
    case kNodeKindRole:
      return static_cast<int>(kind);
    case Qt::DecorationRole:
      switch (kind) {
        case NodeKind::kRoot: return icons_[0];
        case NodeKind::kUsersFolder: return icons_[folder_open_[0] ? 2 : 1];
        case NodeKind::kGroupsFolder: return icons_[folder_open_[1] ? 2 : 1];
        case NodeKind::kUser: return icons_[3];
        case NodeKind::kGroup: return icons_[4];
      }
      return {};
    default:
      return {};
  }
}

}  // namespace tessary
