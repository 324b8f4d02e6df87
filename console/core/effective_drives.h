#pragma once
// The drives a user gets at the next logon: the server's answer to the logon client, read by the
// client's own rules (protocol/client_drives.h), letter by letter.

#include <string>
#include <string_view>
#include <vector>

namespace tessary {

enum class EffectiveColumn { kDrive, kPath, kFrom, kId, kClient };
inline constexpr int kEffectiveColumnCount = 5;
inline constexpr const char* kEffectiveColumns[kEffectiveColumnCount] = {"Drive", "Path", "From", "ID",
                                                                         "Logon client"};

struct EffectiveDriveRow {
  std::string cells[kEffectiveColumnCount];
  bool connects = false;  // the client connects this path on this drive
};

struct EffectiveDrives {
  std::string user;
  // One row per letter J: to Z: (the drive it gets, or "free"), then one row per record that does
  // not end up on a letter: those that lose their letter to an earlier record and those the client
  // skips, in answer order.
  std::vector<EffectiveDriveRow> rows;
  std::string summary;  // what the client does at logon, in one sentence
};

// `answer`: the body of "/drivebyuser.html" for `user`.
EffectiveDrives fnEffectiveDrives(std::string user, std::string_view answer);

}  // namespace tessary
