#pragma once
// Access to the program's own embedded resources.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessary {

// Type name of raw-data resources.
inline constexpr std::string_view kRawDataType = "RCDATA";

// The bytes of the resource with that name and type (names and types compared without regard to
// ASCII case, as resource names are); nullopt when the program carries none.
std::optional<std::span<const unsigned char>> fnFindResource(std::string_view name, std::string_view type);

// The raw-data resource `name` as text: read line by line, each line ended by CR LF. A missing
// resource gives empty text, never an error.
std::string fnLoadResourceText(std::string_view name);

// Writes the resource with that name and type byte for byte to `path`, replacing a file that is
// there. Throws EInOutError when the program carries no such resource or the file cannot be written.
void fnSaveResourceToFile(std::string_view name, std::string_view type, const std::string& path);

}  // namespace tessary
