#pragma once
// What the server sends back for one request.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace tessary {

// A body produced piece by piece while it is sent, for answers too large to hold whole. Its pieces
// are made on the request threads, one at a time.
class AnswerStream {
 public:
  virtual ~AnswerStream() = default;
  // Replaces `piece` with the next bytes of the body; false when the body is complete. Throws when
  // the body cannot be completed: the listener then cuts the connection short of the announced
  // length, so the client sees a failed transfer, never a shorter body.
  virtual bool fnNextPiece(std::string& piece) = 0;
};

struct HttpAnswer {
  HttpAnswer() = default;
  HttpAnswer(unsigned status_code, std::string media, std::string charset_name, std::string body_text)
      : status(status_code), media_type(std::move(media)), charset(std::move(charset_name)), body(std::move(body_text)) {}

  unsigned status = 200;
  std::string media_type;  // empty: the answer carries no Content-Type header
  std::string charset;
  std::string body;
  // The value of a "WWW-Authenticate" header ("Negotiate" or "Negotiate <token>"); empty: none.
  std::string www_authenticate;
  // When set, the body comes from `stream` instead, `stream_length` bytes in all, announced as the
  // Content-Length.
  std::shared_ptr<AnswerStream> stream;
  std::uint64_t stream_length = 0;

  // "media/type; charset=value", or empty text when there is no media type.
  std::string ContentType() const {
    std::string text;
    AppendContentType(text);
    return text;
  }
  // ContentType() added to the end of `text`.
  void AppendContentType(std::string& text) const {
    if (!media_type.empty()) text.append(media_type).append("; charset=").append(charset);
  }
};

}  // namespace tessary
