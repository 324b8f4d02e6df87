#include "private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tessary::testing {
namespace {

bool WriteProcFile(const char* file, const std::string& content) {
  std::ofstream output(file);
  output << content;
  return static_cast<bool>(output.flush());
}

// Without root: a user namespace of our own in which we keep our user and group ids but may manage
// the new network namespace.
std::string EnterUserAndNetworkNamespace() {
  const uid_t user = geteuid();
  const gid_t group = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return std::string("unshare: ") + std::strerror(errno);
  const bool mapped = WriteProcFile("/proc/self/setgroups", "deny") &&
                      WriteProcFile("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1") &&
                      WriteProcFile("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1");
  return mapped ? "" : "cannot map the user into the new user namespace";
}

std::string BringLoopbackUp() {
  const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (control < 0) return std::string("socket: ") + std::strerror(errno);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::string error;
  if (ioctl(control, SIOCGIFFLAGS, &request) != 0) {
    error = std::string("SIOCGIFFLAGS: ") + std::strerror(errno);
  } else {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(control, SIOCSIFFLAGS, &request) != 0) error = std::string("SIOCSIFFLAGS: ") + std::strerror(errno);
  }
  close(control);
  return error;
}

}  // namespace

std::string fnEnterPrivateLoopbackNetwork() {
  if (unshare(CLONE_NEWNET) != 0) {
    const std::string why = EnterUserAndNetworkNamespace();
    if (!why.empty()) return "no private network namespace (needs root or user namespaces): " + why;
  }
  // No proxy can be reached from here; loopback requests must go straight to the server.
  for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    unsetenv(proxy);
  }
  return BringLoopbackUp();
}

}  // namespace tessary::testing
