#pragma once
// Values placed into LDAP search filters. Every outside value goes through one of these, so that no
// value can change what a filter selects (RFC 4515).

#include <string>
#include <string_view>

namespace tessary {

// `value` as an RFC 4515 assertion value: "*", "(", ")", "\" and NUL become \2a, \28, \29, \5c, \00;
// every other byte is kept.
std::string fnEscapeLdapFilterValue(std::string_view value);

// Every byte of a binary value (a SID, a GUID) as \xx.
std::string fnEscapeLdapFilterBytes(std::string_view bytes);

}  // namespace tessary
