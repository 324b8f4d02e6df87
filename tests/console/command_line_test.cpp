// TessaryManager without a window: the arguments, and the three commands against the real
// TessarySvr, in this process and as the program itself.
#include <fstream>

#include "console/core/command_line.h"
#include "console/core/export_file.h"
#include "tests/child_process.h"
#include "tests/console/console_fixture.h"

namespace tessary::console_testing {
namespace {

// Checks the command line of TessaryManager at three depths: the parser alone, the commands run
// inside the test process, and the built program started as a child. The parser cases need no
// server. The in-process tests go through Run, which parses the arguments and collects what the
// command prints as output and as errors, so that text, exit status and the records on the server
// can be compared. The tests build on state left by earlier steps: a file exported first is
// imported again after the clear, and the server is stopped last.
constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";
using Mode = CommandLine::Mode;

TEST(CommandLine, ArgumentsAreReadOrRefused) {
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    std::string file;
    std::optional<std::string> server;
    bool refused;
  };
  // A row holds the arguments, then the expected mode, file and server, then whether the line is
  // refused. Server text is expected in its normalised form: " srv.example " loses its spaces,
  // "[::1]" its brackets, and "srv1,srv2 [::1]" becomes "srv1, srv2, ::1".
  const std::vector<Case> cases = {
      {{}, Mode::kWindow, "", std::nullopt, false},
      {{"--help"}, Mode::kHelp, "", std::nullopt, false},
      {{"--export", "a b.db"}, Mode::kExport, "a b.db", std::nullopt, false},
      {{"--server", " srv.example ", "--import", "x.db"}, Mode::kImport, "x.db", "srv.example", false},
      {{"--clear", "--server", "[::1]"}, Mode::kClear, "", "::1", false},
      {{"--clear", "--server", "srv1,srv2 [::1]"}, Mode::kClear, "", "srv1, srv2, ::1", false},
      {{"--clear", "--server", "srv1,,srv2"}, Mode::kWindow, "", std::nullopt, true},
      {{"--export"}, Mode::kWindow, "", std::nullopt, true},
      {{"--clear", "--export", "x"}, Mode::kWindow, "", std::nullopt, true},
      {{"--clear", "--bogus"}, Mode::kWindow, "", std::nullopt, true},
      {{"--clear", "--server", "a;b"}, Mode::kWindow, "", std::nullopt, true},
      {{"--clear", "--server"}, Mode::kWindow, "", std::nullopt, true},
      {{"--server", "srv"}, Mode::kWindow, "", std::nullopt, true},
      {{"--help", "--clear"}, Mode::kWindow, "", std::nullopt, true},
      // Without a command too: a mistyped scheduled command must never open a window.
      {{"--bogus"}, Mode::kWindow, "", std::nullopt, true},
      {{"extra.db"}, Mode::kWindow, "", std::nullopt, true},
      {{"--exprt", "x.db"}, Mode::kWindow, "", std::nullopt, true},
      {{"-platform", "offscreen"}, Mode::kWindow, "", std::nullopt, true},
  };
  for (const Case& each : cases) {
    const CommandLine read = fnParseCommandLine(each.arguments);
    const std::string shown = each.arguments.empty() ? "(none)" : each.arguments.front();
    EXPECT_EQ(!read.error.empty(), each.refused) << shown << ": " << read.error;
    // For a refused line only the error counts, so the mode, file and server written in those rows
    // are not compared.
    if (each.refused) continue;
    EXPECT_EQ(read.mode, each.mode) << shown;
    EXPECT_EQ(read.file, each.file) << shown;
    EXPECT_EQ(read.server, each.server) << shown;
  }
}

class CommandLineTest : public ConsoleTest {
 protected:
  // Runs the command in this process; out and err as printed.
  int Run(std::vector<std::string> arguments, std::string& out, std::string& err) {
    out.clear();
    err.clear();
    // The address is what the command uses when the arguments carry no --server, and the first
    // callback names the folder where the backup of a clear is written.
    return fnRunCommandLine(
        fnParseCommandLine(arguments), "127.0.0.1", [this] { return dir_.dir(); },
        [&out](std::string_view text) { out += text; }, [&err](std::string_view text) { err += text; });
  }
};

TEST_F(CommandLineTest, CommandsPrintTheirEntriesAndTellFailureByStatus) {
  ASSERT_EQ(fnServerAdd("0", "ana", "K", "\\\\fs\\Ana"), kDone);
  ASSERT_EQ(fnServerAdd("1", "sales", "S", "\\\\fs\\sales", "Dom\\Svc", " pw "), kDone);
  const std::string file = dir_.dir() + "all.db";
  std::string out;
  std::string err;

  // The status is compared first and prints err on failure, so a refused command shows its reason.
  EXPECT_EQ(Run({"--export", file}, out, err), kExitDone) << err;
  EXPECT_EQ(out, "Synchronize with server: OK\nExport: OK\n");

  EXPECT_EQ(Run({"--clear"}, out, err), kExitDone) << err;
  EXPECT_TRUE(fnServerRecords().empty());
  // Clearing synchronises, writes the backup, clears and synchronises again. This check covers the
  // last two lines and the next one the first two.
  EXPECT_NE(out.find("\nSynchronize with server: OK\nClear Data Base: OK\n"), std::string::npos) << out;
  // A search with rfind from position 0 that returns 0 means "starts with". Only the start is
  // compared because the rest of the backup's name is not fixed here.
  EXPECT_EQ(out.rfind("Synchronize with server: OK\nBackup before clear: " + dir_.dir() + "backup-", 0), 0u) << out;

  EXPECT_EQ(Run({"--import", file}, out, err), kExitDone) << err;
  // The clear above left no records, so both can only come from the exported file.
  EXPECT_EQ(fnServerRecords().size(), 2u);
  EXPECT_NE(out.find("Import: OK\n"), std::string::npos) << out;

  // Empty: the export is refused, and so is a command when the server does not answer.
  ASSERT_EQ(Run({"--clear"}, out, err), kExitDone) << err;
  EXPECT_EQ(Run({"--export", dir_.dir() + "empty.db"}, out, err), kExitFailed);
  EXPECT_EQ(err, "TessaryManager: The database is empty\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.dir() + "empty.db"));
  EXPECT_EQ(Run({"--import", dir_.dir() + "missing.db"}, out, err), kExitFailed);
  // Run empties out before each command, so an empty text here shows that the file is read before
  // the first synchronisation is reported.
  EXPECT_EQ(out, "") << "nothing is sent for a file that cannot be read";

  server_->fnStop();
  EXPECT_EQ(Run({"--import", file}, out, err), kExitFailed);
  // The reason for the failure goes to the normal output, while the closing line goes to the error
  // output.
  EXPECT_EQ(out.rfind("Synchronize with server: ERROR!\nThe server refused the connection or cannot be reached: ", 0), 0u) << out;
  EXPECT_EQ(err, "TessaryManager: No server connected!!\n");
}

TEST_F(CommandLineTest, AFailedLineFailsTheImport) {
  const std::string file = dir_.dir() + "bad.db";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // import reads it. Binary mode keeps the \r\n endings as written. The second line has tipo=x,
  // which the server refuses.
  std::ofstream(file, std::ios::binary) << "tipo=0&username=a&groupname=a&letra=K&ruta=p&ouser=0&ousername=&ouserpass=\r\n"
                                           "tipo=x&username=b&groupname=b&letra=K&ruta=p&ouser=0&ousername=&ouserpass=\r\n";
  std::string out;
  std::string err;
  EXPECT_EQ(Run({"--import", file}, out, err), kExitFailed);
  EXPECT_NE(out.find("Add drive: ERROR\nThe server did not make the change: it refused the values or could not store "
                     "them (its log netdrivebd.log tells why)\nSynchronize with server: OK\nImport: 1 ERROR\n"),
            std::string::npos)
      << out;
  // The good line stays stored: one failure changes the exit status but does not undo the other
  // additions.
  EXPECT_EQ(fnServerRecords().size(), 1u);
}

TEST_F(CommandLineTest, TheProgramRunsWithoutAWindow) {
  // The child gets a settings path and a data folder inside the test's directory. The empty
  // display variables leave it no screen to open a window on.
  const std::map<std::string, std::string> environment = {
      {"TESSARY_CONSOLE_CONF", dir_.dir() + "none.conf"}, {"XDG_DATA_HOME", dir_.dir() + "data"},
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  const auto run = [&](const std::vector<std::string>& arguments, std::string& out, std::string& err) {
    ChildProcess program(TESSARY_MANAGER_PROGRAM, arguments, environment, dir_.path() / "err.txt",
                         dir_.path() / "out.txt");
    const std::optional<int> status = program.Wait(std::chrono::seconds(60));
    out = program.Stdout();
    err = program.Stderr();
    // A child without an exit status after 60 seconds gives -1, which equals none of the expected
    // statuses 0, 1 and 2.
    return status.value_or(-1);
  };
  std::string out;
  std::string err;
  EXPECT_EQ(run({"--help"}, out, err), 0);
  EXPECT_EQ(out.rfind("Usage: TessaryManager [--export FILE | --import FILE | --clear] [--server HOST]\n", 0), 0u);
  EXPECT_EQ(run({"--clear", "--bogus"}, out, err), 2);
  EXPECT_EQ(err.rfind("TessaryManager: unknown argument \"--bogus\"\n", 0), 0u) << err;
  // Refused before any display is looked for (there is none here).
  for (const char* alone : {"--exprt", "extra.db"}) {
    EXPECT_EQ(run({alone}, out, err), 2) << alone;
    EXPECT_EQ(err.rfind(std::string("TessaryManager: unknown argument \"") + alone + "\"\n", 0), 0u) << err;
  }

  ASSERT_EQ(fnServerAdd("0", "ana", "K", "\\\\fs\\Ana"), kDone);
  const std::string file = dir_.dir() + "from-program.db";
  EXPECT_EQ(run({"--server", "127.0.0.1", "--export", file}, out, err), 0) << err;
  EXPECT_EQ(out, "Synchronize with server: OK\nExport: OK\n");
  // Reading the file back with the console's own reader proves that it holds the one assignment,
  // beyond the printed "Export: OK".
  EXPECT_EQ(fnReadExportFile(ReadFileBytes(file)).size(), 1u);
  // A list: the first server has no route from this network, the second answers.
  EXPECT_EQ(run({"--server", "fd00::9,127.0.0.1", "--clear"}, out, err), 0) << err;
  // Without a callback to name the folder, the program puts the backup in tessary below
  // XDG_DATA_HOME.
  EXPECT_NE(out.find("Backup before clear: " + dir_.dir() + "data/tessary/backup-"), std::string::npos) << out;
  EXPECT_TRUE(fnServerRecords().empty());
  // The settings name no server: without --server every request fails.
  EXPECT_EQ(run({"--import", file}, out, err), 1);
  EXPECT_EQ(err, "TessaryManager: No server connected!!\n");
}

}  // namespace
}  // namespace tessary::console_testing
