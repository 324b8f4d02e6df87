#include "directory/ldap_filter.h"

namespace tessary {
namespace {

void AppendEscaped(std::string& out, char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto code = static_cast<unsigned char>(byte);
  out += '\\';
  out += kHex[code >> 4];
  out += kHex[code & 0x0f];
}

}  // namespace

// Not libldap's ldap_bv2escaped_filter_value: it also escapes every byte of a UTF-8 name and writes
// upper-case digits; RFC 4515 asks only for these five, and names stay readable in the server's logs.
std::string fnEscapeLdapFilterValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
      AppendEscaped(out, c);
    } else {
      out += c;
    }
  }
  return out;
}

std::string fnEscapeLdapFilterBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) AppendEscaped(out, c);
  return out;
}

}  // namespace tessary
