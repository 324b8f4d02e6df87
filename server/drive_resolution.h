#pragma once
// The drives of one user, as the logon client asks for them: the user's own assignments followed by
// the active assignments of each group the directory lists for the user.

#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class AssignmentStore;

// Where a user's groups come from: the directory. Called from any request thread.
class UserGroupSource {
 public:
  virtual ~UserGroupSource() = default;

  // The names of the groups the directory lists for `user_name` (direct memberships, in the
  // directory's order). Empty when the user cannot be found. Throws when the directory fails
  // while listing the groups of a user it found.
  virtual std::vector<std::string> fnListUserGroups(std::string_view user_name) = 0;
};

// The body of the drivebyuser answer for `user_name` (used exactly as given):
//   - every row whose ndusername is `user_name`, whatever its state, as a full record with an empty
//     ndcuspass field (the answer goes to anyone who asks, so it never carries a password);
//   - then, for each group `groups` lists (trimmed, lower-cased), its enabled, undeleted rows as
//     group records. `groups` may be null: no directory, no group records.
// Empty text when there is no record at all, else "VIDIRAZ2015|" followed by the records, trimmed.
// Throws when the store or the directory fails: a partial list would make the client remove drives
// the user still has.
std::string fnDrivesByUser(AssignmentStore& store, UserGroupSource* groups, std::string_view user_name);

}  // namespace tessary
