#pragma once
// An IPv4 address of a test's private network (private_network.h) whose host can be made to vanish:
// packets to it are then dropped without a word, neither answered nor refused, as when a host is
// switched off or a firewall between drops them. Connecting to it then waits for the operating
// system's retries, and a connection made before gets no further acknowledgement.

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tessary::test {

// Runs the IPv4 `request` on a control socket; throws std::runtime_error naming `what` on failure.
inline void fnNetworkControl(unsigned long request, void* argument, const std::string& what) {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const bool done = control >= 0 && ::ioctl(control, request, argument) == 0;
  const std::string reason = std::strerror(errno);
  if (control >= 0) ::close(control);
  if (!done) throw std::runtime_error(what + ": " + reason);
}

inline sockaddr fnIpv4(const std::string& address) {
  sockaddr result{};
  auto* ipv4 = reinterpret_cast<sockaddr_in*>(&result);
  ipv4->sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &ipv4->sin_addr) != 1) {
    throw std::runtime_error("not an address: " + address);
  }
  return result;
}

// Puts `address` alone (a /32, so that no neighbour becomes local with it) on the loopback device
// under `label` ("lo:N", one label an address). Throws std::runtime_error.
inline void fnAddHostAddress(const std::string& label, const std::string& address) {
  ifreq request{};
  std::strncpy(request.ifr_name, label.c_str(), IFNAMSIZ - 1);
  request.ifr_addr = fnIpv4(address);
  fnNetworkControl(SIOCSIFADDR, &request, "adding " + address);
  request.ifr_netmask = fnIpv4("255.255.255.255");
  fnNetworkControl(SIOCSIFNETMASK, &request, "narrowing " + address);
}

class VanishingAddress {
 public:
  // Adds `address` under `label` (fnAddHostAddress). Connections to it come from the network's
  // other addresses: give the network one more with fnAddHostAddress, as the loopback addresses
  // cannot reach it once it is routed away.
  VanishingAddress(std::string label, std::string address) : label_(std::move(label)), address_(std::move(address)) {
    fnAddHostAddress(label_, address_);
  }

  // Takes the address away and routes it into the loopback device, where packets for an address that
  // is not local are dropped (nothing forwards them).
  void Vanish() {
    ifreq request{};
    std::strncpy(request.ifr_name, label_.c_str(), IFNAMSIZ - 1);
    fnNetworkControl(SIOCGIFFLAGS, &request, "reading " + label_);
    request.ifr_flags &= ~IFF_UP;  // on a label: removes its address
    fnNetworkControl(SIOCSIFFLAGS, &request, "removing " + address_);
    Route(SIOCADDRT, "routing " + address_ + " away");
  }

  // Ends Vanish: the route goes and the address is back.
  void Return() {
    Route(SIOCDELRT, "taking the route to " + address_ + " away");
    fnAddHostAddress(label_, address_);
  }

 private:
  void Route(unsigned long request, const std::string& what) {
    rtentry route{};
    route.rt_dst = fnIpv4(address_);
    route.rt_genmask = fnIpv4("255.255.255.255");
    route.rt_flags = RTF_UP | RTF_HOST;
    char device[] = "lo";
    route.rt_dev = device;
    fnNetworkControl(request, &route, what);
  }

  const std::string label_;
  const std::string address_;
};

}  // namespace tessary::test
