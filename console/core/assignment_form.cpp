/*
 * Checks the input of the drive assignment dialog and looks for rows that already use the chosen
 * letter. The check turns raw control text into trimmed values or a refusal, and
 * fnAssignmentFormOf goes the other way, from a stored row to the controls. The conflict search is
 * separate from the check and returns only a text, so its caller decides what follows from it.
 */
#include "console/core/assignment_form.h"

#include "protocol/record_text.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

bool SameLetter(std::string_view a, std::string_view b) {
  return fnEqualsIgnoreAsciiCase(fnTrimView(a), fnTrimView(b));
}

// With id 12 and the group Sales the text reads "Drive K: is already given by row 12 of the group
// Sales (path)."; an empty `through` leaves the group out.
std::string HolderText(std::string_view letter, const std::string& id, const std::string& path,
                       const std::string& through) {
  std::string text = "Drive " + fnUpperAscii(letter) + ": is already given by row " + id;
  if (!through.empty()) text += " of the group " + through;
  return text + " (" + path + ").";
}

}  // namespace

std::vector<std::string> fnDriveLetterItems() {
  std::vector<std::string> items;
  // The braces make a string of two characters; parentheses would select the constructor that
  // repeats a character.
  for (char letter = 'J'; letter <= 'Z'; ++letter) items.push_back(std::string{letter, ':'});
  return items;
}

std::variant<NewAssignment, Refusal> fnCheckAssignmentForm(const AssignmentFormInput& input) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"Network location", &input.path}, {"User name", &input.user_name}, {"Password", &input.password}};
  // Runs on the untrimmed values and before a password without user name is dropped, so a bad
  // character there is still refused. The first bad field in this order is the one named.
  for (const auto& [label, value] : fields) {
    if (const std::optional<char> bad = fnUncarriableCharacter(*value)) {
      return Refusal{"", std::string("The character \"") + *bad + "\" cannot be used in \"" + label +
                             "\": the server's records have no way to carry it."};
    }
  }
  NewAssignment result;
  result.letter = input.letter_item.substr(0, 1);
  result.path = fnTrim(input.path);
  result.own_user_name = fnTrim(input.user_name);
  if (!result.own_user_name.empty()) result.own_password = fnTrim(input.password);
  // Measured after trimming, the two backslashes included: "\\a" has three characters and is
  // refused, "\\ab" passes.
  if (!result.path.starts_with("\\\\") || result.path.size() <= 3) return Refusal{"", kPathRefusalText};
  return result;
}

AssignmentFormInput fnAssignmentFormOf(const DriveAssignment& row) {
  return {fnUpperAscii(fnTrim(row.ndletter)) + ":", row.ndpath, row.ndcususer, row.ndcuspass};
}

std::optional<std::string> fnLetterConflict(const TAssignmentTable& table, const NodeRef& node,
                                            std::string_view user_answer, std::string_view letter,
                                            std::optional<std::int64_t> editing_id) {
  const bool group = node.kind == NodeKind::kGroup;
  for (const DriveAssignment* row : table.fnRowsOf(node.text, group)) {
    // An empty editing_id equals no row's id, so for a new assignment no row is skipped on that
    // account.
    if (row->ndtype != (group ? 1 : 0) || row->netdriveid == editing_id || !SameLetter(row->ndletter, letter)) continue;
    return HolderText(letter, std::to_string(row->netdriveid), row->ndpath, "");
  }
  // The drive list answer concerns users only, so a group's search ends with its own rows.
  if (group) return std::nullopt;
  for (const TArrayOfString& fields : fnReadDriveList(user_answer, 0).records) {
    // Short records are passed over before their fields are indexed. Only type "1", the group
    // rows, counts here, because the user's own rows were already compared from the table.
    if (fields.size() <= kRecordPathField || fnTrim(fields[kRecordTypeField]) != "1") continue;
    if (!SameLetter(fields[kRecordLetterField], letter)) continue;
    return HolderText(letter, fnTrim(fields[kRecordIdField]), fields[kRecordPathField], fields[kRecordGroupNameField]);
  }
  return std::nullopt;
}

}  // namespace tessary
