/*
 * Relays TCP connections to a loopback LDAP server from one background thread, which polls the
 * listener and both sockets of each link. Bytes from a client collect in the link's buffer, are
 * cut into whole LDAP messages and go to the server while the link's request limit lasts; replies
 * go back as raw bytes. The constructor has the port listening before the thread starts, and the
 * destructor joins the thread before it closes the listener.
 */
#include "tests/directory/stalling_ldap_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tessary::test {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into a false result; without it SIGPIPE could end the test program.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The size of the LDAP message (one BER sequence) at the start of `bytes`; 0 while it is incomplete.
std::size_t WholeMessage(const std::string& bytes) {
  if (bytes.size() < 2) return 0;
  std::size_t header = 2;
  std::size_t length = static_cast<unsigned char>(bytes[1]);
  // With the top bit clear the byte is the length itself: 30 0c makes 2 + 12 = 14 bytes. With it
  // set, the low seven bits count the length octets that follow, high byte first: 30 82 01 00
  // gives a header of 4, a length of 256 and 260 bytes in all.
  if (length & 0x80) {
    const std::size_t octets = length & 0x7f;
    if (bytes.size() < header + octets) return 0;
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[header + i]);
    header += octets;
  }
  return bytes.size() >= header + length ? header + length : 0;
}

// One relayed connection.
struct Link {
  int client;
  int server;
  int limit;  // requests to pass on; -1: all
  int passed = 0;
  std::string held;  // bytes from the client not passed on yet

  // Passes on every whole request within the limit; false when the server is gone.
  bool PassRequests() {
    // With a limit of 2 and three whole requests held, two go out and the third stays in held; the
    // result is still true, so the link stays open and the client just waits.
    for (std::size_t size; (limit < 0 || passed < limit) && (size = WholeMessage(held)) > 0; ++passed) {
      if (!WriteAll(server, held.data(), size)) return false;
      held.erase(0, size);
    }
    return true;
  }
};

}  // namespace

StallingLdapRelay::StallingLdapRelay(int server_port, int passed_requests)
    : server_port_(server_port), passed_requests_(passed_requests) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the system choose a free port, which getsockname then writes back into address.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof(address);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("no loopback port for the relay");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

StallingLdapRelay::~StallingLdapRelay() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void StallingLdapRelay::Run() {
  std::vector<Link> links;
  const auto close_link = [](const Link& link) {
    ::close(link.client);
    ::close(link.server);
  };
  while (!stopping_) {
    std::vector<pollfd> watched{{listener_, POLLIN, 0}};
    for (const Link& link : links) {
      watched.push_back({link.client, POLLIN, 0});
      watched.push_back({link.server, POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), 50) <= 0) continue;

    std::vector<Link> open;
    for (std::size_t i = 0; i < links.size(); ++i) {
      Link& link = links[i];
      char buffer[16384];
      bool alive = true;
      // Hang-ups and errors count too: recv then returns 0 or less and the link is closed.
      if (watched[1 + 2 * i].revents != 0) {
        const ssize_t count = ::recv(link.client, buffer, sizeof(buffer), 0);
        alive = count > 0;
        if (alive) link.held.append(buffer, static_cast<std::size_t>(count));
        alive = alive && link.PassRequests();
      }
      if (alive && watched[2 + 2 * i].revents != 0) {
        const ssize_t count = ::recv(link.server, buffer, sizeof(buffer), 0);
        alive = count > 0 && WriteAll(link.client, buffer, static_cast<std::size_t>(count));
      }
      if (alive) {
        open.push_back(link);
      } else {
        close_link(link);
      }
    }
    // New clients are taken only after the walk, because the indices into watched fit the links as
    // they were before poll.
    links.swap(open);

    if (watched[0].revents != 0) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in address = Loopback(server_port_);
      if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(client);
        if (server >= 0) ::close(server);
        continue;
      }
      // A client is counted only once its server side is connected, so a failed attempt does not
      // use up the limited first place.
      links.push_back(Link{client, server, connections_++ == 0 ? passed_requests_ : -1, 0, {}});
    }
  }
  for (const Link& link : links) close_link(link);
}

}  // namespace tessary::test
