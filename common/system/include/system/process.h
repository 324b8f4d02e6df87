#pragma once
// Starting another program and waiting for it, as the setup runs the server's registration
// ("TessarySvr /install /silent"). The program is started directly with its argument list, never
// through a shell, so no argument is ever read as a command.

#include <stdexcept>
#include <string>
#include <vector>

namespace tessary {

// The program could not be started (no such file, not executable, no resources).
class EProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ProcessResult {
  int exit_code = 0;   // the program's exit status; a POSIX program ended by a signal gives 128 + signal
  std::string output;  // what it wrote to standard output and standard error, interleaved as written
};

// Runs `program` (a path; not looked up in PATH) with `arguments`, each handed over exactly as
// given, with standard input empty, and waits until it ends. Throws EProcessError when it cannot be
// started.
ProcessResult fnRunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace tessary
