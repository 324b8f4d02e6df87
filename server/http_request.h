#pragma once
// A request as the handler sees it: the method and path normalised, the query split into decoded
// key/value pairs. Pure text work, no I/O.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

// The query's key/value pairs in the order they came.
class QueryParameters {
 public:
  QueryParameters() = default;
  explicit QueryParameters(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}

  // The value of the first pair whose key equals `key` without regard to ASCII case; empty text
  // when no pair has that key.
  const std::string& fnValue(std::string_view key) const;

  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

struct HttpRequest {
  std::string method;  // trimmed, lower-cased: "get", "post", ...
  std::string path;    // without the query, percent-decoded, lower-cased, not trimmed
  QueryParameters parameters;
  // The client's IP address as text, an IPv4-mapped IPv6 address in its IPv4 form; set by the
  // listener, not by fnParseRequest.
  std::string client_address;
};

// Decodes the escapes of one piece of a request target:
//   "%XX"     one byte (two hexadecimal digits);
//   "%uXXXX"  one UTF-16 code unit ("u" in either case), written as UTF-8; a high surrogate directly followed by a low
//             one ("%uD83D%uDE00") makes one character;
//   "+"       a blank, only when `plus_is_blank` (query pieces, not paths).
// The bytes are then read as UTF-8: every byte sequence that is not valid UTF-8, and every lone
// surrogate, becomes U+FFFD. A "%" that does not start a complete escape ("%", "%4", "%G1", "%u12")
// stays as the literal text it is.
std::string fnDecodeUrlText(std::string_view text, bool plus_is_blank);

// Splits a query (the text after the first "?") at every "&"; each piece is decoded and then split
// at its first "=" into key and value. A piece without "=" is dropped.
QueryParameters fnParseQuery(std::string_view query);

// Normalises a request line's method and target (as sent: "/path?query").
HttpRequest fnParseRequest(std::string_view method, std::string_view target);

}  // namespace tessary
