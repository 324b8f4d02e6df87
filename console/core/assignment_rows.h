#pragma once
// The list answer of the read-all request read into assignment rows, and the console's in-memory
// table of them.

#include <string>
#include <string_view>
#include <vector>

#include "protocol/drive_assignment.h"

namespace tessary {

struct AssignmentRows {
  std::vector<DriveAssignment> rows;  // in the answer's order
  // Pieces that are no row: not exactly eleven fields, no decimal id, or a kind, own-account,
  // enabled or deleted field that is no integer (the last two may be empty). Each is named by its id
  // when it starts with one ("id 12"), else by its place in the answer ("position 3"). A value
  // holding ";" or "|" (which the server sends without escape) makes such pieces.
  std::vector<std::string> unreadable;
};

// Trims the body, splits it into records at every "|" (the empty piece behind the last one is no
// record), each trimmed record into fields at every ";", each field trimmed. Text fields are kept
// as they are, whatever their length.
AssignmentRows fnReadAssignmentRows(std::string_view body);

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
