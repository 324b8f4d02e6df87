/*
 * Reads and writes one file beside the program, whether it exists or not.
 */
#include "console/core/settings_location.h"

#include "settings/configuracion.h"

namespace tessary {

SettingsLocation fnConsoleSettingsLocation(const std::string& program_dir) {
  const std::string beside = program_dir + kConfigFileName;
  return {beside, beside};
}

}  // namespace tessary
