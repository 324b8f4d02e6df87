/*
 * Fetches the logon reports and derives the failed-drive rows from them. fnSynchronize does so
 * quietly after a full load, while fnLoadLogonResults reports its outcome.
 */
#include "console/core/console.h"

#include <stdexcept>

namespace tessary {

void TConsole::fnSynchronize() {
  fnLoadUsersAndGroups(true);
  // The load returns nothing; this flag tells that it failed.
  if (stale_) return;
  const RequestResult answer = api_.fnLogonReports();
  if (!answer.fniDone()) return;
  try {
    // If parsing throws, the assignment never happens and the earlier reports stay, matching the
    // earlier rows.
    logon_reports_ = fnReadLogonReportList(answer.body);
  } catch (const std::invalid_argument&) {
    return;
  }
  logon_rows_ = fnFailedLogonRows(logon_reports_);
  const bool first = !failed_logons_.fniLooked();
  if (const std::size_t newly = failed_logons_.fnNewlyFailed(logon_reports_); newly != 0) {
    fnAddMessage(EntryKind::kWarning, "Logon results: " + std::to_string(newly) + " user(s) had a failed drive " +
                                          (first ? "at their last logon" : "since the last synchronisation"));
  }
}

bool TConsole::fnLoadLogonResults() {
  const RequestResult answer = api_.fnLogonReports();
  if (!answer.fniDone()) return fnReport(answer);
  try {
    logon_reports_ = fnReadLogonReportList(answer.body);
  } catch (const std::invalid_argument& error) {
    // The request itself succeeded, so fnReport would call it done; the failure is entered by
    // hand.
    fnAddMessage(EntryKind::kError, *fnOutcomeText(ServerRequest::kLogonReports, false));
    fnAddMessage(EntryKind::kError, std::string("The server's list of logon results cannot be read: ") + error.what());
    return false;
  }
  logon_rows_ = fnFailedLogonRows(logon_reports_);
  return fnReport(answer);
}

void TConsole::fnOpenLogonUser(const std::string& user) {
  // The refusal is ignored, as a name already in the tree can be opened just as well.
  fnAddObject(NodeKind::kUser, user);
  fnOpenNode(NodeRef{NodeKind::kUser, user});
}

}  // namespace tessary
