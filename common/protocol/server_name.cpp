/*
 * Decides whether a text is a host name, an IPv4 or an IPv6 address by its spelling alone, without
 * any lookup. The scanners run one step past the end, so that the last label, part or group is
 * closed by the same code as the others. The IPv6 check uses the IPv4 one for a dotted tail, and
 * the URL form relies on a colon occurring only in IPv6 addresses.
 */
#include "protocol/server_name.h"

#include <cctype>
#include <cstddef>

#include "text/text_rules.h"

namespace tessary {
namespace {

// isxdigit is undefined for negative values, hence the cast.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsHostName(std::string_view name) {
  // The final dot is taken off before the length check, so it does not count toward the 253.
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  std::size_t label_start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '.') {
      // Windows machine names may hold "_", which DNS names may not; the console must reach them.
      if (!IsLetterOrDigit(name[i]) && name[i] != '-' && name[i] != '_') return false;
      continue;
    }
    const std::string_view label = name.substr(label_start, i - label_start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    label_start = i + 1;
  }
  // An all-digit last label would read as a mistyped IPv4 address (RFC 3696).
  const std::string_view last = name.substr(name.rfind('.') == std::string_view::npos ? 0 : name.rfind('.') + 1);
  for (const char c : last) {
    if (!IsDigit(c)) return true;
  }
  return false;
}

bool IsIpv4(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '.') {
      if (!IsDigit(text[i])) return false;
      continue;
    }
    const std::string_view part = text.substr(start, i - start);
    // At most three digits also keeps std::stoi within range. "0" passes, but "010" does not, as
    // some readers take a leading zero for octal.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    start = i + 1;
  }
  return parts == 4;
}

// RFC 4291 text forms: eight groups of up to four hex digits, one "::" standing for one or more
// zero groups, and optionally an IPv4 address in place of the last two groups.
bool IsIpv6(std::string_view text) {
  const std::size_t gap = text.find("::");
  // The second search starts one character on, so the overlapping pair in ":::" is found and
  // refused as well.
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) return false;
  int groups = 0;
  // Adds the groups of one side of the "::" to `groups`; false when one is malformed. An empty
  // side is fine, as in "::1" or "::".
  auto count_groups = [&groups](std::string_view part, bool may_end_in_ipv4) {
    if (part.empty()) return true;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= part.size(); ++i) {
      if (i < part.size() && part[i] != ':') continue;
      const std::string_view group = part.substr(start, i - start);
      if (i == part.size() && may_end_in_ipv4 && group.find('.') != std::string_view::npos) {
        if (!IsIpv4(group)) return false;
        groups += 2;
        return true;
      }
      if (group.empty() || group.size() > 4) return false;
      for (const char c : group) {
        if (!IsHexDigit(c)) return false;
      }
      ++groups;
      start = i + 1;
    }
    return true;
  };
  if (gap == std::string_view::npos) return count_groups(text, true) && groups == 8;
  // The side before the gap may not end in an IPv4 address, which can stand only at the very end.
  // At most 7 groups leaves at least one for "::" to stand for; "fd00::2" has 2.
  return count_groups(text.substr(0, gap), false) && count_groups(text.substr(gap + 2), true) && groups <= 7;
}

}  // namespace

std::optional<std::string> fnCheckServerName(std::string_view text) {
  std::string name = fnTrim(text);
  // Brackets are for IPv6 only: "[fs01]" is refused, not read as a host name.
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
    if (!IsIpv6(name)) return std::nullopt;
    return name;
  }
  if (IsIpv6(name) || IsIpv4(name) || IsHostName(name)) return name;
  return std::nullopt;
}

// Expects the form without brackets; a bracketed address would get a second pair.
std::string fnUrlHost(const std::string& server_name) {
  return server_name.find(':') != std::string::npos ? "[" + server_name + "]" : server_name;
}

}  // namespace tessary
