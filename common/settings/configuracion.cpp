/*
 * Keeps the settings in memory and mirrors two of them to an INI file. The constructor makes the
 * file object and then loads through it. A setter changes memory first and then writes through the
 * same object, which stays null when construction failed, so that later writes throw.
 */
#include "settings/configuracion.h"

#include <exception>

#include "system/errors.h"
#include "system/message_box.h"

namespace tessary {
namespace {

constexpr const char* kSection = "sumary";
constexpr const char* kServidorKey = "data01";
constexpr const char* kLenguajeKey = "data03";
constexpr int kLenguajeDefault = 1;

}  // namespace

TConfiguracion::TConfiguracion(const std::string& file_name) : file_name_(file_name) {
  try {
    ini_ = std::make_unique<TIniFile>(file_name);
  } catch (const std::exception&) {
    fnShowMessageBox("Dont open INI file", "Error", MessageKind::kError);
    error_ = true;
    return;
  }
  fnLoadConfiguracion();
}

void TConfiguracion::fnLoadConfiguracion() {
  if (!ini_) return;
  try {
    servidor_ = ini_->ReadString(kSection, kServidorKey, "");
  } catch (const std::exception&) {
    servidor_.clear();
  }
  try {
    lenguaje_ = ini_->ReadInteger(kSection, kLenguajeKey, kLenguajeDefault);
  } catch (const std::exception&) {
    // Reached only when the read throws. A value such as "abc" does not come here, since
    // ReadInteger turns it into 1.
    lenguaje_ = 0;
  }
}

void TConfiguracion::SetServidor(const std::string& servidor) {
  servidor_ = servidor;
  // Comes after the assignment: checked first, a throw would leave the old value in memory.
  RequireFile();
  ini_->WriteString(kSection, kServidorKey, servidor);
}

void TConfiguracion::SetLenguaje(int lenguaje) {
  lenguaje_ = lenguaje;
  RequireFile();
  ini_->WriteInteger(kSection, kLenguajeKey, lenguaje);
}

// Without a file object there is nowhere to write to.
void TConfiguracion::RequireFile() const {
  if (!ini_) throw EInOutError("Unable to write to " + file_name_);
}

}  // namespace tessary
