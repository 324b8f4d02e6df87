#pragma once
// The assignment list and the message list as thin Qt models over copies of the core's rows (so
// the views never read the core while a command runs). Each refresh updates the rows that
// changed, and adds or removes rows at the end; nothing is rebuilt.

#include <QAbstractTableModel>
#include <QIcon>

#include <vector>

#include "console/core/drive_list.h"
#include "console/core/message_log.h"

namespace tessary {

class TDriveListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TDriveListModel(QObject* parent);

  void fnSetRows(const std::vector<DriveListRow>& rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<DriveListRow> rows_;
  QIcon drive_icon_;
  QIcon duplicate_icon_;
};

// Entries are only ever appended, as in the core.
class TMessageListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TMessageListModel(QObject* parent);

  // Appends the entries of `messages` past the ones shown; true when any was added.
  bool fnAppendNew(const std::vector<MessageEntry>& messages);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<MessageEntry> entries_;
  QIcon icons_[3];  // success, warning, error
};

}  // namespace tessary
