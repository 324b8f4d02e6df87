#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// One drive assignment: a row of the server's table tlbNetDrive, fields in table order. Text read
// from a NULL column is empty text; the nullable integer columns are empty optionals then.
struct DriveAssignment {
  std::int64_t netdriveid = 0;
  std::int64_t ndtype = 0;  // 0 user, 1 group
  std::string ndusername;
  std::string ndgroupname;
  std::string ndletter;
  std::string ndpath;
  std::int64_t ndcususr = 0;  // 1: the connection uses an account of its own
  std::string ndcususer;
  std::string ndcuspass;  // plain text; empty where a listing left it out
  std::optional<std::int64_t> ndenabled;
  std::optional<std::int64_t> nddeleted;
};

// The same fields as views into text kept elsewhere, such as a database row while it is being
// read: enough to write a record without copying the row first. Valid only while that text is.
struct DriveAssignmentView {
  std::int64_t netdriveid = 0;
  std::int64_t ndtype = 0;
  std::string_view ndusername;
  std::string_view ndgroupname;
  std::string_view ndletter;
  std::string_view ndpath;
  std::int64_t ndcususr = 0;
  std::string_view ndcususer;
  std::string_view ndcuspass;
  std::optional<std::int64_t> ndenabled;
  std::optional<std::int64_t> nddeleted;
};

inline DriveAssignmentView fnViewOf(const DriveAssignment& row) {
  return {row.netdriveid, row.ndtype,    row.ndusername, row.ndgroupname, row.ndletter, row.ndpath,
          row.ndcususr,   row.ndcususer, row.ndcuspass,  row.ndenabled,   row.nddeleted};
}

// A copy of the row that no longer depends on the text it was read from.
inline DriveAssignment fnAssignmentOf(const DriveAssignmentView& row) {
  return {row.netdriveid,
          row.ndtype,
          std::string(row.ndusername),
          std::string(row.ndgroupname),
          std::string(row.ndletter),
          std::string(row.ndpath),
          row.ndcususr,
          std::string(row.ndcususer),
          std::string(row.ndcuspass),
          row.ndenabled,
          row.nddeleted};
}

}  // namespace tessary
