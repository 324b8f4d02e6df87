/*
 * Listens on an IPv4 address and passes bytes both ways between each accepted client and a new
 * connection to a Unix socket. The constructor binds and listens in the caller's thread, then
 * starts one thread in Run, which serves all links from a single poll loop. The destructor sets
 * stopping_, joins that thread and closes the listener last.
 */
#include "tests/unix_socket_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace tessary::test {
namespace {

// send may take only part of the data, so the rest is offered again until none is left.
// MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE that would end the
// process.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A new connection to the Unix socket `path`; -1 when it cannot be made.
int ConnectUnix(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing NUL, so one that fills sun_path exactly is refused rather
  // than cut.
  if (path.size() >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Both descriptors belong to Run's loop and are closed together.
struct Link {
  int client;
  int server;
};

}  // namespace

UnixSocketRelay::UnixSocketRelay(const std::string& address, int port, std::string socket_path)
    : socket_path_(std::move(socket_path)) {
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1) {
    throw std::runtime_error("not an address: " + address);
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  // Failures are thrown from here, and once the constructor returns clients can already connect.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) != 0 ||
      ::listen(listener_, 64) != 0) {
    // The reason is taken before close, which may change errno.
    const std::string reason = std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the relay cannot listen on " + address + ": " + reason);
  }
  thread_ = std::thread([this] { Run(); });
}

UnixSocketRelay::~UnixSocketRelay() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void UnixSocketRelay::Run() {
  std::vector<Link> links;
  const auto close_link = [](const Link& link) {
    ::close(link.client);
    ::close(link.server);
  };
  while (!stopping_) {
    // Entry 0 is the listener and link i has entries 1 + 2i and 2 + 2i, so link 1 is at 3 and 4.
    std::vector<pollfd> watched{{listener_, POLLIN, 0}};
    for (const Link& link : links) {
      watched.push_back({link.client, POLLIN, 0});
      watched.push_back({link.server, POLLIN, 0});
    }
    // The 50 ms limit lets the loop see stopping_ even when no traffic comes.
    if (::poll(watched.data(), watched.size(), 50) <= 0) continue;
    // Collects the links for the next round. A new link goes here and not into `links`, because
    // `watched` has no entries for it yet.
    std::vector<Link> open;
    if (watched[0].revents & POLLIN) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = client >= 0 ? ConnectUnix(socket_path_) : -1;
      if (server >= 0) {
        // A client whose packets are dropped takes nothing in: writing to it gives up rather than
        // holding every other link.
        const timeval limit{2, 0};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        open.push_back({client, server});
      } else if (client >= 0) {
        ::close(client);
      }
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
      bool alive = true;
      const Link& link = links[i];
      for (const auto& [from, to, events] : {std::tuple{link.client, link.server, watched[1 + 2 * i].revents},
                                             std::tuple{link.server, link.client, watched[2 + 2 * i].revents}}) {
        // A hang-up or error also sets events; recv then gives 0 or less and ends the link.
        if (!alive || events == 0) continue;
        char buffer[16384];
        const ssize_t received = ::recv(from, buffer, sizeof(buffer), 0);
        // When either side ends or cannot be written to, the whole link is dropped, both
        // directions at once.
        alive = received > 0 && WriteAll(to, buffer, static_cast<std::size_t>(received));
      }
      if (alive) {
        open.push_back(link);
      } else {
        close_link(link);
      }
    }
    links = std::move(open);
  }
  for (const Link& link : links) close_link(link);
}

}  // namespace tessary::test
