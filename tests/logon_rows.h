#pragma once
// The rows a logon reads from the store, copied out of the views, for tests that look at what the
// store holds. Their passwords are always empty: a logon never opens one.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/store/assignment_store.h"

namespace tessary {

struct LogonRow {
  DriveAssignment row;
  LogonRowSource source;
};

inline std::vector<LogonRow> fnLogonRows(AssignmentStore& store, std::string_view user_name,
                                         const std::vector<std::string>& group_names) {
  std::vector<LogonRow> rows;
  store.fnReadLogonRows(user_name, group_names, [&rows](const DriveAssignmentView& row, LogonRowSource source) {
    rows.push_back({fnAssignmentOf(row), source});
  });
  return rows;
}

// The rows of `source` alone.
inline std::vector<DriveAssignment> fnRowsFrom(std::vector<LogonRow> rows, LogonRowSource source) {
  std::vector<DriveAssignment> chosen;
  for (LogonRow& logon_row : rows) {
    if (logon_row.source == source) chosen.push_back(std::move(logon_row.row));
  }
  return chosen;
}

// Every row of `user_name`, whatever its state, by ascending id.
inline std::vector<DriveAssignment> fnOwnRows(AssignmentStore& store, std::string_view user_name) {
  return fnRowsFrom(fnLogonRows(store, user_name, {}), LogonRowSource::kOwn);
}

// The enabled, undeleted rows of `group_name`, by ascending id.
inline std::vector<DriveAssignment> fnActiveGroupRows(AssignmentStore& store, const std::string& group_name) {
  return fnRowsFrom(fnLogonRows(store, "", {group_name}), LogonRowSource::kGroup);
}

}  // namespace tessary
