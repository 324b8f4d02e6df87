/*
 * Tests whether a host accepts a TCP connection, using Winsock. The name is resolved, then its
 * addresses are tried in turn with non-blocking sockets, and select does the waiting within what
 * is left of the shared deadline.
 */
#include "client/tcp_connect.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

namespace tessary {
namespace {

using Clock = std::chrono::steady_clock;

// Splits the time left into seconds and microseconds: 2.5 s becomes {2, 500000}. Once the deadline
// has passed, the zero value makes select look once without waiting.
timeval TimeLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now()).count();
  if (left <= 0) return timeval{0, 0};
  return timeval{static_cast<long>(left / 1000000), static_cast<long>(left % 1000000)};
}

bool ConnectsWithin(const addrinfo& address, Clock::time_point deadline) {
  const SOCKET socket = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (socket == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  bool connected = false;
  // A blocking connect could outlast the deadline, so a socket that cannot be switched to
  // non-blocking counts as not connected.
  if (::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0) {
    connected = ::connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0;
    if (!connected && ::WSAGetLastError() == WSAEWOULDBLOCK) {
      // Winsock signals a connection made through the write set and a failed one through the
      // exception set.
      fd_set writable;
      fd_set failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(socket, &writable);
      FD_SET(socket, &failed);
      // Winsock ignores the first argument of select. A result of 0 means that the time ran out,
      // and the sets then decide between success and failure.
      timeval wait = TimeLeft(deadline);
      connected = ::select(0, nullptr, &writable, &failed, &wait) > 0 && FD_ISSET(socket, &writable) &&
                  !FD_ISSET(socket, &failed);
    }
  }
  ::closesocket(socket);
  return connected;
}

}  // namespace

bool fnTcpConnects(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
  WSADATA data;
  // Winsock must be started before the lookup, and each successful start needs its WSACleanup.
  // That is why the code below leaves the loop instead of returning from it.
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  bool connected = false;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
    for (const addrinfo* address = found; address != nullptr && !connected; address = address->ai_next) {
      if (Clock::now() >= deadline) break;
      connected = ConnectsWithin(*address, deadline);
    }
    ::freeaddrinfo(found);
  }
  ::WSACleanup();
  return connected;
}

}  // namespace tessary
