/*
 * Parses the arguments, then takes one of three paths, each ending in an exit code: about box,
 * error box or logon run.
 */
#include "client/client_run.h"

#include <exception>

#include "client/client_options.h"
#include "client/logon_run.h"
#include "client/user_name.h"
#include "system/message_box.h"

namespace tessary {

int fnRunClient(const std::vector<std::string>& arguments) {
  const TClientCommandLine command = fnReadCommandLine(arguments);
  switch (command.kind) {
    case TClientCommandLine::TKind::kAbout:
      fnShowMessageBox(kAboutText, kAboutCaption, MessageKind::kInformation, MessageLine::kCaptionAndText);
      return kExitDone;
    case TClientCommandLine::TKind::kBadServerSetting:
      // Nothing is asked of any server: a list with one wrong entry is a logon script to mend.
      fnShowMessageBox(command.sError, "TessaryCli", MessageKind::kError, MessageLine::kCaptionAndText);
      return kExitFailed;
    case TClientCommandLine::TKind::kLogon:
      // Leaves the switch only; the other two kinds have already returned.
      break;
  }
  // The user name is read inside the try as well, so its exception ends in an error box and
  // kExitFailed.
  try {
    fnRunLogon(command.options, fnGetUserName());
    return kExitDone;
  } catch (const std::exception& error) {
    fnShowMessageBox(error.what(), "TessaryCli", MessageKind::kError, MessageLine::kCaptionAndText);
    return kExitFailed;
  }
}

}  // namespace tessary
