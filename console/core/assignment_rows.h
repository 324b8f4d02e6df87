#pragma once
// The list answer of the read-all request read into assignment rows, and the console's in-memory
// table of them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// One assignment as the console holds it: the eleven fields of a full record as text, plus the id
// read as a number.
struct AssignmentRow {
  std::int64_t id = 0;
  std::string netdriveid;
  std::string ndtype;  // "0" user, "1" group
  std::string ndusername;
  std::string ndgroupname;
  std::string ndletter;
  std::string ndpath;
  std::string ndcususr;
  std::string ndcususer;
  std::string ndcuspass;
  std::string ndenabled;
  std::string nddeleted;
};

struct AssignmentRows {
  std::vector<AssignmentRow> rows;  // in the answer's order
  // Pieces that are no row: not exactly eleven fields, or no decimal id. Each is named by its id
  // when it starts with one ("id 12"), else by its place in the answer ("position 3"). A value
  // holding ";" or "|" (which the server sends without escape) makes such pieces.
  std::vector<std::string> unreadable;
};

// Trims the body, splits it into records at every "|" (the empty piece behind the last one is no
// record), each trimmed record into fields at every ";", each field trimmed.
AssignmentRows fnReadAssignmentRows(std::string_view body);

// The rows of the last successful synchronisation, kept in the order of their group names (rows of
// one group name in the server's order).
class TAssignmentTable {
 public:
  void fnReplace(std::vector<AssignmentRow> rows);
  const std::vector<AssignmentRow>& Rows() const { return rows_; }

  // The rows of one user (`ndusername` equal to `name`) or one group (`ndgroupname` equal to it),
  // exactly, whatever their own kind.
  std::vector<const AssignmentRow*> fnRowsOf(std::string_view name, bool group) const;

 private:
  std::vector<AssignmentRow> rows_;
};

}  // namespace tessary
