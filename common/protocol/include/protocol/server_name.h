#pragma once
// Which server names the console accepts, and how one goes into a URL.

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The trimmed `text` when it is a host name (letters, digits, "-" and "_" in dot-separated labels of up
// to 63 characters, none starting or ending with "-", at most 253 characters in all, an optional
// final dot), an IPv4 address or an IPv6 address (with or without the square brackets of a URL);
// nullopt otherwise. An IPv6 address comes back without brackets.
std::optional<std::string> fnCheckServerName(std::string_view text);

// The host part of a URL for a name that fnCheckServerName accepted: an IPv6 address in brackets,
// anything else as it stands.
std::string fnUrlHost(const std::string& server_name);

}  // namespace tessary
