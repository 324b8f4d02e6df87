#include "setup/core/console_settings_file.h"

#include <filesystem>
#include <system_error>

#include "settings/configuracion.h"
#include "system/errors.h"
#include "system/utf8_path.h"
#include "text/text_rules.h"

namespace tessary {

void fnWriteConsoleServer(const std::string& path, const std::string& server_name) {
  // TConfiguracion answers a folder in the file's place with a message box: refused here first.
  std::error_code ignored;
  if (std::filesystem::is_directory(fnPathFromUtf8(path), ignored)) {
    throw EInOutError("Unable to write to " + path + ": " + std::make_error_code(std::errc::is_a_directory).message());
  }
  TConfiguracion settings(path);
  std::string server = fnTrim(server_name);
  if (server.empty()) server = settings.Servidor().empty() ? kDefaultServerText : settings.Servidor();
  settings.SetServidor(server);
}

}  // namespace tessary
