#pragma once
// Errors that the log names by class, as in "EInOutError error raised, con mensaje : ...".

#include <exception>
#include <stdexcept>
#include <string>

namespace tessary {

// A file could not be created, opened, written or closed.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The unqualified class name of the dynamic type of `error`, for log lines.
std::string fnErrorClassName(const std::exception& error);

}  // namespace tessary
