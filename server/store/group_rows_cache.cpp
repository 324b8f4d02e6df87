/*
 * Keeps rows by group with a running total of rows, and drops everything when the data version
 * changes or a new entry would pass either limit.
 */
#include "server/store/group_rows_cache.h"

#include <utility>

namespace tessary {

void GroupRowsCache::fnUseVersion(std::int64_t data_version) {
  if (version_ == data_version) return;
  groups_.clear();
  rows_ = 0;
  version_ = data_version;
}

const std::vector<DriveAssignment>* GroupRowsCache::fnFind(const std::string& group) const {
  const auto found = groups_.find(group);
  return found == groups_.end() ? nullptr : &found->second;
}

const std::vector<DriveAssignment>& GroupRowsCache::fnKeep(const std::string& group,
                                                           std::vector<DriveAssignment> rows) {
  // The old entry goes first so its rows are not counted twice: replacing a lone group's 600 rows
  // with 500 tests 500 against kMaxRows, not 1100.
  if (const auto found = groups_.find(group); found != groups_.end()) {
    rows_ -= found->second.size();
    groups_.erase(found);
  }
  if (groups_.size() >= kMaxGroups || rows_ + rows.size() > kMaxRows) {
    groups_.clear();
    rows_ = 0;
  }
  rows_ += rows.size();
  return groups_.emplace(group, std::move(rows)).first->second;
}

}  // namespace tessary
