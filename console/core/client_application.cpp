/*
 * Writes an embedded resource to disk and turns the outcome into one message entry and a bool.
 * Only EInOutError is caught; other exceptions reach the caller.
 */
#include "console/core/client_application.h"

#include "settings/resources.h"
#include "system/errors.h"

namespace tessary {

bool fnSaveClientApplication(TConsole& console, const std::string& path) {
  try {
    fnSaveResourceToFile(kClientResourceName, kClientResourceType, path);
  } catch (const EInOutError&) {
    console.fnAddMessage(EntryKind::kError, "Client application ERROR");
    return false;
  }
  console.fnAddMessage(EntryKind::kSuccess, "Client application download on " + path);
  return true;
}

}  // namespace tessary
