#pragma once
// The assignment list of one user or group: its rows with their duplicate flags, the warnings the
// duplicates raise, and its order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/core/assignment_rows.h"

namespace tessary {

enum class DriveColumn { kId, kDrive, kPath, kOwnUserName, kOwnPassword };
inline constexpr int kDriveColumnCount = 5;

struct DriveListRow {
  std::int64_t id = 0;
  std::string cells[kDriveColumnCount];  // "ID", "Drive", "Path", "O. Username", "O. Password"
  bool duplicate = false;                // its letter or path also occurs on another row
};

struct DriveList {
  std::vector<DriveListRow> rows;
  std::vector<std::string> warnings;  // in the order they are found
};

// Shown in "O. Password" when a password is set; never the password itself.
inline constexpr const char* kPasswordMask = "********";

// The list of `rows` (one user's or group's, in the table's order). A row whose letter ("K:",
// upper-cased) equals an earlier row's gets the duplicate flag, as does that earlier row, and one
// warning naming the drive; otherwise the same for its path (case counts). The own-account cells
// are filled for users only. `shown_name` ends each warning.
DriveList fnBuildDriveList(const std::vector<const DriveAssignment*>& rows, bool group, const std::string& shown_name);

// The list's sort state: none until the first header click; a click on the sorted column flips
// the direction, a click on another sorts that one ascending.
class TDriveListOrder {
 public:
  void fnClick(DriveColumn column);
  // Sorts stably by the column's text without regard to ASCII case, the "ID" column by number.
  void fnApply(std::vector<DriveListRow>& rows) const;

  std::optional<DriveColumn> Column() const { return column_; }
  bool Descending() const { return descending_; }

 private:
  std::optional<DriveColumn> column_;
  bool descending_ = false;
};

}  // namespace tessary
