#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tessary {

// The port of the Windows file-sharing service (SMB over TCP).
inline constexpr std::uint16_t kFileSharingPort = 445;

// Asks every host of `hosts` at once whether it accepts a TCP connection on `port` (fnTcpConnects,
// one thread per host), and waits for the answers until `deadline` at most. Gives the hosts that
// answered in time. A host whose name lookup or connection is still pending at the deadline counts
// as not answering; its thread is left to end on its own and changes nothing after this returns.
std::set<std::string> fnAnsweringServers(const std::vector<std::string>& hosts, std::uint16_t port,
                                         std::chrono::steady_clock::time_point deadline);

}  // namespace tessary
