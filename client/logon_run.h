#pragma once

#include <string>
#include <vector>

#include "client/client_options.h"
#include "client/drive_result.h"

namespace tessary {

// What one logon run did.
struct TLogonRun {
  bool bListValid = false;            // the server's answer carried its token; else nothing was touched
  std::vector<TDriveResult> drives;   // one per drive of the list, in list order
};

// The drive work of one logon for `user`, all within kRunBudget from the call: asks the servers of
// `options.servers` in order for the user's drives until one answers (fnAskServers: each request's
// time-outs shortened to what is left of the budget); with
// a valid list, probes the file-sharing port of every share's server at once (options.probeBudget),
// removes the network drives on J: to Z: and then, in list order, connects each drive whose server
// answered (or was not probed), by the drive mapper's rules. A drive whose server did not answer, and
// every drive whose turn comes after the budget is spent, is not attempted; each is reported to the
// administrator like a failed connection (fnReportFailedConnection). Then, with a valid list, the run
// is reported to the server that gave the list (fnSendLogonReport) within kReportTimeout and what is left of the
// budget; past the budget no report is sent.
TLogonRun fnRunLogon(const TClientOptions& options, const std::string& user);

// The report of a drive the run did not attempt (kServerUnreachable or kSkippedOutOfTime).
std::string fnUnattemptedDriveText(const TDriveResult& drive);

}  // namespace tessary
