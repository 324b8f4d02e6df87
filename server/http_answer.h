#pragma once
// What the server sends back for one request.

#include <string>

namespace tessary {

struct HttpAnswer {
  unsigned status = 200;
  std::string media_type;  // empty: the answer carries no Content-Type header
  std::string charset;
  std::string body;

  // "media/type; charset=value", or empty text when there is no media type.
  std::string ContentType() const {
    if (media_type.empty()) return "";
    return media_type + "; charset=" + charset;
  }
};

}  // namespace tessary
