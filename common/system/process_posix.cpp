/*
 * Runs a program to its end and hands back what it wrote, with output and errors merged in one
 * pipe, plus its exit code. The calling thread blocks throughout: it first reads the pipe until
 * the last writer has closed it, then collects the child's status. Failures to create the pipe,
 * start the child or wait for it are thrown as EProcessError, and the scope-bound owners release
 * descriptors and spawn actions on those paths too.
 */
#include "system/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tessary {
namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Resetting to -1 makes a second call, or the destructor after an early Close, do nothing;
  // otherwise it could close a number the system has since given to another file.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& program, int error) {
  throw EProcessError("Could not start " + program + ": " + std::strerror(error));
}

// Owns a posix_spawn_file_actions_t.
class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ProcessResult fnRunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) Fail(program, errno);
  Descriptor read_end(pipe_ends[0]);
  Descriptor write_end(pipe_ends[1]);

  // The child: standard input from /dev/null, standard output and error into the pipe. dup2 clears
  // close-on-exec on the copies only.
  FileActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDERR_FILENO);

  // The array only borrows the strings' memory, so program and arguments must stay unchanged until
  // the spawn returns. The list starts with the program itself and must end with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  // posix_spawn returns the error number instead of setting errno, so that result goes to Fail.
  // The path is used as given, without a search through PATH.
  const int spawned = ::posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (spawned != 0) Fail(program, spawned);
  write_end.Close();  // the pipe ends when the child (and whatever it started) closes its copies

  ProcessResult result;
  char buffer[4096];
  // Draining the pipe comes before waitpid: a child that fills the pipe blocks until someone
  // reads, and would never exit. An interrupted read is repeated; another read error ends the loop
  // and keeps the output gathered so far.
  while (true) {
    const ssize_t count = ::read(read_end.get(), buffer, sizeof buffer);
    if (count > 0) {
      result.output.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Fail(program, errno);
  }
  // A child ended by a signal has no exit status, so it is reported the way shells do it: signal 9
  // gives 128 + 9 = 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tessary
