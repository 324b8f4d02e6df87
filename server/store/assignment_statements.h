#pragma once
// The statements on tlbNetDrive, made from the record's schema so that both databases read and write
// the same columns in the same order. A field's value is bound to the parameter of its place in the
// record, counted from 1, written as `marker` and the number ("?1" for SQLite, "$1" for PostgreSQL).

#include <string>

#include "protocol/drive_assignment.h"
#include "server/store/store_backend.h"

namespace tessary {

// The parameter number of a field's value.
int fnParameterIndexOf(const AssignmentColumn& column);

// The place of ndcuspass among the columns the selects give.
inline constexpr int kPasswordColumn = static_cast<int>(fnFieldPlace("ndcuspass"));

struct AssignmentStatements {
  // `delete_all`: the database's own statement removing every row.
  AssignmentStatements(char marker, std::string delete_all);

  // The statement of `write`.
  const std::string& fnSqlOf(StoreWrite write) const;

  // Every field of the active rows, ascending by netdriveid.
  std::string select_active;
  // A user's own rows, whatever their state; the password read as NULL.
  std::string select_by_user;
  // A group's enabled, undeleted rows; what a group record does not carry read as NULL.
  std::string select_active_by_group;
  std::string insert;         // the fields an add carries
  std::string update;         // every field but the identity, of the row the identity names
  std::string delete_one;     // the row the identity names
  std::string delete_object;  // the rows whose user or group is parameter 1
  std::string delete_all;
};

}  // namespace tessary
