#include "server/drive_resolution.h"

#include "directory/directory.h"
#include "protocol/record_text.h"
#include "server/assignment_store.h"
#include "text/text_rules.h"

namespace tessary {

std::string fnDrivesByUser(AssignmentStore& store, Directory* directory, std::string_view domain,
                           std::string_view user_name) {
  std::string records;
  records.reserve(512);  // a typical list at once rather than by repeated growth
  // The passwords stay closed: a value that no longer opens (damaged, or a store restored beside
  // another key file) must not cost a user the drives of a list that never carries it.
  for (const DriveAssignment& row : store.fnListByUser(user_name, PasswordField::kLeftOut)) {
    fnAppendFullRecord(records, row);
  }
  if (directory != nullptr) {
    fnInitDirectoryThread();
    for (const std::string& group : directory->ListUserGroups(domain, user_name)) {
      for (const DriveAssignment& row : store.fnListActiveByGroup(fnLowerAscii(fnTrim(group)), PasswordField::kLeftOut)) {
        fnAppendGroupRecord(records, row);
      }
    }
  }
  return fnDriveListText(records);
}

}  // namespace tessary
