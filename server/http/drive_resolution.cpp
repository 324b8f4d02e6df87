#include "server/http/drive_resolution.h"

#include <vector>

#include "directory/directory.h"
#include "protocol/record_text.h"
#include "server/store/assignment_store.h"
#include "text/text_rules.h"

namespace tessary {

std::string fnDrivesByUser(AssignmentStore& store, Directory* directory, std::string_view domain,
                           std::string_view user_name) {
  // The directory first: it may wait on the network, and no store connection is held meanwhile.
  std::vector<std::string> groups;
  if (directory != nullptr) {
    fnInitDirectoryThread();
    groups = directory->ListUserGroups(domain, user_name);
    for (std::string& group : groups) group = fnLowerAscii(fnTrimView(group));
  }
  std::string records;
  records.reserve(512);  // a typical list at once rather than by repeated growth
  store.fnReadLogonRows(user_name, groups, [&records](const DriveAssignmentView& row, LogonRowSource source) {
    if (source == LogonRowSource::kOwn) {
      fnAppendFullRecord(records, row);
    } else {
      fnAppendGroupRecord(records, row);
    }
  });
  return fnDriveListText(records);
}

}  // namespace tessary
