#include "tests/postgres_keeper.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "tests/postgres_server.h"

namespace tessary::test {
namespace {

// Messages between test and keeper: one command byte one way; one answer line the other, "+" and
// a text on success, "-" and the error's message on failure.
void WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void Answer(int fd, bool ok, const std::string& text) { WriteAll(fd, (ok ? "+" : "-") + text + "\n"); }

// The server is made at the first command that needs it.
[[noreturn]] void RunKeeper(int commands, int answers) {
  std::unique_ptr<PostgresServer> server;
  for (char command = 0; ::read(commands, &command, 1) == 1 && command != 'q';) {
    try {
      if (!server) {
        if (PostgresServer::ProgramFolder().empty()) throw std::runtime_error(PostgresKeeper::kMissing);
        server = std::make_unique<PostgresServer>();
      }
      if (command == 's') server->Stop();
      if (command == 'r') server->Start();
      Answer(answers, true, command == 'n' ? server->NewDatabase() : "");
    } catch (const std::exception& error) {
      Answer(answers, false, error.what());
    }
  }
  server.reset();
  ::_exit(0);
}

// Forks the keeper before any test runs: a test may leave the program inside namespaces of its own.
class KeeperEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { PostgresKeeper::Shared(); }
};
[[maybe_unused]] ::testing::Environment* const kKeeperEnvironment =
    ::testing::AddGlobalTestEnvironment(new KeeperEnvironment);

}  // namespace

PostgresKeeper::PostgresKeeper() {
  int commands[2];
  int answers[2];
  if (::pipe(commands) != 0 || ::pipe(answers) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::close(commands[1]);
    ::close(answers[0]);
    RunKeeper(commands[0], answers[1]);
  }
  ::close(commands[0]);
  ::close(answers[1]);
  to_keeper_ = commands[1];
  from_keeper_ = answers[0];
}

PostgresKeeper::~PostgresKeeper() {
  WriteAll(to_keeper_, "q");
  ::close(to_keeper_);
  ::waitpid(pid_, nullptr, 0);
  ::close(from_keeper_);
}

std::string PostgresKeeper::Command(char command) {
  WriteAll(to_keeper_, std::string(1, command));
  const std::string answer = ReadLine(from_keeper_);
  if (!answer.starts_with("+")) throw std::runtime_error(answer.empty() ? "the keeper ended" : answer.substr(1));
  return answer.substr(1);
}

PostgresKeeper& PostgresKeeper::Shared() {
  static PostgresKeeper keeper;
  return keeper;
}

std::string PostgresKeeper::NewDatabase() { return Command('n'); }
void PostgresKeeper::Stop() { Command('s'); }
void PostgresKeeper::Start() { Command('r'); }

}  // namespace tessary::test
