#pragma once
// The console's one way onto the network: an HTTP GET with time-outs that tells a completed answer
// from a failed transfer. Linux: libcurl.

#include <memory>
#include <string>

namespace tessary {

struct HttpAnswer {
  bool completed = false;  // an answer with a status line arrived in time and was read to its end
  long status = 0;         // its HTTP status; 0 when not completed
  std::string body;        // its body, bytes as sent; empty when not completed
};

struct HttpTimeouts {
  long connect_ms = 5000;   // until the connection stands
  long request_ms = 30000;  // for the whole request, connecting included
};

class HttpGetter {
 public:
  virtual ~HttpGetter() = default;
  // One GET of `url` on a connection of its own, closed afterwards. Safe to call from any thread,
  // one call at a time per object.
  virtual HttpAnswer fnGet(const std::string& url) = 0;
};

std::unique_ptr<HttpGetter> fnMakeHttpGetter(const HttpTimeouts& timeouts = {});

}  // namespace tessary
