/*
 * Holds copies of the core's rows and reports to Qt how they change. New data arrives through
 * fnSetRows or fnAppendNew, which work out the difference from what is held and announce just
 * that, so the views keep their selection and scroll position. The views then pull texts and icons
 * back through data and headerData. Both tables are flat, so the counts are zero below a valid
 * parent.
 */
#include "console/qt/list_models.h"

#include <algorithm>

#include "console/core/window_rules.h"
#include "console/qt/console_icons.h"

namespace tessary {
namespace {

bool SameRow(const DriveListRow& a, const DriveListRow& b) {
  // Decides whether a row is redrawn. A field that data() comes to show must be compared here too,
  // or its change will not reach the view.
  return a.id == b.id && a.duplicate == b.duplicate && std::equal(std::begin(a.cells), std::end(a.cells), b.cells);
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TDriveListModel::TDriveListModel(QObject* parent)
    : QAbstractTableModel(parent),
      drive_icon_(fnConsoleIcon(ConsoleIcon::kDrive)),
      duplicate_icon_(fnConsoleIcon(ConsoleIcon::kDuplicate)) {}

void TDriveListModel::fnSetRows(const std::vector<DriveListRow>& rows) {
  // Rows are matched by position, not by id, so a selection stays on its row number when the order
  // changes. Going from 5 rows to 3, rows 0 to 2 are compared and rows 3 and 4 removed.
  const std::size_t kept = std::min(rows_.size(), rows.size());
  for (std::size_t row = 0; row < kept; ++row) {
    if (SameRow(rows_[row], rows[row])) continue;
    rows_[row] = rows[row];
    const int changed = static_cast<int>(row);
    // Sent after the row is stored, because a view may read the new values back at once.
    emit dataChanged(index(changed, 0), index(changed, kDriveColumnCount - 1));
  }
  if (rows.size() > rows_.size()) {
    // Qt takes the first and last new row, both inclusive, and wants the vector changed between
    // begin and end: growing from 3 rows to 5 announces 3 to 4.
    beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
    endInsertRows();
  } else if (rows.size() < rows_.size()) {
    beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(rows_.size()) - 1);
    rows_.resize(rows.size());
    endRemoveRows();
  }
}

int TDriveListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDriveListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kDriveColumnCount; }

QVariant TDriveListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The row is not checked against the size; it relies on Qt passing indexes this model made and
  // still holds.
  const DriveListRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return Text(row.cells[index.column()]);
    case Qt::DecorationRole:
      if (index.column() != 0) return {};
      return row.duplicate ? duplicate_icon_ : drive_icon_;
    // Tells a screen reader what the icon in the first column shows.
    case Qt::AccessibleDescriptionRole:
      if (index.column() != 0) return {};
      return row.duplicate ? "duplicate" : "drive";
    default:
      return {};
  }
}

QVariant TDriveListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kDriveColumnCount) return {};
  return kListColumns[section];
}

TMessageListModel::TMessageListModel(QObject* parent)
    : QAbstractTableModel(parent),
      icons_{fnConsoleIcon(ConsoleIcon::kSuccess), fnConsoleIcon(ConsoleIcon::kWarning),
             fnConsoleIcon(ConsoleIcon::kError)} {}

bool TMessageListModel::fnAppendNew(const std::vector<MessageEntry>& messages) {
  // Entries already held are not compared, which relies on the log just growing. With 4 held and 6
  // given, entries 4 and 5 are added; a list of equal or smaller size changes nothing.
  if (messages.size() <= entries_.size()) return false;
  beginInsertRows({}, static_cast<int>(entries_.size()), static_cast<int>(messages.size()) - 1);
  entries_.insert(entries_.end(), messages.begin() + static_cast<std::ptrdiff_t>(entries_.size()), messages.end());
  endInsertRows();
  return true;
}

int TMessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TMessageListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TMessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const MessageEntry& entry = entries_[static_cast<std::size_t>(index.row())];
  // The tooltip shows an entry too long for its column whole.
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
    return index.column() == 0 ? Text(entry.text) : Text(fnMessageTimeText(entry.when));
  }
  if (role == Qt::DecorationRole && index.column() == 0) {
    // The numbers follow the order in which the constructor fills icons_.
    switch (entry.kind) {
      case EntryKind::kSuccess: return icons_[0];
      case EntryKind::kWarning: return icons_[1];
      case EntryKind::kError: return icons_[2];
    }
  }
  return {};
}

QVariant TMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 2) return {};
  return kMessageColumns[section];
}

}  // namespace tessary
