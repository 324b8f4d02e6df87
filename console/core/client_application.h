#pragma once
// The logon client that the console carries ("Get client application...").

#include <string>
#include <string_view>

#include "console/core/console.h"

namespace tessary {

// The client's executable (TessaryCli.exe of the Windows build), embedded by the build.
inline constexpr std::string_view kClientResourceName = "APPCLIENT";
inline constexpr std::string_view kClientResourceType = "DATABIN";

// Writes the embedded client byte for byte to `path` (replacing a file there) and adds "Client
// application download on <path>", the path as given; or "Client application ERROR" when the
// program carries no client or the file cannot be written. True on success.
bool fnSaveClientApplication(TConsole& console, const std::string& path);

}  // namespace tessary
