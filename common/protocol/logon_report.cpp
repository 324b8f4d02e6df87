/*
 * Carries logon reports between structs and text in two shapes: a URL query, and records of
 * ";"-separated fields that each end with "|", used for one report's drives and for a list of
 * reports. Both shapes spell a result through the same token table, and their readers share the
 * strict parsers for results and codes. A reader throws std::invalid_argument on a value or record
 * it cannot read, so the caller gets no half-read report. The record writers escape nothing:
 * names, letters and paths must be free of ";" and "|" to read back.
 */
#include "protocol/logon_report.h"

#include <charconv>
#include <stdexcept>

#include "protocol/url_text.h"
#include "protocol/wire.h"
#include "text/split_string.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// Only the value is encoded, so a key must already fit for a URL. The "&" goes before every pair
// but the first of the string passed in.
void AppendPair(std::string& query, std::string_view key, std::string_view value) {
  if (!query.empty()) query += '&';
  query.append(key).append("=").append(fnPercentEncode(value));
}

// The whole text must be digits: from_chars stops at the "x" of "12x", so its end is compared with
// the text's end. A sign is refused too, since the target is unsigned.
std::uint32_t ReadCode(std::string_view text) {
  std::uint64_t code = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  // UINT32_MAX, 4294967295, has 10 digits, so a longer text is refused even when it only has
  // leading zeros. The 64-bit target lets 4294967296 be read and then refused by the range check.
  if (text.empty() || text.size() > 10 || error != std::errc() || end != text.data() + text.size() ||
      code > UINT32_MAX) {
    throw std::invalid_argument("The value of code is not a decimal error code");
  }
  return static_cast<std::uint32_t>(code);
}

LogonDriveResult ReadResult(std::string_view token) {
  LogonDriveResult result;
  if (!fniDriveResultOfToken(token, result)) throw std::invalid_argument("The value of result is no known result");
  return result;
}

// Unlike ReadCode this takes a negative number; one beyond 64 bits is refused through from_chars'
// error.
std::int64_t ReadSeconds(std::string_view text) {
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("A report's time is not a number of seconds");
  }
  return seconds;
}

}  // namespace

// The enum value is the index into the token table, so the table's order must follow the enum's.
std::string_view fnDriveResultToken(LogonDriveResult result) {
  return kDriveResultTokens[static_cast<std::size_t>(result)];
}

// Matches the token exactly, letter case included. On false, `result` keeps what the caller had in
// it.
bool fniDriveResultOfToken(std::string_view token, LogonDriveResult& result) {
  for (std::size_t i = 0; i < std::size(kDriveResultTokens); ++i) {
    if (kDriveResultTokens[i] == token) {
      result = static_cast<LogonDriveResult>(i);
      return true;
    }
  }
  return false;
}

// The user and machine pairs are written whatever `max_length` is; the limit only decides how many
// drives follow them.
std::string fnLogonReportQuery(const LogonReport& report, std::size_t max_length) {
  std::string query;
  AppendPair(query, kKeyUserName, report.username);
  AppendPair(query, kKeyMachine, report.machine);
  for (const LogonReportDrive& drive : report.drives) {
    std::string pairs;
    AppendPair(pairs, kKeyLetter, drive.letter);
    AppendPair(pairs, kKeyPath, drive.path);
    AppendPair(pairs, kKeyResult, fnDriveResultToken(drive.result));
    AppendPair(pairs, kKeyCode, std::to_string(drive.code));
    // A drive goes in with all four pairs or not at all, and the first that does not fit ends the
    // list, so the query holds the leading drives in order. The 1 is the joining "&": with 40
    // characters written and 59 to add, 40 + 1 + 59 = 100 still fits a limit of 100.
    if (query.size() + 1 + pairs.size() > max_length) break;
    query.append("&").append(pairs);
  }
  return query;
}

