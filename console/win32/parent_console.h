#pragma once
// The command line's output for a program of the Windows subsystem: standard output and error
// where the caller redirected them, else the console of the process that started the program
// (AttachConsole(ATTACH_PARENT_PROCESS)); nowhere when there is neither.

#include <memory>
#include <ostream>

namespace tessary::win {

class TParentConsole {
 public:
  TParentConsole();
  ~TParentConsole();
  std::ostream& Out() { return *out_; }
  std::ostream& Err() { return *err_; }

 private:
  class HandleBuffer;
  std::unique_ptr<HandleBuffer> out_buffer_;
  std::unique_ptr<HandleBuffer> err_buffer_;
  std::unique_ptr<std::ostream> out_;
  std::unique_ptr<std::ostream> err_;
};

}  // namespace tessary::win
