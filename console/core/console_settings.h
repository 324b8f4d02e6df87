#pragma once
// The console's two settings (server name and language) over its settings file.

#include <memory>
#include <mutex>
#include <string>

#include "settings/configuracion.h"
#include "console/core/settings_location.h"

namespace tessary {

class TConsoleSettings {
 public:
  explicit TConsoleSettings(SettingsLocation location);

  // Safe to call from any thread: requests read it while the window may be writing it.
  std::string Servidor() const;
  int Lenguaje() const;
  // True when the settings file object could not be made (the box "Dont open INI file" was shown).
  bool Error() const;

  // What the preferences' OK stores: `server_name` must be what fnServerSettingToStore gives. Writes both
  // keys at once, into the console's own file (made, with its folder, when missing). A failed write
  // throws EInOutError "Unable to write to <path>".
  void fnApply(const std::string& server_name, int language);

 private:
  SettingsLocation location_;
  mutable std::mutex mutex_;
  std::unique_ptr<TConfiguracion> config_;
};

}  // namespace tessary
