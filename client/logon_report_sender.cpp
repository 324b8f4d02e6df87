/*
 * Turns the results of a run into a report, writes it into the query of a URL and sends it with
 * one GET. Texts change from the ANSI code page to UTF-8 when the report is built, so the later
 * steps work on UTF-8.
 */
#include "client/logon_report_sender.h"

#include "client/ansi_text.h"
#include "protocol/server_name.h"
#include "protocol/url_text.h"
#include "protocol/wire.h"
#include "system/http_get.h"

namespace tessary {
namespace {

LogonDriveResult ResultOf(TDriveOutcome outcome) {
  switch (outcome) {
    case TDriveOutcome::kConnected: return LogonDriveResult::kConnected;
    case TDriveOutcome::kServerUnreachable: return LogonDriveResult::kServerUnreachable;
    case TDriveOutcome::kRefused: return LogonDriveResult::kRefused;
    case TDriveOutcome::kSkippedLetterInUse: return LogonDriveResult::kLetterInUse;
    case TDriveOutcome::kSkippedNoLetterOrPath: return LogonDriveResult::kNoLetterOrPath;
    case TDriveOutcome::kSkippedOutOfTime: return LogonDriveResult::kOutOfTime;
    case TDriveOutcome::kSkippedDriveLayerFailed: return LogonDriveResult::kDriveLayerFailed;
  }
  // Reached only by a value outside the enumeration; with no default label, compilers can warn
  // when a new outcome lacks its case.
  return LogonDriveResult::kDriveLayerFailed;
}

}  // namespace

LogonReport fnLogonReportOf(const std::vector<TDriveResult>& drives, const std::string& user, const std::string& machine) {
  LogonReport report{fnAnsiToUtf8(user), fnAnsiToUtf8(machine), {}};
  for (const TDriveResult& drive : drives) {
    const std::uint32_t code = drive.outcome == TDriveOutcome::kRefused ? drive.code : 0;
    // An empty letter stays empty here: substr throws only when the start lies past the end, and 0
    // never does.
    report.drives.push_back(
        LogonReportDrive{drive.sLetter.substr(0, 1), fnAnsiToUtf8(drive.sPath), ResultOf(drive.outcome), code});
  }
  return report;
}

std::string fnLogonReportUrl(const std::string& server, const LogonReport& report) {
  // The limit covers the query alone, not the address and path in front of it.
  return fnRequestUrl(fnUrlHost(server), kServerPort, kPathLogonReport) + "?" + fnLogonReportQuery(report, kMaxReportQueryLength);
}

// The same limit bounds connecting and the whole transfer, so a slow connection leaves less time
// for the answer.
void fnSendLogonReport(const std::string& server, const LogonReport& report, std::chrono::milliseconds timeout) {
  (void)fnHttpGet(fnLogonReportUrl(server, report),
                  HttpGetOptions{.user_agent = "TessaryCli", .connect_timeout = timeout, .total_timeout = timeout,
                                 .negotiate = true});
}

}  // namespace tessary
