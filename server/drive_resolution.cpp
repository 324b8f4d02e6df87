#include "server/drive_resolution.h"

#include "common/directory.h"
#include "protocol/record_text.h"
#include "server/assignment_store.h"
#include "text/text_rules.h"

namespace tessary {

std::string fnDrivesByUser(AssignmentStore& store, Directory* directory, std::string_view domain,
                           std::string_view user_name) {
  std::string records;
  for (DriveAssignment row : store.fnListByUser(user_name)) {
    row.ndcuspass.clear();
    records += fnFullRecordText(row);
  }
  if (directory != nullptr) {
    fnInitDirectoryThread();
    for (const std::string& group : directory->ListUserGroups(domain, user_name)) {
      for (const DriveAssignment& row : store.fnListActiveByGroup(fnLowerAscii(fnTrim(group)))) {
        records += fnGroupRecordText(row);
      }
    }
  }
  return fnDriveListText(records);
}

}  // namespace tessary
