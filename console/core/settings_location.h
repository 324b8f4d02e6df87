#pragma once
// Where the console's settings file "qeltessary.conf" is read from and written to.

#include <string>

namespace tessary {

struct SettingsLocation {
  std::string read_path;
  std::string write_path;  // differs from read_path only until the console has written its own file
};

// Windows: the file beside the program. Linux: $TESSARY_CONSOLE_CONF when set; else the file beside
// the program when it exists; else $XDG_CONFIG_HOME/tessary/qeltessary.conf (~/.config when unset),
// read from /etc/tessary/qeltessary.conf (which the setup writes) until it exists.
// `program_dir` ends with a path separator.
SettingsLocation fnConsoleSettingsLocation(const std::string& program_dir);

}  // namespace tessary
