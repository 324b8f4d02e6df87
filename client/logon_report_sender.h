#pragma once
// The report a logon client hands to the server after its run ("/logonreport.html"), so that the
// administrator sees which drives failed without waiting for the user to call.

#include <chrono>
#include <string>
#include <vector>

#include "client/drive_result.h"
#include "protocol/logon_report.h"

namespace tessary {

// The longest the report may take: it comes after the drives are done and the logon must not wait on it.
inline constexpr std::chrono::milliseconds kReportTimeout{1000};

// The report's query stays within this many bytes, inside the server's request line limit (8 KiB)
// with room for the path and the request's own words; the drives beyond it are not reported.
inline constexpr std::size_t kMaxReportQueryLength = 7 * 1024;

// The report of a run for `user` on `machine` (all in the system's ANSI code page, sent as UTF-8).
// Each drive's letter is its first character, the one letter the server accepts: the list only
// holds letters that start with J to Z.
LogonReport fnLogonReportOf(const std::vector<TDriveResult>& drives, const std::string& user, const std::string& machine);

// The report's URL on `server`: "http://<server>:<kServerPort>/logonreport.html?<query>", the query
// at most kMaxReportQueryLength bytes.
std::string fnLogonReportUrl(const std::string& server, const LogonReport& report);

// Sends `report` to `server` (one GET, agent "TessaryCli", the user's ticket when the server asks
// for one) and gives up after `timeout`. The answer
// is not looked at: a server without the endpoint, one that refuses the report or says nothing
// changes nothing for the logon. Never throws for a network failure.
void fnSendLogonReport(const std::string& server, const LogonReport& report, std::chrono::milliseconds timeout);

}  // namespace tessary
