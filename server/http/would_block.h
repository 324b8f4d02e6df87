#pragma once

#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>

namespace tessary {

// Whether an operation on a non-blocking socket failed only because it would have had to wait.
inline bool fnWouldBlock(const boost::system::error_code& error) {
  return error == boost::asio::error::would_block || error == boost::asio::error::try_again;
}

}  // namespace tessary
