#pragma once

#include <array>
#include <string>
#include <string_view>

#include "client/http_download.h"
#include "protocol/client_drives.h"

namespace tessary {

// One drive to connect.
struct TUnidadDrive {
  std::string sLetter;  // the record's letter field, upper-cased; starts with one of J to Z
  std::string sPath;    // the record's network path, exactly as received
};

// The drive list of one user, as the server's "/drivebyuser.html" gives it.
class TQELNetworkDriveInt {
 public:
  static constexpr int kMaxDrives = kMaxClientDrives;

  TQELNetworkDriveInt(std::string username, std::string server);

  // The request: "http://<server>:<kServerPort>/drivebyuser.html?username=<user>", the user's
  // name percent-encoded as UTF-8, an IPv6 server in brackets (fnUrlHost).
  std::string fnUrl() const;

  // Asks the server (fnHttpsDownload of fnUrl, within `timeouts`) and reads its answer with fnLoadAnswer.
  void fnLoadDrives(TDownloadTimeouts timeouts = {});

  // Reads an answer body with fnReadClientDrives: its taken records become the drives, in answer
  // order; the others are skipped. An invalid answer leaves no drives.
  void fnLoadAnswer(std::string_view body);

  bool fniValid() const { return bValid; }
  int fnDriveCount() const { return iCount; }
  // The letter / path of drive `index`; empty text when index is out of range.
  std::string fnDriveLetter(int index) const;
  std::string fnDrivePath(int index) const;

 private:
  std::array<TUnidadDrive, 26> drives;
  int iCount = 0;
  std::string sUsername;
  std::string sServer;
  bool bValid = false;
};

}  // namespace tessary
