#include "server/http/change_audit.h"

#include "protocol/wire.h"

namespace tessary {
namespace {

std::string fnQuotedForLog(std::string_view value) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == '"' || c == '%') {
      quoted += '%';
      quoted += kHexDigits[byte >> 4];
      quoted += kHexDigits[byte & 0xf];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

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
      line += fnQuotedForLog(value);
    }
  }
  return line;
}

}  // namespace tessary
