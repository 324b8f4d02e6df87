#pragma once
// The drive assignment: one row of the server's table tlbNetDrive, and its schema, the one place that
// says for every field what it holds, its column, the query key that carries it and its place in a
// record. The store's statements, the handlers' reading of a query, the record writer and reader and
// the console's requests are all made from kAssignmentSchema.
//
// Adding a field: a member of AssignmentFields, its row in kAssignmentSchema and its entry in
// fnFieldMembers (the static_asserts below catch a missing or mistyped one), and its column in the
// server's schema script; then the code that does something with the new field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "protocol/wire.h"

namespace tessary {

// One assignment's fields, in table order, under their column names. The three kinds of field take
// a type each, so that one shape serves the row (DriveAssignment), views into a row being read
// (DriveAssignmentView) and a request's values as text (AssignmentValues).
template <typename Integer, typename Text, typename OptionalInteger>
struct AssignmentFields {
  Integer netdriveid{};
  Integer ndtype{};
  Text ndusername{};
  Text ndgroupname{};
  Text ndletter{};
  Text ndpath{};
  Integer ndcususr{};
  Text ndcususer{};
  Text ndcuspass{};
  OptionalInteger ndenabled{};
  OptionalInteger nddeleted{};

  friend bool operator==(const AssignmentFields&, const AssignmentFields&) = default;
};

// One row. Text read from a NULL column is empty text; the nullable integer columns are empty
// optionals then. ndcuspass is plain text here, empty where a listing left it out.
using DriveAssignment = AssignmentFields<std::int64_t, std::string, std::optional<std::int64_t>>;

// The same fields as views into text kept elsewhere, such as a database row while it is being read:
// enough to write a record without copying the row first. Valid only while that text is.
using DriveAssignmentView = AssignmentFields<std::int64_t, std::string_view, std::optional<std::int64_t>>;

// The fields as a changing request gives them, every one as received text: the store checks and
// binds them. netdriveid names the row an edit changes; an add leaves it to the database.
using AssignmentValues = AssignmentFields<std::string, std::string, std::string>;

enum class FieldKind {
  kInteger,          // a decimal integer (an optional minus sign and digits); never NULL
  kOptionalInteger,  // the same, or NULL: empty text in a record
  kText,             // UTF-8 text, empty when NULL
};

// Who gives a field its value.
enum class FieldRole {
  kIdentity,  // the database, on insert; a request names the row by it
  kGiven,     // the administrator: every add and every edit carries it
  kState,     // the table's default on add; an edit sets it
};

struct AssignmentColumn {
  std::string_view column;     // in tlbNetDrive, and the member's name in AssignmentFields
  std::string_view query_key;  // the key that carries it in a request's query
  FieldKind kind;
  FieldRole role;
  bool in_group_record;  // a group record (a drive reaching a user through a group) carries it too
  bool secret;           // never in a drive list or a log, sealed at rest, kept with its blanks
  std::string_view meaning;
};

// Every field, in table order, which is the order of the fields in every record.
inline constexpr AssignmentColumn kAssignmentSchema[] = {
    {"netdriveid", kKeyId, FieldKind::kInteger, FieldRole::kIdentity, true, false,
     "the assignment's identity; never given twice, not even after every row was deleted"},
    {"ndtype", kKeyType, FieldKind::kInteger, FieldRole::kGiven, true, false,
     "whom it is for: 0 a directory user, 1 a directory group (stored and returned, never interpreted)"},
    {"ndusername", kKeyUserName, FieldKind::kText, FieldRole::kGiven, true, false,
     "the user's account name, in lower case; the console writes the one name into both name fields"},
    {"ndgroupname", kKeyGroupName, FieldKind::kText, FieldRole::kGiven, true, false,
     "the group's account name, in lower case; logons find group drives by it"},
    {"ndletter", kKeyLetter, FieldKind::kText, FieldRole::kGiven, true, false,
     "the drive letter, one letter without colon (J to Z)"},
    {"ndpath", kKeyPath, FieldKind::kText, FieldRole::kGiven, true, false,
     "the network path to connect: \\\\server\\share"},
    {"ndcususr", kKeyOwnAccount, FieldKind::kInteger, FieldRole::kGiven, false, false,
     "1: the connection is made with an account of its own (the next two fields); 0: with the user's own"},
    {"ndcususer", kKeyOwnUserName, FieldKind::kText, FieldRole::kGiven, false, false,
     "the connection's own account name; empty when ndcususr is 0"},
    {"ndcuspass", kKeyOwnPassword, FieldKind::kText, FieldRole::kGiven, false, true,
     "that account's password"},
    {"ndenabled", kKeyEnabled, FieldKind::kOptionalInteger, FieldRole::kState, true, false,
     "1: in force (the default); any other value: switched off"},
    {"nddeleted", kKeyDeleted, FieldKind::kOptionalInteger, FieldRole::kState, true, false,
     "0: present (the default); any other value: marked deleted, kept, delivered only as the user's own"},
};

inline constexpr std::size_t kAssignmentFieldCount = std::size(kAssignmentSchema);

// The place of `column` in a full record (counting from 0), which is its place in the table too.
consteval std::size_t fnFieldPlace(std::string_view column) {
  for (std::size_t place = 0; place < kAssignmentFieldCount; ++place) {
    if (kAssignmentSchema[place].column == column) return place;
  }
  throw "no such column";  // a compile error: the schema has no such field
}

// The two requests that change an assignment.
enum class AssignmentChange { kAdd, kEdit };

// Whether `change` carries `column`: an add every field the administrator gives, an edit every field
// (the identity naming the row it changes).
constexpr bool fniCarries(AssignmentChange change, const AssignmentColumn& column) {
  return change == AssignmentChange::kEdit || column.role == FieldRole::kGiven;
}

// The place of a row of kAssignmentSchema, for a visitor of fnForEachField.
constexpr std::size_t fnPlaceOf(const AssignmentColumn& column) {
  return static_cast<std::size_t>(&column - kAssignmentSchema);
}

// The members of `Row` (an AssignmentFields), in the schema's order.
template <typename Row>
constexpr auto fnFieldMembers() {
  return std::tuple{&Row::netdriveid, &Row::ndtype,    &Row::ndusername, &Row::ndgroupname,
                    &Row::ndletter,   &Row::ndpath,    &Row::ndcususr,   &Row::ndcususer,
                    &Row::ndcuspass,  &Row::ndenabled, &Row::nddeleted};
}

// Calls visit(kAssignmentSchema[place], member) for every field of `row`, in record order.
template <typename Row, typename Visit>
constexpr void fnForEachField(Row& row, Visit&& visit) {
  constexpr auto members = fnFieldMembers<std::remove_const_t<Row>>();
  [&]<std::size_t... Place>(std::index_sequence<Place...>) {
    (visit(kAssignmentSchema[Place], row.*std::get<Place>(members)), ...);
  }(std::make_index_sequence<kAssignmentFieldCount>{});
}

// Calls visit(kAssignmentSchema[place], from_member, to_member) for every field of two rows of any
// two shapes, in record order.
template <typename From, typename To, typename Visit>
constexpr void fnForEachFieldPair(From& from, To& to, Visit&& visit) {
  constexpr auto from_members = fnFieldMembers<std::remove_const_t<From>>();
  constexpr auto to_members = fnFieldMembers<std::remove_const_t<To>>();
  [&]<std::size_t... Place>(std::index_sequence<Place...>) {
    (visit(kAssignmentSchema[Place], from.*std::get<Place>(from_members), to.*std::get<Place>(to_members)), ...);
  }(std::make_index_sequence<kAssignmentFieldCount>{});
}

namespace schema_check {

template <typename Member>
constexpr FieldKind kKindOfRowMember = std::is_same_v<Member, std::string>                  ? FieldKind::kText
                                       : std::is_same_v<Member, std::optional<std::int64_t>> ? FieldKind::kOptionalInteger
                                                                                             : FieldKind::kInteger;

consteval bool fniMembersMatchSchema() {
  constexpr auto members = fnFieldMembers<DriveAssignment>();
  static_assert(std::tuple_size_v<decltype(members)> == kAssignmentFieldCount, "one member per schema row");
  return [&]<std::size_t... Place>(std::index_sequence<Place...>) {
    return ((kKindOfRowMember<std::remove_cvref_t<decltype(DriveAssignment{}.*std::get<Place>(members))>> ==
             kAssignmentSchema[Place].kind) &&
            ...);
  }(std::make_index_sequence<kAssignmentFieldCount>{});
}
static_assert(fniMembersMatchSchema(), "a member's type does not fit its schema row's kind");
static_assert(sizeof(DriveAssignment) == sizeof(std::int64_t) * 3 + sizeof(std::string) * 6 +
                                             sizeof(std::optional<std::int64_t>) * 2,
              "AssignmentFields has a member that kAssignmentSchema does not list");

}  // namespace schema_check

inline DriveAssignmentView fnViewOf(const DriveAssignment& row) {
  DriveAssignmentView view;
  fnForEachFieldPair(row, view, [](const AssignmentColumn&, const auto& from, auto& to) { to = from; });
  return view;
}

// A copy of the row that no longer depends on the text it was read from.
inline DriveAssignment fnAssignmentOf(const DriveAssignmentView& view) {
  DriveAssignment row;
  fnForEachFieldPair(view, row, [](const AssignmentColumn&, const auto& from, auto& to) { to = from; });
  return row;
}

}  // namespace tessary
