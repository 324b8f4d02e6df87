/*
 * Clears the network drives from J: to Z: and connects single drives, with the system calls left
 * to the drive layer. Both operations catch what that layer throws, so one bad letter does not
 * stop the others. The sweep shows its failures to the user, while a connection gives its outcome
 * back as a result and also reports a refusal.
 */
#include "client/drive_mapper.h"

#include "client/connection_report.h"
#include "protocol/connection_result.h"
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
      // The type query takes the root with its backslash ("K:\"), the cancel call below the bare
      // device name ("K:").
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

TDriveResult fnConnectDrive(const std::string& letter, const std::string& path) {
  TDriveResult result{letter, path, TDriveOutcome::kSkippedNoLetterOrPath, kNoError};
  const std::optional<ClientConnection> connection = fnClientConnection(letter, path);
  if (!connection) return result;
  try {
    const std::string& localName = connection->local_name;
    const unsigned type = fnGetDriveType(localName);
    // Stored before the check so that the early return carries it; the connection's own result
    // replaces it afterwards.
    result.outcome = TDriveOutcome::kSkippedLetterInUse;
    if (type == kDriveUnknown || (type >= kDriveRemovable && type <= kDriveRamDisk)) return result;
    result.code = fnAddConnection(localName, connection->path);
    result.outcome = result.code == kNoError ? TDriveOutcome::kConnected : TDriveOutcome::kRefused;
    if (result.code != kNoError) fnReportFailedConnection(fnFailedConnectionText(localName, connection->path, result.code));
  } catch (...) {
    // The caller goes on with the next drive; this one is simply missing.
    result.outcome = TDriveOutcome::kSkippedDriveLayerFailed;
    // The report call is inside the try as well, so a code may already be stored when it throws;
    // clearing it keeps codes to kRefused.
    result.code = kNoError;
  }
  return result;
}

std::string fnFailedConnectionText(const std::string& localName, const std::string& path, std::uint32_t code) {
  return "Could not connect " + localName + " to " + path + ": " + std::string(fnConnectionResultName(code)) +
         " (" + std::to_string(code) + ")";
}

}  // namespace tessary
