/*
 * Reads the domain's name from the directory settings file; a standard exception on the way gives
 * empty text.
 */
#include <exception>

#include "common/directory_settings.h"
#include "common/host_info.h"
#include "common/ini_file.h"

namespace tessary {

std::string fnGetDomainName() {
  try {
    return TIniFile(fnDirectorySettingsPath()).ReadString("directory", "domain", "");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tessary
