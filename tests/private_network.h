#pragma once
// A network of a test's own: new user and network namespaces in which only a loopback device
// exists, so a program can listen on its fixed port on every address without meeting another
// server or being reachable from outside.

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <linux/ipv6.h>  // in6_ifreq
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tessary {

inline bool WriteProcFile(const char* path, const std::string& text) {
  const int file = ::open(path, O_WRONLY | O_CLOEXEC);
  if (file < 0) return false;
  const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(file);
  return written;
}

// Switches on the loopback device of this thread's network namespace. Empty on success, else why not.
inline std::string SwitchLoopbackOn() {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq loopback{};
  std::strcpy(loopback.ifr_name, "lo");
  const bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &loopback) == 0 &&
                  (loopback.ifr_flags |= IFF_UP, ::ioctl(control, SIOCSIFFLAGS, &loopback) == 0);
  const std::string reason = std::strerror(errno);
  if (control >= 0) ::close(control);
  return up ? "" : "loopback up: " + reason;
}

// Moves this process into new user and network namespaces (keeping its own user and group ids) and
// switches their loopback device on. Empty on success, else why not.
inline std::string EnterPrivateNetwork() {
  const std::string uid = std::to_string(::getuid());
  const std::string gid = std::to_string(::getgid());
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return std::string("unshare: ") + std::strerror(errno);
  if (!WriteProcFile("/proc/self/setgroups", "deny") || !WriteProcFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
      !WriteProcFile("/proc/self/gid_map", gid + " " + gid + " 1")) {
    return std::string("id maps: ") + std::strerror(errno);
  }
  return SwitchLoopbackOn();
}

// Gives the private network one more address (at most one IPv4 and any number of IPv6 addresses),
// a literal outside the loopback ranges,
// on its loopback device (the kernels we test on cannot make a dummy device inside a user namespace).
// A client that connects to that address from inside comes from it, as a client on another machine
// of that network would. Empty on success, else why not.
inline std::string AddNetworkAddress(const std::string& address) {
  const auto set_address = [&](int family, void* request) {
    const int control = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool added = control >= 0 && ::ioctl(control, SIOCSIFADDR, request) == 0;
    const std::string reason = std::strerror(errno);
    if (control >= 0) ::close(control);
    return added ? "" : "adding " + address + ": " + reason;
  };
  in6_ifreq v6{};
  if (::inet_pton(AF_INET6, address.c_str(), &v6.ifr6_addr) == 1) {
    v6.ifr6_prefixlen = 128;
    v6.ifr6_ifindex = static_cast<int>(::if_nametoindex("lo"));
    return set_address(AF_INET6, &v6);
  }
  ifreq v4{};
  auto* v4_address = reinterpret_cast<sockaddr_in*>(&v4.ifr_addr);
  v4_address->sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &v4_address->sin_addr) != 1) return "not an address: " + address;
  // A label of its own makes it a further address of the device rather than a replacement.
  std::strcpy(v4.ifr_name, "lo:1");
  return set_address(AF_INET, &v4);
}

}  // namespace tessary
