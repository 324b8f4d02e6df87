/*
 * Keeps a list of networks that client addresses are matched against. Text entries are parsed once
 * into 16 address bytes and a prefix length, with IPv4 moved into the IPv4-mapped IPv6 range, so a
 * lookup only parses the client's address and compares leading bits with one network after
 * another. The list starts with loopback, and fnAddEntries appends to it.
 */
#include "server/http/admin_allow_list.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace tessary {
namespace {

namespace ip = boost::asio::ip;

constexpr unsigned kMappedPrefix = 96;  // ::ffff:0:0/96 holds the IPv4-mapped addresses

// An address as IPv6 bytes (IPv4 mapped), and whether it was written as IPv4.
struct ParsedAddress {
  ip::address_v6::bytes_type bytes;
  bool is_v4;
};

std::optional<ParsedAddress> fnParseAddress(std::string_view text) {
  boost::system::error_code error;
  const ip::address address = ip::make_address(std::string(text), error);
  if (error) return std::nullopt;
  if (address.is_v4()) return ParsedAddress{ip::make_address_v6(ip::v4_mapped, address.to_v4()).to_bytes(), true};
  return ParsedAddress{address.to_v6().to_bytes(), false};
}

bool fniInNetwork(const ip::address_v6::bytes_type& address, const std::array<std::uint8_t, 16>& network,
                  unsigned prefix_length) {
  for (unsigned bit = 0; bit < prefix_length; ++bit) {
    const unsigned byte = bit / 8;
    const unsigned mask = 0x80u >> (bit % 8);
    if ((address[byte] & mask) != (network[byte] & mask)) return false;
  }
  return true;
}

}  // namespace

AdminAllowList::AdminAllowList() { fnAddEntries("127.0.0.0/8 ::1"); }

void AdminAllowList::fnAddEntries(std::string_view text) {
  // Entries gather here and join networks_ after the loop, so a bad entry late in the text leaves
  // the list as it was.
  std::vector<Network> added;
  constexpr std::string_view kSeparators = ", \t\r\n";
  for (std::size_t start = text.find_first_not_of(kSeparators); start != std::string_view::npos;
       start = text.find_first_not_of(kSeparators, start)) {
    const std::size_t end = std::min(text.find_first_of(kSeparators, start), text.size());
    const std::string_view entry = text.substr(start, end - start);
    start = end;

    const std::size_t slash = entry.find('/');
    const auto address = fnParseAddress(entry.substr(0, slash));
    const unsigned family_bits = address && address->is_v4 ? 32 : 128;
    unsigned prefix_length = family_bits;
    bool well_formed = address.has_value();
    if (well_formed && slash != std::string_view::npos) {
      const std::string_view digits = entry.substr(slash + 1);
      const auto [end_of_number, error] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix_length);
      // from_chars stops at the first character that is no digit, so the end check is what refuses
      // "24x"; a number too big for unsigned comes back as an error. The limit follows the family
      // as written: /33 is refused for IPv4 and accepted for IPv6.
      well_formed = !digits.empty() && error == std::errc() && end_of_number == digits.data() + digits.size() &&
                    prefix_length <= family_bits;
    }
    if (!well_formed) {
      throw std::invalid_argument("\"" + std::string(entry) + "\" is neither an IP address nor a network in CIDR form");
    }
    // An IPv4 prefix counts from the end of the mapped range's own 96 bits: /8 becomes 104, and /0
    // becomes 96, which still matches IPv4 addresses alone.
    const unsigned mapped_length = address->is_v4 ? kMappedPrefix + prefix_length : prefix_length;
    added.push_back({address->bytes, mapped_length, std::string(entry)});
  }
  networks_.insert(networks_.end(), added.begin(), added.end());
}

bool AdminAllowList::fniAllows(std::string_view address) const {
  const auto parsed = fnParseAddress(address);
  if (!parsed) return false;
  for (const Network& network : networks_) {
    if (fniInNetwork(parsed->bytes, network.bytes, network.prefix_length)) return true;
  }
  return false;
}

std::string AdminAllowList::Text() const {
  std::string text;
  for (const Network& network : networks_) {
    if (!text.empty()) text += ", ";
    text += network.text;
  }
  return text;
}

}  // namespace tessary
