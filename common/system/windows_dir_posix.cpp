#include "system/windows_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tessary {

std::string fnGetWindowsDir() {
  const char* configured = std::getenv("TESSARY_SYSTEM_DIR");
  std::string dir = (configured != nullptr && *configured != '\0') ? configured : "/var/lib/tessary/";
  if (dir.back() != '/') dir.push_back('/');
  // A folder that cannot be made shows up as the first failure to open a file in it.
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

}  // namespace tessary
