#pragma once
// The command line's output for a program of the Windows subsystem: standard output and error
// where the caller redirected them, else the console of the process that started the program
// (AttachConsole(ATTACH_PARENT_PROCESS)); nowhere when there is neither.

#include <string_view>

namespace tessary::win {

class TParentConsole {
 public:
  TParentConsole();
  // UTF-8 text, written at once: a console gets it as UTF-16 (so any character shows), a file or
  // pipe the bytes as they are.
  void Out(std::string_view text) const;
  void Err(std::string_view text) const;

 private:
  struct Target {
    void* handle;
    bool console;
  };
  static Target fnTarget(unsigned long which);
  static void fnWrite(const Target& target, std::string_view text);

  Target out_;
  Target err_;
};

}  // namespace tessary::win
