#pragma once
// The few drive services the drive mapper needs of the system. Windows: GetDriveTypeA and the
// network provider interface of mpr.dll, with the connections remembered in the user's profile.
// Linux: a stand-in with the same rules, kept in a folder of plain files (drive_layer_posix.cpp).

#include <cstdint>
#include <string>

namespace tessary {

// Drive types as GetDriveTypeA reports them.
inline constexpr unsigned kDriveUnknown = 0;
inline constexpr unsigned kDriveNoRootDir = 1;  // nothing on that letter
inline constexpr unsigned kDriveRemovable = 2;
inline constexpr unsigned kDriveFixed = 3;
inline constexpr unsigned kDriveRemote = 4;  // a network drive
inline constexpr unsigned kDriveCdRom = 5;
inline constexpr unsigned kDriveRamDisk = 6;

// Result codes of the connection calls, as Windows gives them (0 = success).
inline constexpr std::uint32_t kNoError = 0;
inline constexpr std::uint32_t kErrorBadNetName = 67;
inline constexpr std::uint32_t kErrorAlreadyAssigned = 85;
inline constexpr std::uint32_t kErrorBadDevice = 1200;
inline constexpr std::uint32_t kErrorCannotOpenProfile = 1205;
inline constexpr std::uint32_t kErrorNotConnected = 2250;

// The type of the drive whose root path is `sRootPath`, for example "J:\".
unsigned fnGetDriveType(const std::string& sRootPath);

// Removes the network connection `sLocalName` (for example "J:") even when files are open on it, and
// removes it from the user's remembered connections.
std::uint32_t fnCancelConnection(const std::string& sLocalName);

// Connects the disk `sLocalName` (for example "K:") to `sRemoteName` with the credentials of the user
// who runs the program, and remembers it in the user's profile so that it comes back at later logons.
std::uint32_t fnAddConnection(const std::string& sLocalName, const std::string& sRemoteName);

}  // namespace tessary
