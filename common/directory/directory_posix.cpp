/*
 * Opens the directory that the settings file describes. Threads need no preparation here, unlike
 * with COM.
 */
#include "directory/directory.h"
#include "directory/directory_settings.h"

namespace tessary {

void fnInitDirectoryThread() {}

std::unique_ptr<Directory> fnOpenMachineDirectory(DirectoryHealthReporter* health) {
  return fnOpenDirectory(fnReadDirectorySettings(fnDirectorySettingsPath()), health);
}

}  // namespace tessary
