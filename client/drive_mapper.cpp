#include "client/drive_mapper.h"

#include "client/connection_report.h"
#include "client/connection_result.h"
#include "client/drive_layer.h"
#include "protocol/client_drives.h"
#include "system/message_box.h"

namespace tessary {
namespace {

constexpr char kMessageCaption[] = "Velmora";

}  // namespace

void fnDisconnectAllDrives() {
  for (char letter = 'J'; letter <= 'Z'; ++letter) {
    try {
      if (fnGetDriveType(std::string{letter, ':', '\\'}) != kDriveRemote) continue;
      if (fnCancelConnection(std::string{letter, ':'}) != kNoError) {
        fnShowMessageBox(std::string("Error al desconectar unidad\rUnidad: ") + letter, kMessageCaption,
                         MessageKind::kError, MessageLine::kCaptionAndText);
      }
    } catch (...) {
      fnShowMessageBox("", kMessageCaption, MessageKind::kError, MessageLine::kCaptionAndText);
    }
  }
}

void fnConnectDrive(const std::string& letter, const std::string& path) {
  const std::optional<ClientConnection> connection = fnClientConnection(letter, path);
  if (!connection) return;
  try {
    const std::string& localName = connection->local_name;
    const unsigned type = fnGetDriveType(localName);
    if (type == kDriveUnknown || (type >= kDriveRemovable && type <= kDriveRamDisk)) return;
    const std::uint32_t code = fnAddConnection(localName, connection->path);
    if (code != kNoError) fnReportFailedConnection(fnFailedConnectionText(localName, connection->path, code));
  } catch (...) {
    // The caller goes on with the next drive; this one is simply missing.
  }
}

std::string fnFailedConnectionText(const std::string& localName, const std::string& path, std::uint32_t code) {
  return "Could not connect " + localName + " to " + path + ": " + std::string(fnConnectionResultName(code)) +
         " (" + std::to_string(code) + ")";
}

}  // namespace tessary
