#include <cstdlib>
#include <exception>

#include "common/host_info.h"
#include "common/ini_file.h"

namespace tessary {
namespace {

constexpr const char* kDefaultDirectorySettings = "/etc/tessary/directory.conf";

}  // namespace

std::string fnGetDomainName() {
  const char* configured = std::getenv("TESSARY_DIRECTORY_CONF");
  const std::string path = (configured != nullptr && *configured != '\0') ? configured : kDefaultDirectorySettings;
  try {
    return TIniFile(path).ReadString("directory", "domain", "");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tessary
