#pragma once
// The report a logon client sends after its run ("/logonreport.html") and the list of stored reports
// the administrators read ("/logonreports.html"). The client, the server and the console read and
// write them only through these functions.
//
// The report's query: "username" and "machine", then for each drive in the run's order "letra" (the
// drive letter), "ruta" (its path), "result" (a token of kDriveResultTokens) and "code" (the
// system's error code of a refused connection, else 0). The list: one record per drive of each
// stored report, newest report first, fields "username;machine;reported;letter;result;code;path",
// "reported" in seconds since 1970 (UTC); a report without drives is one record with the last four
// fields empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/query.h"

namespace tessary {

// What became of one drive in a logon run.
enum class LogonDriveResult {
  kConnected,
  kServerUnreachable,  // its server did not answer the probe: not attempted
  kRefused,            // the connection failed with the system's error code
  kLetterInUse,        // skipped: a device or an earlier drive holds the letter
  kNoLetterOrPath,     // skipped: the letter or the path is empty
  kOutOfTime,          // skipped: the run's budget was spent
  kDriveLayerFailed,   // skipped: the system's drive services failed for it
};

// The token of each result on the wire, in the order of the enum.
inline constexpr std::string_view kDriveResultTokens[] = {"connected", "unreachable", "refused", "in-use",
                                                           "no-path",   "out-of-time", "failed"};

// The most drives one report carries: a client's list holds no more.
inline constexpr std::size_t kMaxReportDrives = 25;

struct LogonReportDrive {
  std::string letter;
  std::string path;
  LogonDriveResult result = LogonDriveResult::kConnected;
  std::uint32_t code = 0;

  friend bool operator==(const LogonReportDrive&, const LogonReportDrive&) = default;
};

struct LogonReport {
  std::string username;
  std::string machine;
  std::vector<LogonReportDrive> drives;
};

std::string_view fnDriveResultToken(LogonDriveResult result);
// True (and `result` set) when `token` is one of kDriveResultTokens, in exactly that spelling.
bool fniDriveResultOfToken(std::string_view token, LogonDriveResult& result);

// The query of `report` (without "?"), percent-encoded, with as many of its drives, in order, as keep
// it within `max_length` bytes; the drives left out are simply not reported.
std::string fnLogonReportQuery(const LogonReport& report, std::size_t max_length);

// The report a query carries. Throws std::invalid_argument, naming what is wrong, for a drive's key
// out of order ("ruta", "result" or "code" before any "letra"), a result that is no token, a code
// that is no decimal of at most 10 digits or exceeds 32 bits, or more than kMaxReportDrives drives.
// The values themselves are checked by the server's value rules, not here.
LogonReport fnReadLogonReport(const QueryParameters& query);

// A stored report as the list carries it.
struct StoredLogonReport {
  LogonReport report;
  std::int64_t reported = 0;  // seconds since 1970, UTC, when the server received it
};

// The drives of a report as one text ("letter;result;code;path|" each), for storing, and back. The
// fields must be free of ";", "|" and control characters (the value rules see to that).
std::string fnReportDrivesText(const std::vector<LogonReportDrive>& drives);
// Throws std::invalid_argument when `text` is not of that form.
std::vector<LogonReportDrive> fnReadReportDrivesText(std::string_view text);

// The list's body, and back (throws std::invalid_argument on a malformed body).
std::string fnLogonReportListText(const std::vector<StoredLogonReport>& reports);
std::vector<StoredLogonReport> fnReadLogonReportList(std::string_view body);

}  // namespace tessary
