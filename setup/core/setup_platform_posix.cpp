/*
 * Supplies the setup's Linux folders, file naming and permissions through plain POSIX calls, with
 * an environment variable able to move the folders below another root.
 */
#include "setup/core/setup_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system/errors.h"

namespace tessary {

SetupPlaces fnSetupPlaces() {
  const char* root_value = std::getenv("TESSARY_SETUP_ROOT");
  std::string root = root_value != nullptr ? root_value : "";
  while (!root.empty() && root.back() == '/') root.pop_back();
  // With trailing slashes cut, "/tmp/a/" gives "/tmp/a/opt/", while "/" or an unset variable gives
  // "/opt/".
  return {root + "/opt/", root + "/usr/local/sbin/"};
}

char fnFolderSeparator() { return '/'; }

std::string fnProgramFileName(std::string_view base) { return std::string(base); }

void fnMakeProgramRunnable(const std::string& path) {
  if (::chmod(path.c_str(), 0755) != 0) {
    throw EInOutError("Unable to make " + path + " executable: " + std::strerror(errno));
  }
}

std::string fnAdministratorRightsHint() {
  // The effective user id counts, so a run through sudo gets no hint.
  return ::geteuid() == 0 ? "" : "this program need administrator rights: run it as root";
}

}  // namespace tessary
