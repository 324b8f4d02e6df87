/*
 * Turns a server's answer for one user into drives that are read by index. The text comes from the
 * object's own download or from the caller, and both ways end in fnLoadAnswer, which must run
 * before the getters have anything to give.
 */
#include "client/network_drive_list.h"

#include <utility>

#include "client/ansi_text.h"
#include "client/http_download.h"
#include "protocol/client_drives.h"
#include "protocol/server_name.h"
#include "protocol/url_text.h"
#include "protocol/wire.h"

namespace tessary {

TQELNetworkDriveInt::TQELNetworkDriveInt(std::string username, std::string server)
    : sUsername(std::move(username)), sServer(std::move(server)) {}

std::string TQELNetworkDriveInt::fnUrl() const {
  return fnRequestUrl(fnUrlHost(sServer), kServerPort, kPathDriveByUser, {{kKeyUserName, fnAnsiToUtf8(sUsername)}});
}

void TQELNetworkDriveInt::fnLoadDrives(TDownloadTimeouts timeouts) { fnLoadAnswer(fnHttpsDownload(fnUrl(), timeouts)); }

void TQELNetworkDriveInt::fnLoadAnswer(std::string_view body) {
  // Starting again at zero drops an earlier answer: old entries may remain in the array, but the
  // getters stop at iCount.
  iCount = 0;
  ClientDriveList list = fnReadClientDrives(body);
  bValid = list.valid;
  for (ClientRecord& record : list.records) {
    // Records not taken leave no gap, so an index counts taken drives, not records.
    if (record.verdict != RecordVerdict::kTaken) continue;
    drives[static_cast<std::size_t>(iCount)] = TUnidadDrive{std::move(record.letter), std::move(record.path)};
    ++iCount;
  }
}

std::string TQELNetworkDriveInt::fnDriveLetter(int index) const {
  return index >= 0 && index < iCount ? drives[static_cast<std::size_t>(index)].sLetter : std::string();
}

std::string TQELNetworkDriveInt::fnDrivePath(int index) const {
  return index >= 0 && index < iCount ? drives[static_cast<std::size_t>(index)].sPath : std::string();
}

}  // namespace tessary
