#pragma once
// Writes a streamed body (AnswerStream) to a client's socket from a request thread, so that the
// kernel's work of sending a long list is done, and waited for, where the list is made: on threads
// that give way to the rest of the server. The event loop only waits for the socket to take more.

#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/http/http_answer.h"

namespace tessary {

class StreamWriter {
 public:
  enum class Progress {
    kSocketFull,  // the socket takes nothing more for now: call again once it is writable
    kDone,        // the whole body has been written
    kFailed,      // a piece could not be made, the body differs from its announced length, or the
                  // socket failed: the connection must be cut, so the client never takes a short
                  // body for the whole
  };

  // `socket` must be in non-blocking mode; `length` is the body's announced length. The socket and
  // the stream must outlive the writer.
  StreamWriter(boost::asio::ip::tcp::socket& socket, AnswerStream& stream, std::uint64_t length);

  // Writes what is left of the current piece, then makes and writes the next ones, until one of
  // the outcomes above. One piece is held at a time. No other operation may use the socket meanwhile.
  Progress fnWriteMore();

 private:
  boost::asio::ip::tcp::socket& socket_;
  AnswerStream& stream_;
  const std::uint64_t length_;
  std::string piece_;
  std::size_t written_ = 0;  // of piece_
  std::uint64_t sent_ = 0;   // of the body
};

}  // namespace tessary
