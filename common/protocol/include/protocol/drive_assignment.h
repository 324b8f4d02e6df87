#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace tessary
