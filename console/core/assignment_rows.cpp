/*
 * Keeps the table sorted by group name and answers lookups with a linear scan. The lookups hand
 * out pointers into the table's own storage, so they hold only until the next fnReplace.
 */
#include "console/core/assignment_rows.h"

#include <algorithm>
#include <cstdint>

namespace tessary {

void TAssignmentTable::fnReplace(std::vector<DriveAssignment> rows) {
  const auto by_group_name = [](const DriveAssignment& a, const DriveAssignment& b) {
    return a.ndgroupname < b.ndgroupname;
  };
  if (std::is_sorted(rows.begin(), rows.end(), by_group_name)) {
    rows_ = std::move(rows);
    return;
  }
  // Sorting places rather than rows: a row is many strings to move.
  std::vector<std::uint32_t> order(rows.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Group names b, a, b give the order 1, 0, 2: stability keeps the two b rows as they arrived.
  std::stable_sort(order.begin(), order.end(),
                   [&rows](std::uint32_t a, std::uint32_t b) { return rows[a].ndgroupname < rows[b].ndgroupname; });
  rows_.clear();
  rows_.reserve(rows.size());
  // Each place occurs once in the order, so no row is moved from twice.
  for (const std::uint32_t place : order) rows_.push_back(std::move(rows[place]));
}

std::vector<const DriveAssignment*> TAssignmentTable::fnRowsOf(std::string_view name, bool group) const {
  std::vector<const DriveAssignment*> rows;
  for (const DriveAssignment& row : rows_) {
    if ((group ? row.ndgroupname : row.ndusername) == name) rows.push_back(&row);
  }
  return rows;
}

}  // namespace tessary
