#pragma once
// The assignment dialog's rules, for every front end: the letters it offers, how it reads and checks
// what was typed, and the warning it gives when the chosen letter is already given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/core/assignment_rows.h"
#include "console/core/refusal.h"
#include "console/core/request_catalogue.h"
#include "console/core/user_tree.h"

namespace tessary {

inline constexpr const char* kAssignmentFormCaption = "Network drive properties";
inline constexpr const char* kPathRefusalText = "Path dont valid";

// The drive list's items, "J:" to "Z:"; each item's letter is its first character.
std::vector<std::string> fnDriveLetterItems();

// What the administrator typed and chose, as the controls hold it.
struct AssignmentFormInput {
  std::string letter_item;  // "K:"
  std::string path;
  std::string user_name;
  std::string password;
};

// The values to send (letter "K", path, user name and password trimmed; a password without a user
// name is dropped), or the refusal to show. Refused: a value holding a character that records
// cannot carry (the refusal names it and the field), then a path that does not begin with "\\" or
// has three characters or fewer ("Path dont valid").
std::variant<NewAssignment, Refusal> fnCheckAssignmentForm(const AssignmentFormInput& input);

// The dialog's fields for an existing assignment, to change it.
AssignmentFormInput fnAssignmentFormOf(const DriveAssignment& row);

// Why `letter` ("K") is already given to `node`, naming the other row; nullopt when it is not. For
// a user: its own rows in `table`, and the group rows of `user_answer` (the user's drive list answer,
// which lists the groups the directory gives the user). For a group: the group's own rows in
// `table`. The row `editing_id` (the one being changed) does not count.
std::optional<std::string> fnLetterConflict(const TAssignmentTable& table, const NodeRef& node,
                                            std::string_view user_answer, std::string_view letter,
                                            std::optional<std::int64_t> editing_id);

}  // namespace tessary
