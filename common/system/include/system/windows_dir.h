#pragma once

#include <string>

namespace tessary {

// The system folder that holds the server's database and log, always ending in a path separator.
// Windows: the Windows folder; EInOutError when the system cannot tell it. Linux: $TESSARY_SYSTEM_DIR
// when set, else /var/lib/tessary/, created on first use.
std::string fnGetWindowsDir();

}  // namespace tessary
