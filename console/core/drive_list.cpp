/*
 * Builds the drive rows shown for one user or group and sorts them. fnBuildDriveList fills the
 * cells in the order given and compares each new row with those already added, flagging duplicates
 * and collecting warnings. TDriveListOrder keeps the clicked column and direction apart from the
 * rows, so the same order can be applied to a freshly built list.
 */
#include "console/core/drive_list.h"

#include <algorithm>

#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr int kDriveCell = static_cast<int>(DriveColumn::kDrive);
constexpr int kPathCell = static_cast<int>(DriveColumn::kPath);

// The first earlier row whose cell equals `value`: flags it and gives its index.
std::optional<std::size_t> FindDuplicate(std::vector<DriveListRow>& rows, int cell, const std::string& value) {
  // Stopping at the first match is enough: any later equal row was flagged when it was added
  // itself.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].cells[cell] == value) {
      rows[i].duplicate = true;
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace

DriveList fnBuildDriveList(const std::vector<const DriveAssignment*>& rows, bool group, const std::string& shown_name) {
  DriveList list;
  list.rows.reserve(rows.size());
  for (const DriveAssignment* row : rows) {
    DriveListRow item;
    item.id = row->netdriveid;
    item.cells[static_cast<int>(DriveColumn::kId)] = std::to_string(row->netdriveid);
    // Upper-cased before the comparison, so "k" and "K" both become "K:" and count as duplicates.
    item.cells[kDriveCell] = fnUpperAscii(row->ndletter + ":");
    item.cells[kPathCell] = row->ndpath;
    if (!group) {
      item.cells[static_cast<int>(DriveColumn::kOwnUserName)] = row->ndcususer;
      item.cells[static_cast<int>(DriveColumn::kOwnPassword)] = row->ndcuspass.empty() ? "" : kPasswordMask;
    }
    // The path is checked only when the letter is new, so a row raises at most one warning. Three
    // rows on K: give two warnings, from the second and the third.
    if (FindDuplicate(list.rows, kDriveCell, item.cells[kDriveCell])) {
      item.duplicate = true;
      list.warnings.push_back("The drive \"" + item.cells[kDriveCell] + "\" is duplicate - " + shown_name);
    } else if (FindDuplicate(list.rows, kPathCell, item.cells[kPathCell])) {
      item.duplicate = true;
      list.warnings.push_back("The path of drive \"" + item.cells[kPathCell] + "\" is duplicate - " + shown_name);
    }
    list.rows.push_back(std::move(item));
  }
  return list;
}

// Clicking Path, Path, Drive gives path ascending, path descending, drive ascending.
void TDriveListOrder::fnClick(DriveColumn column) {
  if (column_ == column) {
    descending_ = !descending_;
  } else {
    column_ = column;
    descending_ = false;
  }
}

void TDriveListOrder::fnApply(std::vector<DriveListRow>& rows) const {
  if (!column_) return;
  const int cell = static_cast<int>(*column_);
  const bool by_id = *column_ == DriveColumn::kId;
  const bool descending = descending_;
  std::stable_sort(rows.begin(), rows.end(), [&](const DriveListRow& a, const DriveListRow& b) {
    // Descending swaps the operands rather than negating the result, which keeps a strict ordering
    // and leaves equal rows in their existing order both ways.
    const DriveListRow& first = descending ? b : a;
    const DriveListRow& second = descending ? a : b;
    if (by_id) return first.id < second.id;
    return fnLowerAscii(first.cells[cell]) < fnLowerAscii(second.cells[cell]);
  });
}

}  // namespace tessary
