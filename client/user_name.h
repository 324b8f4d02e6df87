#pragma once

#include <stdexcept>
#include <string>

namespace tessary {

// The system refused a call; the message is the system's own text for the failure.
class EOSError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The account name of the user who runs the program, as the system gives it: GetUserNameA on
// Windows, the password entry of the effective user on Linux. Throws EOSError when it cannot be read.
std::string fnReadAccountName();

// The account name trimmed and lower-cased, as the server stores user names. Throws like
// fnReadAccountName.
std::string fnGetUserName();

}  // namespace tessary
