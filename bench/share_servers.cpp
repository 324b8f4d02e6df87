// The servers behind the shares of bench/logon-dead-shares.sh: on each "live" address a listener on
// port 445 that the system completes connections for, on each "dead" address one whose queue is full,
// so every connection request there goes unanswered, as with a switched-off server.
//
//   tessary_bench_shares live=<address>,... dead=<address>,...
//
// Prints "listening" once all are in place; runs until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/client/share_listener.h"

namespace {

constexpr std::uint16_t kFileSharingPort = 445;

std::vector<std::string> Addresses(const char* argument, const char* prefix) {
  std::vector<std::string> addresses;
  if (std::strncmp(argument, prefix, std::strlen(prefix)) != 0) return addresses;
  std::string list = argument + std::strlen(prefix);
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    if (end > start) addresses.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return addresses;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strncmp(argv[1], "live=", 5) != 0 || std::strncmp(argv[2], "dead=", 5) != 0) {
    std::fprintf(stderr, "usage: tessary_bench_shares live=<address>,... dead=<address>,...\n");
    return 2;
  }
  std::vector<std::unique_ptr<tessary::testing::TAnsweringShare>> live;
  std::vector<std::unique_ptr<tessary::testing::TBlackHoleShare>> dead;
  for (const std::string& address : Addresses(argv[1], "live=")) {
    live.push_back(std::make_unique<tessary::testing::TAnsweringShare>(address, kFileSharingPort));
  }
  for (const std::string& address : Addresses(argv[2], "dead=")) {
    dead.push_back(std::make_unique<tessary::testing::TBlackHoleShare>(address, kFileSharingPort));
  }
  std::puts("listening");
  std::fflush(stdout);
  for (;;) pause();
}
