#include "client/client_run.h"

#include <exception>

#include "client/client_options.h"
#include "client/logon_run.h"
#include "client/user_name.h"
#include "system/message_box.h"

namespace tessary {

int fnRunClient(const std::vector<std::string>& arguments) {
  const std::optional<TClientOptions> options = fnReadClientOptions(arguments);
  if (!options) {
    fnShowMessageBox(kAboutText, kAboutCaption, MessageKind::kInformation, MessageLine::kCaptionAndText);
    return kExitDone;
  }
  try {
    fnRunLogon(*options, fnGetUserName());
    return kExitDone;
  } catch (const std::exception& error) {
    fnShowMessageBox(error.what(), "TessaryCli", MessageKind::kError, MessageLine::kCaptionAndText);
    return kExitFailed;
  }
}

}  // namespace tessary
