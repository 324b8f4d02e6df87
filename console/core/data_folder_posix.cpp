#include "console/core/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "system/errors.h"

namespace tessary {

std::string fnConsoleDataFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base = data_home && *data_home ? data_home : std::string(home ? home : "") + "/.local/share";
  const std::string folder = base + "/tessary/";
  std::error_code error;
  std::filesystem::create_directories(base, error);
  // The backups hold passwords: the folder is the user's alone from the moment it exists.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw EInOutError("Unable to make the folder " + folder + ": " + std::strerror(errno));
  }
  return folder;
}

}  // namespace tessary
