/*
 * Builds the SQL text for tlbNetDrive once, in the constructor, by walking the record's schema.
 * The selects share one column-list builder and differ in which columns it blanks; one loop
 * gathers the parts of both the insert and the update. Field parameters take their numbers from
 * fnParameterIndexOf, which the code binding the values must use too. Writes then fetch their
 * statement by kind.
 */
#include "server/store/assignment_statements.h"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace tessary {
namespace {

constexpr const AssignmentColumn& kIdentity = kAssignmentSchema[fnFieldPlace("netdriveid")];

// The columns of every field in table order, with NULL in place of each one `left_out` names: a
// logon's statements give NULL for what a drive list never carries, rather than copy it out of the
// row (an integer column read as NULL is 0).
template <typename LeftOut>
std::string fnSelectList(LeftOut left_out) {
  std::string list;
  for (const AssignmentColumn& column : kAssignmentSchema) {
    if (!list.empty()) list += ", ";
    // A blanked column still fills its place, so a column's index, such as kPasswordColumn, is the
    // same in all three selects.
    list += left_out(column) ? std::string_view("NULL") : column.column;
  }
  return list;
}

}  // namespace

int fnParameterIndexOf(const AssignmentColumn& column) { return static_cast<int>(fnPlaceOf(column)) + 1; }

AssignmentStatements::AssignmentStatements(char marker, std::string delete_all_rows)
    : delete_all(std::move(delete_all_rows)) {
  const auto parameter_of = [marker](const AssignmentColumn& column) {
    return marker + std::to_string(fnParameterIndexOf(column));
  };
  // The name looked up is its statement's sole parameter, so it is number 1 whatever its column's
  // place. The std::string is needed: a char plus a literal would be pointer arithmetic.
  const std::string first = marker + std::string("1");
  const auto none = [](const AssignmentColumn&) { return false; };
  const auto secret = [](const AssignmentColumn& column) { return column.secret; };
  const auto not_in_group_record = [](const AssignmentColumn& column) { return !column.in_group_record; };
  select_active =
      "SELECT " + fnSelectList(none) + " FROM tlbNetDrive WHERE (ndenabled=1) AND (nddeleted=0) ORDER BY netdriveid";
  select_by_user =
      "SELECT " + fnSelectList(secret) + " FROM tlbNetDrive WHERE ndusername=" + first + " ORDER BY netdriveid";
  select_active_by_group = "SELECT " + fnSelectList(not_in_group_record) + " FROM tlbNetDrive WHERE (ndgroupname=" +
                           first + ") AND (ndenabled=1) AND (nddeleted=0) ORDER BY netdriveid";
  std::string columns;
  std::string parameters;
  std::string assignments;
  for (const AssignmentColumn& column : kAssignmentSchema) {
    // The identity is never assigned, only matched in a WHERE.
    if (column.role == FieldRole::kIdentity) continue;
    const std::string parameter = parameter_of(column);
    if (fniCarries(AssignmentChange::kAdd, column)) {
      columns += (columns.empty() ? "" : ", ") + std::string(column.column);
      parameters += (parameters.empty() ? "" : ", ") + parameter;
    }
    // Numbers follow the schema, not the position in the statement: with marker '$', a field at
    // place 3 is $4 even when an earlier field is skipped.
    assignments += (assignments.empty() ? "" : ", ") + std::string(column.column) + "=" + parameter;
  }
  insert = "INSERT INTO tlbNetDrive (" + columns + ") VALUES (" + parameters + ")";
  update = "UPDATE tlbNetDrive SET " + assignments + " WHERE netdriveid=" + parameter_of(kIdentity);
  delete_one = "DELETE FROM tlbNetDrive WHERE netdriveid=" + parameter_of(kIdentity);
  // Both conditions name the same numbered parameter, so the name is bound once.
  delete_object = "DELETE FROM tlbNetDrive WHERE (ndusername=" + first + ") OR (ndgroupname=" + first + ")";
}

const std::string& AssignmentStatements::fnSqlOf(StoreWrite write) const {
  switch (write) {
    case StoreWrite::kAdd: return insert;
    case StoreWrite::kUpdate: return update;
    case StoreWrite::kDeleteOne: return delete_one;
    case StoreWrite::kDeleteObject: return delete_object;
    case StoreWrite::kClear: return delete_all;
  }
  throw std::invalid_argument("Unknown change");
}

}  // namespace tessary
