#pragma once
// Which client addresses may use the administrative endpoints (the ones that change or reveal the
// stored assignments): the server's own machine always, plus the addresses and networks an
// administrator adds in the server's settings.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class AdminAllowList {
 public:
  // Loopback only: 127.0.0.0/8 and ::1, each also as an IPv4-mapped IPv6 address.
  AdminAllowList();

  // Adds the entries of `text`, separated by commas or white space: an address ("192.0.2.7",
  // "fd00::7") or a network in CIDR form ("192.0.2.0/24", "fd00::/64"). Throws std::invalid_argument
  // naming the first entry that is neither; nothing is added then.
  void fnAddEntries(std::string_view text);

  // Whether a client at `address` (an IPv4 or IPv6 literal as the listener reports it) is allowed.
  // Text that is no address is not.
  bool fniAllows(std::string_view address) const;

  // Every entry as written, separated by ", ", for the log.
  std::string Text() const;

 private:
  // IPv4 networks are kept as IPv4-mapped IPv6 networks, so one comparison serves both families.
  struct Network {
    std::array<std::uint8_t, 16> bytes;
    unsigned prefix_length;  // 0 to 128
    std::string text;
  };
  std::vector<Network> networks_;
};

}  // namespace tessary
