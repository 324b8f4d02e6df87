#include "client/client_run.h"

#include <exception>

#include "client/drive_mapper.h"
#include "client/network_drive_list.h"
#include "client/user_name.h"
#include "system/message_box.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

void ConnectListedDrives(const std::string& server, const std::string& user) {
  TQELNetworkDriveInt drives(user, server);
  drives.fnLoadDrives();
  // Without the server's token nothing is touched: an unreachable server must not cost the user
  // the drives they have.
  if (!drives.fniValid()) return;
  fnDisconnectAllDrives();
  for (int i = 0; i < drives.fnDriveCount(); ++i) {
    fnConnectDrive(fnTrim(drives.fnDriveLetter(i)), fnTrim(drives.fnDrivePath(i)));
  }
}

}  // namespace

int fnRunClient(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) {
    fnShowMessageBox(kAboutText, kAboutCaption, MessageKind::kInformation, MessageLine::kCaptionAndText);
    return kExitDone;
  }
  try {
    ConnectListedDrives(fnTrim(arguments[0]), fnGetUserName());
    return kExitDone;
  } catch (const std::exception& error) {
    fnShowMessageBox(error.what(), "TessaryCli", MessageKind::kError, MessageLine::kCaptionAndText);
    return kExitFailed;
  }
}

}  // namespace tessary
