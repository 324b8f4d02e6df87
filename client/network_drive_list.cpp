#include "client/network_drive_list.h"

#include <utility>

#include "client/ansi_text.h"
#include "client/http_download.h"
#include "protocol/record_text.h"
#include "protocol/url_text.h"
#include "protocol/wire.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

bool StartsWithMappableLetter(const std::string& letterField) {
  if (letterField.empty()) return false;
  const char letter = fnUpperAscii(letterField.substr(0, 1))[0];
  return letter >= 'J' && letter <= 'Z';
}

}  // namespace

TQELNetworkDriveInt::TQELNetworkDriveInt(std::string username, std::string server)
    : sUsername(std::move(username)), sServer(std::move(server)) {}

std::string TQELNetworkDriveInt::fnUrl() const {
  return fnRequestUrl(sServer, kServerPort, kPathDriveByUser, {{kKeyUserName, fnAnsiToUtf8(sUsername)}});
}

void TQELNetworkDriveInt::fnLoadDrives() { fnLoadAnswer(fnHttpsDownload(fnUrl())); }

void TQELNetworkDriveInt::fnLoadAnswer(std::string_view body) {
  iCount = 0;
  const DriveListRecords list = fnReadDriveList(body, kMaxDrives);
  bValid = list.valid;
  for (const TArrayOfString& fields : list.records) {
    if (fields.size() <= kRecordPathField || !StartsWithMappableLetter(fields[kRecordLetterField])) continue;
    drives[static_cast<std::size_t>(iCount)] =
        TUnidadDrive{fnUpperAscii(fields[kRecordLetterField]), fields[kRecordPathField]};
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
