/*
 * Carries out one logon against a single deadline: it gets the list, probes the servers, clears
 * the old network drives, connects the new ones and sends the report. The list request, the probe,
 * each drive's turn and the report are all held to that deadline, so time lost early is missing
 * later. The results gathered in list order are what the report is built from.
 */
#include "client/logon_run.h"

#include <algorithm>
#include <chrono>

#include "client/connection_report.h"
#include "client/drive_mapper.h"
#include "client/logon_plan.h"
#include "client/logon_report_sender.h"
#include "client/machine_name.h"
#include "client/network_drive_list.h"
#include "client/reachability_probe.h"
#include "client/server_choice.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TProbeFindings ProbeServers(const std::vector<std::string>& paths, milliseconds budget, Clock::time_point deadline) {
  TProbeFindings findings;
  if (budget <= milliseconds::zero()) return findings;
  findings.bProbed = true;
  // The probe ends at the earlier of its own budget and the run's deadline: a budget of 2 s with 1
  // s left gives 1 s.
  findings.answering = fnAnsweringServers(fnServersToProbe(paths), kFileSharingPort, std::min(Clock::now() + budget, deadline));
  return findings;
}

}  // namespace

TLogonRun fnRunLogon(const TClientOptions& options, const std::string& user) {
  const Clock::time_point deadline = Clock::now() + kRunBudget;
  TLogonRun run;
  const TListAnswer answer = fnAskServers(options.servers, user, deadline);
  TQELNetworkDriveInt list(user, answer.sServer);
  list.fnLoadAnswer(answer.sText);
  // Without the server's token nothing is touched: an unreachable server must not cost the user
  // the drives they have.
  run.bListValid = list.fniValid();
  if (!run.bListValid) return run;

  // Trimmed once and kept by list index, so the probe and the connection loop see the same path
  // for a drive.
  std::vector<std::string> paths;
  for (int i = 0; i < list.fnDriveCount(); ++i) paths.push_back(fnTrim(list.fnDrivePath(i)));
  const TProbeFindings findings = ProbeServers(paths, options.probeBudget, deadline);
  fnDisconnectAllDrives();
  for (int i = 0; i < list.fnDriveCount(); ++i) {
    const std::string letter = fnTrim(list.fnDriveLetter(i));
    const std::string& path = paths[static_cast<std::size_t>(i)];
    // The clock is read again for each drive, because a slow connection can use up the time of
    // those after it.
    switch (fnDriveStep(path, findings, Clock::now() < deadline)) {
      case TDriveStep::kConnect:
        run.drives.push_back(fnConnectDrive(letter, path));
        // Skips the report below the switch, since fnConnectDrive reports a refusal itself.
        continue;
      case TDriveStep::kServerUnreachable:
        run.drives.push_back(TDriveResult{letter, path, TDriveOutcome::kServerUnreachable, 0});
        break;
      case TDriveStep::kOutOfTime:
        run.drives.push_back(TDriveResult{letter, path, TDriveOutcome::kSkippedOutOfTime, 0});
        break;
    }
    fnReportFailedConnection(fnUnattemptedDriveText(run.drives.back()));
  }
  // The report gets what is left of the budget, and nothing once it is spent.
  const milliseconds left = std::chrono::floor<milliseconds>(deadline - Clock::now());
  // Rounded down to whole milliseconds, so 0.4 ms left counts as nothing and a passed deadline
  // stays negative.
  if (left > milliseconds::zero()) {
    fnSendLogonReport(answer.sServer, fnLogonReportOf(run.drives, user, fnGetMachineName()), std::min(kReportTimeout, left));
  }
  return run;
}

std::string fnUnattemptedDriveText(const TDriveResult& drive) {
  // Every outcome other than kServerUnreachable reads as lack of time, so pass only drives that
  // were not attempted.
  const char* why = drive.outcome == TDriveOutcome::kServerUnreachable ? "its server did not answer"
                                                                        : "the logon's time ran out";
  return "Did not connect " + drive.sLetter + ": to " + drive.sPath + ": " + why;
}

}  // namespace tessary
