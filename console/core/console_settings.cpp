#include "console/core/console_settings.h"

#include "system/file_system.h"

namespace tessary {

TConsoleSettings::TConsoleSettings(SettingsLocation location)
    : location_(std::move(location)), config_(std::make_unique<TConfiguracion>(location_.read_path)) {
  // Read once more, as the start-up always has: the file may have changed meanwhile.
  config_->fnLoadConfiguracion();
}

std::string TConsoleSettings::Servidor() const {
  const std::lock_guard lock(mutex_);
  return config_->Servidor();
}

int TConsoleSettings::Lenguaje() const {
  const std::lock_guard lock(mutex_);
  return config_->Lenguaje();
}

bool TConsoleSettings::Error() const {
  const std::lock_guard lock(mutex_);
  return config_->Error();
}

void TConsoleSettings::fnApply(const std::string& server_name, int language) {
  const std::lock_guard lock(mutex_);
  if (location_.write_path != location_.read_path) {
    // The first write leaves the shared file alone and starts the console's own.
    fnCreateParentFolders(location_.write_path);
    auto own = std::make_unique<TConfiguracion>(location_.write_path);
    own->SetServidor(server_name);
    own->SetLenguaje(language);
    config_ = std::move(own);
    location_.read_path = location_.write_path;
    return;
  }
  config_->SetServidor(server_name);
  config_->SetLenguaje(language);
}

}  // namespace tessary
