#pragma once
// What the server, the logon client and the console say to each other over HTTP: the port, the
// endpoints, the query keys and the answer tokens. Each is spelled here and nowhere else.

#include <cstdint>
#include <string_view>

namespace tessary {

// The server listens here; nothing reads it from a file.
inline constexpr std::uint16_t kServerPort = 2560;

// Endpoints, all answering GET.
inline constexpr std::string_view kPathRoot = "/";
inline constexpr std::string_view kPathIndex = "/index.html";
inline constexpr std::string_view kPathDriveByUser = "/drivebyuser.html";
inline constexpr std::string_view kPathAddDrive = "/adddrive.html";
inline constexpr std::string_view kPathEditDrive = "/editdrive.html";
inline constexpr std::string_view kPathDelDrive = "/deldrive.html";
inline constexpr std::string_view kPathDelObject = "/delobject.html";
inline constexpr std::string_view kPathClearDb = "/cleardb.html";
inline constexpr std::string_view kPathGetAll = "/getall.html";
inline constexpr std::string_view kPathLogonReport = "/logonreport.html";    // a client's report of its run
inline constexpr std::string_view kPathLogonReports = "/logonreports.html";  // the stored reports

// Query keys; the server matches them without regard to ASCII case. Which field of an assignment
// each carries: kAssignmentSchema (drive_assignment.h).
inline constexpr std::string_view kKeyId = "id";
inline constexpr std::string_view kKeyObject = "obj";              // a user or group name
inline constexpr std::string_view kKeyType = "tipo";
inline constexpr std::string_view kKeyUserName = "username";
inline constexpr std::string_view kKeyGroupName = "groupname";
inline constexpr std::string_view kKeyLetter = "letra";
inline constexpr std::string_view kKeyPath = "ruta";
inline constexpr std::string_view kKeyOwnAccount = "ouser";
inline constexpr std::string_view kKeyOwnUserName = "ousername";
inline constexpr std::string_view kKeyOwnPassword = "ouserpass";
inline constexpr std::string_view kKeyEnabled = "enabled";
inline constexpr std::string_view kKeyDeleted = "deleted";
// Of a logon report (logon_report.h), beside "username", "letra" and "ruta".
inline constexpr std::string_view kKeyMachine = "machine";
inline constexpr std::string_view kKeyResult = "result";
inline constexpr std::string_view kKeyCode = "code";

// The whole body of every successful changing request (add, edit, delete, clear).
inline constexpr std::string_view kDoneToken = "OKRWBGU9497|JTI-PJ";
// Opens every non-empty drive list of "/drivebyuser.html".
inline constexpr std::string_view kDriveListToken = "VIDIRAZ2015|";

// Records on the wire: fields joined by kFieldSeparator, each record closed by kRecordEnd.
inline constexpr char kFieldSeparator = ';';
inline constexpr char kRecordEnd = '|';

}  // namespace tessary
