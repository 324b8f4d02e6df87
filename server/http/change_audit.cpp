/*
 * Builds log text from values that clients supply. fnChangeAuditLine passes each value it shows
 * through fnEscapedForLog, but appends client and endpoint as they are, so a client name must
 * arrive already escaped, as fnCallerText returns it.
 */
#include "server/http/change_audit.h"

#include "protocol/wire.h"

namespace tessary {

std::string fnEscapedForLog(std::string_view text) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed; UTF-8 bytes from 0x80 up would then be negative, pass the test for
    // below 32 and be escaped. A line feed, byte 10, becomes %0A.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == '"' || c == '%') {
      escaped += '%';
      escaped += kHexDigits[byte >> 4];
      escaped += kHexDigits[byte & 0xf];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string fnCallerText(std::string_view address, std::string_view principal) {
  if (principal.empty()) return std::string(address);
  return fnEscapedForLog(principal) + " (" + std::string(address) + ")";
}

std::string fnChangeAuditLine(std::string_view endpoint, std::string_view client, std::span<const std::string_view> keys,
                              const QueryParameters& query) {
  std::string line = "Change by ";
  line.append(client).append(": ").append(endpoint);
  for (const std::string_view key : keys) {
    const std::string& value = query.fnValue(key);
    line.append(" ").append(key).append("=");
    if (key == kKeyOwnPassword) {
      line += value.empty() ? "none" : "given";
    } else {
      line.append("\"").append(fnEscapedForLog(value)).append("\"");
    }
  }
  return line;
}

}  // namespace tessary
