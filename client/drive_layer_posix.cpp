// The Linux stand-in for the Windows drive services. It keeps two plain files in the drive folder
// ($TESSARY_DRIVES_DIR, else $XDG_DATA_HOME/tessary/, else ~/.local/share/tessary/):
//
//   connections  the user's remembered network connections, one "K: \\server\share" per line;
//                written by the client, read at every call, so connections outlast the run.
//   devices      the machine's own devices, one "J: removable" per line, kinds removable, fixed,
//                remote, cdrom and ramdisk; written by the administrator (or a test), never by the
//                client. A "remote" device is a network drive made outside the user's profile, for
//                example by the system: it shows as a network drive but the user cannot remove it.
//
// In both files blank lines and lines starting with "#" are ignored. A file that cannot be read, or
// a line that does not parse, raises EInOutError.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>

#include "client/drive_layer.h"
#include "system/errors.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

using TLetterTable = std::map<char, std::string>;  // upper-case letter -> path or device kind

const std::map<std::string_view, unsigned> kDeviceKinds = {
    {"removable", kDriveRemovable}, {"fixed", kDriveFixed},     {"remote", kDriveRemote},
    {"cdrom", kDriveCdRom},         {"ramdisk", kDriveRamDisk},
};

fs::path DriveFolder() {
  const auto variable = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  };
  if (const std::string configured = variable("TESSARY_DRIVES_DIR"); !configured.empty()) return configured;
  if (const std::string data = variable("XDG_DATA_HOME"); !data.empty()) return fs::path(data) / "tessary";
  if (const std::string home = variable("HOME"); !home.empty()) return fs::path(home) / ".local/share/tessary";
  throw EInOutError("No folder for the drive files: set TESSARY_DRIVES_DIR or HOME");
}

fs::path ConnectionsFile() { return DriveFolder() / "connections"; }
fs::path DevicesFile() { return DriveFolder() / "devices"; }

// The upper-case letter of a local name such as "k:", or 0 when it names no drive.
char DriveLetter(std::string_view name) {
  if (name.size() != 2 || name[1] != ':') return 0;
  const char letter = fnUpperAscii(name.substr(0, 1))[0];
  return (letter >= 'A' && letter <= 'Z') ? letter : 0;
}

bool HoldsControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32) return true;
  }
  return false;
}

// Reads "X: value" lines. A missing file is an empty table.
TLetterTable ReadLetterTable(const fs::path& file) {
  TLetterTable table;
  std::error_code error;
  if (!fs::exists(file, error)) {
    if (error) throw EInOutError("Cannot read " + file.string() + ": " + error.message());
    return table;
  }
  std::ifstream input(file);
  if (!input) throw EInOutError("Cannot read " + file.string());
  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    const std::string trimmed = fnTrim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const char letter = trimmed.size() > 3 ? DriveLetter(std::string_view(trimmed).substr(0, 2)) : 0;
    if (letter == 0 || trimmed[2] != ' ') {
      throw EInOutError(file.string() + ":" + std::to_string(number) + ": expected \"X: value\"");
    }
    table.emplace(letter, fnTrim(std::string_view(trimmed).substr(3)));
  }
  if (input.bad()) throw EInOutError("Cannot read " + file.string());
  return table;
}

std::map<char, unsigned> ReadDevices() {
  std::map<char, unsigned> devices;
  for (const auto& [letter, kind] : ReadLetterTable(DevicesFile())) {
    const auto known = kDeviceKinds.find(fnLowerAscii(kind));
    if (known == kDeviceKinds.end()) {
      throw EInOutError(DevicesFile().string() + ": unknown device kind \"" + kind + "\" on " + letter + ":");
    }
    devices.emplace(letter, known->second);
  }
  return devices;
}

// Replaces the connections file as a whole (written aside, then renamed), so a run that stops half
// way never leaves half a file. False when it cannot be written.
bool WriteConnections(const TLetterTable& connections) {
  const fs::path file = ConnectionsFile();
  const fs::path written = fs::path(file).concat(".new");
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  {
    std::ofstream output(written, std::ios::trunc);
    for (const auto& [letter, path] : connections) output << letter << ": " << path << '\n';
    output.flush();
    if (!output) return false;
  }
  fs::rename(written, file, error);
  return !error;
}

}  // namespace

unsigned fnGetDriveType(const std::string& sRootPath) {
  // "K:\" or "K:"; anything else names no drive.
  const bool withSeparator = sRootPath.size() == 3 && sRootPath[2] == '\\';
  const char letter = DriveLetter(std::string_view(sRootPath).substr(0, withSeparator ? 2 : 3));
  if (letter == 0) return kDriveNoRootDir;
  const auto devices = ReadDevices();
  if (const auto device = devices.find(letter); device != devices.end()) return device->second;
  return ReadLetterTable(ConnectionsFile()).contains(letter) ? kDriveRemote : kDriveNoRootDir;
}

std::uint32_t fnCancelConnection(const std::string& sLocalName) {
  TLetterTable connections = ReadLetterTable(ConnectionsFile());
  const char letter = DriveLetter(sLocalName);
  if (letter == 0 || connections.erase(letter) == 0) return kErrorNotConnected;
  return WriteConnections(connections) ? kNoError : kErrorCannotOpenProfile;
}

std::uint32_t fnAddConnection(const std::string& sLocalName, const std::string& sRemoteName) {
  const char letter = DriveLetter(sLocalName);
  if (letter == 0) return kErrorBadDevice;
  // One connection per line: a path holding a line break must not add lines of its own.
  if (sRemoteName.empty() || HoldsControlCharacter(sRemoteName)) return kErrorBadNetName;
  TLetterTable connections = ReadLetterTable(ConnectionsFile());
  if (ReadDevices().contains(letter) || connections.contains(letter)) return kErrorAlreadyAssigned;
  connections.emplace(letter, sRemoteName);
  return WriteConnections(connections) ? kNoError : kErrorCannotOpenProfile;
}

}  // namespace tessary
