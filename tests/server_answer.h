#pragma once
// An answer as the server writes it, byte for byte, for tests that compare whole answers.

#include <string>

namespace tessary {

// The status line ("200 OK"), the Server header, Content-Type when `content_type` is not empty,
// "Connection: close", Content-Length and the body.
inline std::string Answer(const std::string& status_line, const std::string& content_type, const std::string& body) {
  std::string answer = "HTTP/1.1 " + status_line + "\r\nServer: Morvessa\r\n";
  if (!content_type.empty()) answer += "Content-Type: " + content_type + "\r\n";
  return answer + "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace tessary
