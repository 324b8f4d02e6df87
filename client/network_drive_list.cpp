#include "client/network_drive_list.h"

#include <utility>

#include "client/ansi_text.h"
#include "client/http_download.h"
#include "client/percent_encoding.h"
#include "client/split_string.h"
#include "common/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kAnswerToken = "VIDIRAZ2015";

bool StartsWithMappableLetter(const std::string& letterField) {
  if (letterField.empty()) return false;
  const char letter = fnUpperAscii(letterField.substr(0, 1))[0];
  return letter >= 'J' && letter <= 'Z';
}

}  // namespace

TQELNetworkDriveInt::TQELNetworkDriveInt(std::string username, std::string server)
    : sUsername(std::move(username)), sServer(std::move(server)) {}

std::string TQELNetworkDriveInt::fnUrl() const {
  return "http://" + sServer + ":2560/drivebyuser.html?username=" + fnPercentEncode(fnAnsiToUtf8(sUsername));
}

void TQELNetworkDriveInt::fnLoadDrives() { fnLoadAnswer(fnHttpsDownload(fnUrl())); }

void TQELNetworkDriveInt::fnLoadAnswer(std::string_view body) {
  iCount = 0;
  // The token and at most 25 records; whatever follows the 26th "|" is dropped.
  const TArrayOfString pieces = fnSplitString("|", fnTrim(body), kMaxDrives + 1);
  bValid = pieces.size() >= 2 && pieces[0] == kAnswerToken;
  if (!bValid) return;

  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const TArrayOfString fields = fnSplitString(";", pieces[i], 0);
    if (fields.size() < 6 || !StartsWithMappableLetter(fields[4])) continue;
    drives[static_cast<std::size_t>(iCount)] = TUnidadDrive{fnUpperAscii(fields[4]), fields[5]};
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
