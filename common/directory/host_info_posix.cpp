/*
 * Takes the machine's domain name from the directory settings file.
 */
#include <exception>

#include "directory/directory_settings.h"
#include "directory/host_info.h"

namespace tessary {

std::string fnGetDomainName() {
  try {
    return fnReadDirectoryDomain(fnDirectorySettingsPath());
  } catch (const std::exception&) {
    // Callers cannot tell a failed read from no domain.
    return {};
  }
}

}  // namespace tessary
