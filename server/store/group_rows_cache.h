#pragma once
// The rows a reading connection has read for groups, so that logons need not read again what has
// not changed: most users share a few groups, and a logon otherwise spends most of its store time
// on them.
//
// Entries are good for one state of the store, named by the connection's data version (SQLite's
// PRAGMA data_version, which changes whenever another connection, in this process or not, has
// committed since): a new version empties the cache. Bounded to kMaxGroups groups and kMaxRows rows:
// when full, it is emptied and fills again; a group with more rows is never kept. Used by one thread
// at a time, with its connection.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/drive_assignment.h"

namespace tessary {

class GroupRowsCache {
 public:
  static constexpr std::size_t kMaxGroups = 1024;
  static constexpr std::size_t kMaxRows = 1024;

  // Empties the cache unless its entries were read under `data_version`.
  void fnUseVersion(std::int64_t data_version);

  // The rows kept for `group`, or null. Valid until the next fnKeep or fnUseVersion.
  const std::vector<DriveAssignment>* fnFind(const std::string& group) const;

  // Whether a group of `row_count` rows may be kept at all.
  static bool fnKeeps(std::size_t row_count) { return row_count <= kMaxRows; }

  // Keeps `rows` (fnKeeps must allow their number) as `group`'s, emptying the cache first when they
  // would not fit, and returns them as kept (valid as fnFind's).
  const std::vector<DriveAssignment>& fnKeep(const std::string& group, std::vector<DriveAssignment> rows);

 private:
  std::optional<std::int64_t> version_;
  std::unordered_map<std::string, std::vector<DriveAssignment>> groups_;
  std::size_t rows_ = 0;  // in groups_
};

}  // namespace tessary
