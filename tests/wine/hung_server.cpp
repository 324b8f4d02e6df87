// A server that holds a logon up, for the client's time-out tests: it listens on an address and
// port, accepts every connection and then either says nothing or trickles one byte a second of an
// answer that never ends (the start of a valid drive list, whose records repeat for ever). Or, "full",
// it never accepts: its queue holds one connection of its own, so the system drops every further
// connection request without a word, as a host that is down does.
//
//   tessary_hung_server <address> <port> silent|trickle|full
//
// Prints "listening" once it accepts connections; runs until it is killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "tests/client/share_listener.h"

namespace {

constexpr std::string_view kOpening = "HTTP/1.0 200 OK\r\n\r\nVIDIRAZ2015|";
constexpr std::string_view kRecord = "1;0;ana;ana;K;\\\\files\\k;0;;;1;0|";

struct Client {
  int socket;
  std::size_t sent = 0;  // bytes of the endless answer sent so far
};

char AnswerByte(std::size_t at) {
  return at < kOpening.size() ? kOpening[at] : kRecord[(at - kOpening.size()) % kRecord.size()];
}

int Listen(const char* address, const char* port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port)));
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (inet_pton(AF_INET, address, &where.sin_addr) != 1 ||
      bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || listen(listener, 16) != 0) {
    std::perror("tessary_hung_server: cannot listen");
    std::exit(1);
  }
  return listener;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 4 ? argv[3] : "";
  if (mode != "silent" && mode != "trickle" && mode != "full") {
    std::fprintf(stderr, "usage: tessary_hung_server <address> <port> silent|trickle|full\n");
    return 2;
  }
  if (mode == "full") {
    const tessary::testing::TBlackHoleShare hole(argv[1], static_cast<std::uint16_t>(std::atoi(argv[2])));
    std::puts("listening");
    std::fflush(stdout);
    for (;;) pause();
  }
  const bool trickle = mode == "trickle";
  const int listener = Listen(argv[1], argv[2]);
  std::puts("listening");
  std::fflush(stdout);

  std::vector<Client> clients;
  for (;;) {
    // Wakes for a new connection or, when trickling, once a second to send each client its next byte.
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, trickle ? 1000 : -1) > 0) {
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) clients.push_back({client});
      continue;
    }
    for (Client& client : clients) {
      const char next = AnswerByte(client.sent);
      if (send(client.socket, &next, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++client.sent;
    }
  }
}