// Relies on the order of the pairs: each "letra" opens a drive, and the "ruta", "result" and
// "code" after it belong to that drive until the next "letra". Within a drive a repeated key
// overwrites the earlier value, while for user and machine the first one counts.
LogonReport fnReadLogonReport(const QueryParameters& query) {
  LogonReport report;
  report.username = query.fnValue(kKeyUserName);
  report.machine = query.fnValue(kKeyMachine);
  for (const auto& [key, value] : query.Pairs()) {
    if (fnEqualsIgnoreAsciiCase(key, kKeyLetter)) {
      // Checked before the drive is added, so exactly kMaxReportDrives are accepted and the next
      // "letra" throws.
      if (report.drives.size() == kMaxReportDrives) {
        throw std::invalid_argument("The report holds more than " + std::to_string(kMaxReportDrives) + " drives");
      }
      // These values stay when the drive's other keys are absent: an empty path, kConnected and
      // code 0.
      report.drives.push_back(LogonReportDrive{value, "", LogonDriveResult::kConnected, 0});
      continue;
    }
    const bool path = fnEqualsIgnoreAsciiCase(key, kKeyPath);
    const bool result = fnEqualsIgnoreAsciiCase(key, kKeyResult);
    const bool code = fnEqualsIgnoreAsciiCase(key, kKeyCode);
    // An unknown key is skipped wherever it stands, even before the first "letra".
    if (!path && !result && !code) continue;
    if (report.drives.empty()) throw std::invalid_argument("The value of " + key + " comes before any letra");
    LogonReportDrive& drive = report.drives.back();
    if (path) drive.path = value;
    if (result) drive.result = ReadResult(value);
    if (code) drive.code = ReadCode(value);
  }
  return report;
}

// The field order letter, result, code, path is what fnReadReportDrivesText expects; change both
// together.
std::string fnReportDrivesText(const std::vector<LogonReportDrive>& drives) {
  std::string text;
  for (const LogonReportDrive& drive : drives) {
    text.append(drive.letter).append(";").append(fnDriveResultToken(drive.result)).append(";");
    text.append(std::to_string(drive.code)).append(";").append(drive.path).append("|");
  }
  return text;
}

std::vector<LogonReportDrive> fnReadReportDrivesText(std::string_view text) {
  std::vector<LogonReportDrive> drives;
  const TArrayOfString records = fnSplitString("|", text, 0);
  // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {  // the piece after the last "|" is empty
    const TArrayOfString fields = fnSplitString(";", records[i], 0);
    if (fields.size() != 4) throw std::invalid_argument("A stored drive is not letter;result;code;path");
    // The struct takes the path second, though it is the last field of the text.
    drives.push_back(LogonReportDrive{fields[0], fields[3], ReadResult(fields[1]), ReadCode(fields[2])});
  }
  // Text behind the last "|" means a record was cut off, so everything is refused and not just
  // that piece.
  if (!records.empty() && !records.back().empty()) throw std::invalid_argument("Stored drives do not end with |");
  return drives;
}

// Writes one record per drive and repeats user, machine and time in each, so that every record can
// be read without its neighbours.
std::string fnLogonReportListText(const std::vector<StoredLogonReport>& reports) {
  std::string text;
  for (const StoredLogonReport& stored : reports) {
    const std::string head = stored.report.username + ";" + stored.report.machine + ";" + std::to_string(stored.reported) + ";";
    // The head ends with ";", so three more separators make the 7 fields the reader demands, the
    // last four of them empty.
    if (stored.report.drives.empty()) text.append(head).append(";;;|");
    for (const LogonReportDrive& drive : stored.report.drives) {
      text.append(head).append(drive.letter).append(";").append(fnDriveResultToken(drive.result)).append(";");
      text.append(std::to_string(drive.code)).append(";").append(drive.path).append("|");
    }
  }
  return text;
}

// Undoes fnLogonReportListText by gathering neighbouring records with the same user, machine and
// time into one report. The records of a report must therefore stand together: a different one in
// between starts a new report.
std::vector<StoredLogonReport> fnReadLogonReportList(std::string_view body) {
  std::vector<StoredLogonReport> reports;
  const TArrayOfString records = fnSplitString("|", body, 0);
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {
    const TArrayOfString fields = fnSplitString(";", records[i], 0);
    if (fields.size() != 7) throw std::invalid_argument("A report record does not have 7 fields");
    const std::int64_t reported = ReadSeconds(fields[2]);
    StoredLogonReport* stored = reports.empty() ? nullptr : &reports.back();
    if (stored == nullptr || stored->report.username != fields[0] || stored->report.machine != fields[1] ||
        stored->reported != reported) {
      reports.push_back(StoredLogonReport{LogonReport{fields[0], fields[1], {}}, reported});
      // The vector may have moved its elements while growing, so the pointer is taken anew.
      stored = &reports.back();
    }
    // Skipped after the report itself was added, so it stays in the list; read as a drive, its
    // empty code would be refused.
    if (fields[3].empty() && fields[4].empty()) continue;  // a report without drives
    stored->report.drives.push_back(LogonReportDrive{fields[3], fields[6], ReadResult(fields[4]), ReadCode(fields[5])});
  }
  if (!records.empty() && !records.back().empty()) throw std::invalid_argument("The list does not end with |");
  return reports;
}

}  // namespace tessary
