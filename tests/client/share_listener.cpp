/*
 * Sets up TCP listeners whose connections are handled by the kernel alone, since nothing here
 * calls accept. One kind leaves room in its accept queue, so handshakes complete by themselves;
 * the other uses up its queue with a connection of its own, so later requests get no reply. Both
 * get their socket from Listen and hold it until destruction, so the address stays occupied for
 * the object's lifetime.
 */
#include "share_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tessary::testing {
namespace {

sockaddr_in Address(const std::string& address, std::uint16_t port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  // inet_pton takes dotted IPv4 text only, so a host name throws here, before Listen has opened a
  // socket.
  if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) throw std::runtime_error("not an address: " + address);
  return where;
}

int Listen(const std::string& address, std::uint16_t port, int backlog) {
  const sockaddr_in where = Address(address, port);
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  // The caller owns the returned descriptor; on failure it is closed here, because the throw
  // leaves nobody else holding it.
  if (bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || listen(listener, backlog) != 0) {
    close(listener);
    throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
  }
  return listener;
}

// How many connections wait in the queue of `listener`, as the system counts them.
unsigned QueuedConnections(int listener) {
  tcp_info info{};
  socklen_t length = sizeof info;
  // A failed query counts as an empty queue, so the constructor's loop goes on waiting.
  if (getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
  return info.tcpi_unacked;  // for a listener: the length of its accept queue
}

}  // namespace

TAnsweringShare::TAnsweringShare(const std::string& address, std::uint16_t port)
    : listener_(Listen(address, port, 64)) {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // With port 0 the system picks the port during bind, so the real number has to be read back.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
}

TAnsweringShare::~TAnsweringShare() { close(listener_); }

TBlackHoleShare::TBlackHoleShare(const std::string& address, std::uint16_t port)
    : listener_(Listen(address, port, 0)), filler_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // With a queue of length 0 the system still queues one connection; once it waits there, every
  // further request is dropped.
  const sockaddr_in where = Address(address, port);
  // A constructor that throws never gets its destructor run, so both descriptors are closed by
  // hand.
  if (connect(filler_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    close(filler_);
    close(listener_);
    throw std::runtime_error("cannot fill the queue of " + address);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (QueuedConnections(listener_) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TBlackHoleShare::~TBlackHoleShare() {
  close(filler_);
  close(listener_);
}

}  // namespace tessary::testing
