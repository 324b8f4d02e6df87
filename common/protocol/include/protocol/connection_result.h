#pragma once

#include <cstdint>
#include <string_view>

namespace tessary {

// The name of a result code of the connection call, for reports: empty for 0 (success), the
// Windows name for the codes a connection commonly gives (for example "ERROR_BAD_NET_NAME" for 67),
// "ERROR-DESCONOCIDO" for any other.
std::string_view fnConnectionResultName(std::uint32_t code);

}  // namespace tessary
