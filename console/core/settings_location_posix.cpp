/*
 * Picks the settings file by trying places in order of precedence, the first match winning; it
 * only looks and creates nothing.
 */
#include <cstdlib>
#include <filesystem>

#include "settings/configuracion.h"
#include "console/core/settings_location.h"

namespace tessary {
namespace {

// An unset variable and an empty one look the same to callers; a null pointer must not reach
// std::string.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

SettingsLocation fnConsoleSettingsLocation(const std::string& program_dir) {
  if (const std::string named = Environment("TESSARY_CONSOLE_CONF"); !named.empty()) return {named, named};
  // With an error code passed, a failed check counts as "not there" instead of throwing.
  std::error_code error;
  if (const std::string beside = program_dir + kConfigFileName; std::filesystem::is_regular_file(beside, error)) {
    return {beside, beside};
  }
  std::string config_home = Environment("XDG_CONFIG_HOME");
  if (config_home.empty()) config_home = Environment("HOME") + "/.config";
  const std::string own = config_home + "/tessary/" + kConfigFileName;
  if (std::filesystem::exists(own, error)) return {own, own};
  return {std::string("/etc/tessary/") + kConfigFileName, own};
}

}  // namespace tessary
