#pragma once
// A request as the handler sees it: the method and path normalised, the query split into decoded
// key/value pairs. Pure text work, no I/O.

#include <string>
#include <string_view>

#include "protocol/query.h"

namespace tessary {

struct HttpRequest {
  std::string method;  // trimmed, lower-cased: "get", "post", ...
  std::string path;    // without the query, percent-decoded, lower-cased, not trimmed
  QueryParameters parameters;
  // The client's IP address as text, an IPv4-mapped IPv6 address in its IPv4 form; set by the
  // listener, not by fnParseRequest.
  std::string client_address;
  // The value of the request's Authorization header (several are joined by ", "); empty when it
  // has none. Set by the listener.
  std::string authorization;
};

// Normalises a request line's method and target (as sent: "/path?query").
HttpRequest fnParseRequest(std::string_view method, std::string_view target);

}  // namespace tessary
