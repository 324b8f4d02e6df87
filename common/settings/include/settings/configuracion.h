#pragma once
// The console's settings file "qeltessary.conf": the server's host name and the chosen language,
// in section "sumary" of an INI file. Read when the object is made (and on request), each setting
// written back the moment it changes.

#include <memory>
#include <string>

#include "protocol/wire.h"
#include "settings/ini_file.h"

namespace tessary {

inline constexpr const char* kConfigFileName = "qeltessary.conf";

class TConfiguracion {
 public:
  // The server's port: fixed, never read from or written to the file.
  static constexpr int kPuertoServidor = kServerPort;

  // Opens the settings file `file_name` (which need not exist yet) and reads it. When the file
  // object cannot be made, shows the error box "Dont open INI file", sets Error() and reads nothing.
  explicit TConfiguracion(const std::string& file_name);

  // Rereads both settings: a missing key gives the default (empty server, language 1); a file that
  // cannot be read gives empty server and language 0. Does nothing when Error() is set.
  void fnLoadConfiguracion();

  const std::string& Servidor() const { return servidor_; }
  int Lenguaje() const { return lenguaje_; }
  int Puerto() const { return puerto_; }
  bool Error() const { return error_; }

  // Store the value and write it at once ("data01", "data03" in decimal). A failed write throws
  // EInOutError "Unable to write to <path>"; the value is kept in memory all the same.
  void SetServidor(const std::string& servidor);
  void SetLenguaje(int lenguaje);
  // Memory only.
  void SetPuerto(int puerto) { puerto_ = puerto; }

 private:
  void RequireFile() const;

  std::string file_name_;
  std::unique_ptr<TIniFile> ini_;
  std::string servidor_;
  int lenguaje_ = 1;
  int puerto_ = kPuertoServidor;
  bool error_ = false;
};

}  // namespace tessary
