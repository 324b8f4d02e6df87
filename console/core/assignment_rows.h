#pragma once
// The console's in-memory table of the assignments the read-all request answered (read by
// fnReadAssignmentRows).

#include <string_view>
#include <vector>

#include "protocol/drive_assignment.h"
#include "protocol/record_text.h"

namespace tessary {

// The rows of the last successful synchronisation, kept in the order of their group names (rows of
// one group name in the server's order).
class TAssignmentTable {
 public:
  void fnReplace(std::vector<DriveAssignment> rows);
  const std::vector<DriveAssignment>& Rows() const { return rows_; }

  // The rows of one user (`ndusername` equal to `name`) or one group (`ndgroupname` equal to it),
  // exactly, whatever their own kind.
  std::vector<const DriveAssignment*> fnRowsOf(std::string_view name, bool group) const;

 private:
  std::vector<DriveAssignment> rows_;
};

}  // namespace tessary
