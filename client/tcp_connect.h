#pragma once
// The one socket service the reachability probe needs of the system. Windows: Winsock; Linux: POSIX
// sockets (tcp_connect_win32.cpp / tcp_connect_posix.cpp).

#include <chrono>
#include <cstdint>
#include <string>

namespace tessary {

// True when a TCP connection to `host` (a name or an address literal) on `port` is accepted before
// `deadline`: each of the host's addresses is tried in turn with a non-blocking connect, and the
// connection is closed again at once. False when the name does not resolve, every address refuses
// or fails, or the deadline passes first. A name lookup cannot be cut short: the caller runs this on
// a thread it need not wait for.
bool fnTcpConnects(const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline);

}  // namespace tessary
