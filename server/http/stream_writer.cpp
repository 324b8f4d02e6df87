/*
 * Moves a body from its source to the socket piece by piece and resumes where the last call
 * stopped: written_ is the place in piece_, sent_ the place in the body.
 */
#include "server/http/stream_writer.h"

#include <boost/asio/buffer.hpp>

#include <exception>

#include "server/http/would_block.h"

namespace tessary {

StreamWriter::StreamWriter(boost::asio::ip::tcp::socket& socket, AnswerStream& stream, std::uint64_t length)
    : socket_(socket), stream_(stream), length_(length) {}

StreamWriter::Progress StreamWriter::fnWriteMore() {
  while (true) {
    if (written_ == piece_.size()) {
      try {
        if (!stream_.fnNextPiece(piece_)) return sent_ == length_ ? Progress::kDone : Progress::kFailed;
      } catch (const std::exception&) {
        return Progress::kFailed;  // the stream has said why
      }
      // sent_ never exceeds length_, so the subtraction cannot wrap. With 90 of 100 bytes sent, an
      // 11-byte piece fails before any of it is written.
      if (piece_.size() > length_ - sent_) return Progress::kFailed;
      written_ = 0;
      continue;
    }
    boost::system::error_code error;
    const auto rest = boost::asio::buffer(piece_) + written_;
    const std::size_t written = socket_.write_some(rest, error);
    if (fnWouldBlock(error)) return Progress::kSocketFull;
    if (error) return Progress::kFailed;
    written_ += written;
    sent_ += written;
  }
}

}  // namespace tessary
