#pragma once
// The logon client's two drive operations. Letters A: to I: are never touched.

#include <cstdint>
#include <string>

#include "client/drive_result.h"

namespace tessary {

// Removes every network drive on J: to Z:, in ascending order, also from the user's remembered
// connections, even when files are open on it. Drives of other types stay. A network drive that
// cannot be removed gets one error message ("Error al desconectar unidad", "Unidad: K"); any other
// failure for a letter gets an error message with empty text. Either way the sweep goes on.
void fnDisconnectAllDrives();

// Connects the drive `letter` (for example "K") to the network path `path`, remembered in the
// user's profile, when both are non-empty and the letter is free: nothing on it, or a type above 6.
// A letter in use (even by a drive this run connected) is skipped silently. A failed connection is
// reported to the administrator (fnReportFailedConnection), never shown to the user; never raises.
// Gives what became of the drive.
TDriveResult fnConnectDrive(const std::string& letter, const std::string& path);

// The report of a connection of `localName` to `path` that failed with `code`.
std::string fnFailedConnectionText(const std::string& localName, const std::string& path, std::uint32_t code);

}  // namespace tessary
