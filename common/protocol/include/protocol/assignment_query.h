#pragma once
// An assignment as the query of a changing request (adddrive, editdrive) carries it: the console
// writes it, the server reads it. The keys and their order are kAssignmentSchema's.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/drive_assignment.h"
#include "protocol/query.h"

namespace tessary {

// The query keys `Change` carries, in record order.
template <AssignmentChange Change>
inline constexpr auto kAssignmentKeys = [] {
  constexpr std::size_t count = [] {
    std::size_t carried = 0;
    for (const AssignmentColumn& column : kAssignmentSchema) carried += fniCarries(Change, column) ? 1 : 0;
    return carried;
  }();
  std::array<std::string_view, count> keys{};
  std::size_t next = 0;
  for (const AssignmentColumn& column : kAssignmentSchema) {
    if (fniCarries(Change, column)) keys[next++] = column.query_key;
  }
  return keys;
}();

// The fields `change` carries, read from `query` as received text (absent keys are empty); the
// fields it does not carry stay empty.
AssignmentValues fnAssignmentValuesOf(const QueryParameters& query, AssignmentChange change);

// "<key>=<value>&..." for the fields `change` carries, in record order, each value percent-encoded
// from its UTF-8 bytes (the keys are the protocol's own); without "?".
std::string fnAssignmentQuery(const AssignmentValues& values, AssignmentChange change);

}  // namespace tessary
