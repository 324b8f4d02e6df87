#include <exception>

#include "directory/directory_settings.h"
#include "directory/host_info.h"
#include "settings/ini_file.h"

namespace tessary {

std::string fnGetDomainName() {
  try {
    return TIniFile(fnDirectorySettingsPath()).ReadString("directory", "domain", "");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tessary
