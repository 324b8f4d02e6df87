#pragma once
// The drives of one user, as the logon client asks for them: the user's own assignments followed by
// the active assignments of each group the directory lists for the user.

#include <string>
#include <string_view>

namespace tessary {

class AssignmentStore;
class Directory;

// The body of the drivebyuser answer for `user_name` (used exactly as given):
//   - every row whose ndusername is `user_name`, whatever its state, as a full record with an empty
//     ndcuspass field (the answer goes to anyone who asks, so it never carries a password, and the
//     stored one is never opened);
//   - then, for each group `directory` lists for the user in `domain` (in its order; names trimmed
//     and lower-cased), its enabled, undeleted rows as group records. `directory` may be null: no
//     directory, no group records.
// The records make a drive list body (fnDriveListText): empty text when there is none.
// Throws when the store or the directory fails: a partial list would make the client remove drives
// the user still has. Runs on any request thread. The directory is asked first, while nothing of
// the store is held; then all the rows are read in one view of the store (fnReadLogonRows).
std::string fnDrivesByUser(AssignmentStore& store, Directory* directory, std::string_view domain,
                           std::string_view user_name);

}  // namespace tessary
