#pragma once

#include <string>

namespace tessary {

// The name of the machine the client runs on, as the system gives it: GetComputerNameA on Windows
// (the NetBIOS name), the host name on Linux. Empty when it cannot be read: the name only labels a
// report, so a missing one must not stop a logon.
std::string fnGetMachineName();

}  // namespace tessary
