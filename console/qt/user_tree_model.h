#pragma once
// The tree of users and groups as a Qt model: a copy of the core's tree taken at each refresh (so
// the view never reads the core while a command runs), with the search box's filter applied to the
// users and groups. The root and the two folders always show.

#include <QAbstractItemModel>
#include <QIcon>
#include <QStringList>

#include <vector>

#include "console/core/user_tree.h"

namespace tessary {

class TUserTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  // Every index answers this role with its NodeKind as an int.
  static constexpr int kNodeKindRole = Qt::UserRole + 1;

  explicit TUserTreeModel(QObject* parent);

  // Takes a fresh copy of `tree`. After this and after fnSetFilter the view is to expand everything.
  void fnSetTree(const TUserTree& tree);
  // Shows only the users and groups whose text holds `text`, without regard to case.
  void fnSetFilter(const QString& text);
  // Folders show an open picture while expanded.
  void fnSetFolderOpen(const QModelIndex& folder, bool open);
  // The index of a node; invalid when it is not shown.
  QModelIndex fnIndexOf(const NodeRef& node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  // What an index's internal id says: the level of its node, and for users and groups which folder.
  enum Place : quintptr { kAtRoot, kInRoot, kInUsers, kInGroups };

  void ApplyFilter();
  NodeKind KindOf(const QModelIndex& index) const;
  const QString& TextOf(const QModelIndex& index) const;

  QStringList names_[2];           // users, groups
  std::vector<int> shown_[2];      // the places in names_ that pass the filter
  bool folder_open_[2] = {true, true};
  QString filter_;
  QIcon icons_[5];                 // root, folder, open folder, user, group
};

}  // namespace tessary
