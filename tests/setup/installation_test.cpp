// The setup's installation against a scratch machine: the embedded files written byte for byte, the
// settings file, and the real TessarySvr registering itself through a recording systemctl.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "setup/core/installation.h"
#include "tests/file_bytes.h"
#include "tests/setup/setup_scratch.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

using setup_testing::SetupScratch;
namespace fs = std::filesystem;

// Drives the setup's core functions directly: the choices go into fnPrepareInstallation, which
// answers either a refusal or a plan, and fnInstall carries the plan out and reports a state for
// each step. Preparing already creates the installation folder, so a test that needs an obstacle
// has to place it before that call. With both programs chosen the five steps are the settings
// file, the console, its help, the server program and its registration. Expected contents come
// from the same files that the build embeds, and SetupScratch redirects the paths through the
// environment of this process.
unsigned Mode(const fs::path& path) {
  struct stat status {};
  // The mask keeps the permission, set-id and sticky bits and drops the file type. A file that
  // cannot be examined gives 0, which fails a comparison with 0755.
  return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// A set makes the comparison independent of the order in which the file system lists entries.
// Subfolders appear by name only, and a missing folder throws.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Gives one line per step with the state as its enum number, what was done and the error, so that
// a failed assertion shows the whole run.
std::string Describe(const InstallationReport& report) {
  std::string text;
  for (const InstallStep& step : report.steps) {
    text += std::to_string(static_cast<int>(step.state)) + " " + step.what + " " + step.error + "\n";
  }
  return text;
}

struct FolderCase {
  const char* text;
  const char* folder;
};
// GoogleTest calls this to name the parameter. The quotes make leading and trailing blanks
// visible, which is what these cases differ in.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class InstallFolder : public ::testing::TestWithParam<FolderCase> {};

// The text is trimmed first, so a blank after the separator never hides it.
TEST_P(InstallFolder, IsTrimmedThenEndsWithOneSeparator) {
  EXPECT_EQ(fnInstallFolder(GetParam().text), GetParam().folder);
}

// For example "  /opt/x/ \t" is trimmed to "/opt/x/" and gets no second separator, while " /opt/x
// " becomes "/opt/x" and then gains one. The blank inside "/opt/a b/" stays.
INSTANTIATE_TEST_SUITE_P(Texts, InstallFolder,
                         ::testing::Values(FolderCase{"/opt/x", "/opt/x/"}, FolderCase{"/opt/x/", "/opt/x/"},
                                           FolderCase{"  /opt/x/ \t", "/opt/x/"}, FolderCase{" /opt/x ", "/opt/x/"},
                                           FolderCase{"/opt/a b/", "/opt/a b/"}));

class Installation : public ::testing::Test {
 protected:
  SetupScratch scratch_;
  // Has to be declared after scratch_: members are initialised in this order, and the scratch
  // constructor sets the environment variables that the places are worked out from.
  SetupPlaces places_ = scratch_.Places();

  // The default name is a valid server, so a test that leaves it out cannot be refused on its
  // account.
  Preparation Prepare(bool manager, bool server, const std::string& folder, const std::string& name = "127.0.0.1") {
    return fnPrepareInstallation(SetupChoices{manager, server, folder, name}, places_);
  }
  std::string DefaultFolder() const { return fnDefaultInstallFolder(places_); }
};

TEST_F(Installation, PlacesFollowTheScratchRoot) {
  EXPECT_EQ(places_.program_files_dir, scratch_.Root().string() + "/opt/");
  EXPECT_EQ(places_.server_program_dir, scratch_.Root().string() + "/usr/local/sbin/");
  EXPECT_EQ(DefaultFolder(), scratch_.ManagerFolder().string() + "/");
}

struct RefusalCase {
  const char* what;
  bool manager;
  bool server;
  const char* folder;  // below the scratch folder; "" for a blank text
  const char* server_text;
  const char* text;  // or, after ':', the system's reason why the folder could not be created
  const char* caption;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

class Refusal : public Installation, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, SaysWhyAndInstallsNothing) {
  const RefusalCase& c = GetParam();
  // The obstacle for two of the cases: as a parent of the folder it gives "Not a directory", as
  // the folder itself "File exists".
  WriteFileBytes(scratch_.Dir().path() / "a-file", "x");
  // Three blanks rather than an empty text, so the case also needs the trimming to be refused.
  const std::string folder = *c.folder ? (scratch_.Dir().path() / c.folder).string() : "   ";
  const Preparation preparation = Prepare(c.manager, c.server, folder, c.server_text);
  ASSERT_TRUE(preparation.refusal.has_value());
  // For the folder "a-file/sub" and the text ":Not a directory" this gives "The folder
  // <scratch>/a-file/sub/ could not be created: Not a directory"; c.text + 1 skips the colon. The
  // path appears in its trimmed form, with the separator added.
  const std::string expected = c.text[0] == ':'
                                   ? "The folder " + fnInstallFolder(folder) + " could not be created: " + (c.text + 1)
                                   : c.text;
  EXPECT_EQ(preparation.refusal->text, expected);
  EXPECT_EQ(preparation.refusal->caption, c.caption);
  EXPECT_TRUE(scratch_.NothingInstalled());
  EXPECT_FALSE(fs::exists(scratch_.Dir().path() / "new"));  // refused before the folder is made
  EXPECT_TRUE(scratch_.SystemctlCalls().empty());
}

// Where folder and server name are both blank the folder is reported, which fixes the order of the
// checks. "folder is a file" chooses the server alone, so the folder matters even without the
// console. In "srv01 srv/02" the blank separates two entries, and the message quotes only the bad
// one.
INSTANTIATE_TEST_SUITE_P(
    Choices, Refusal,
    ::testing::Values(
        RefusalCase{"nothing chosen", false, false, "new", "srv", "Nothing to install", "Setup"},
        RefusalCase{"folder below a file", true, false, "a-file/sub", "srv", ":Not a directory", "Error"},
        RefusalCase{"folder is a file", false, true, "a-file", "srv", ":File exists", "Error"},
        RefusalCase{"blank folder", true, true, "", "srv", "Choose an installation folder.", "Error"},
        RefusalCase{"blank server name", true, false, "new", " \t ", "Type the Server Agent's IP address or hostname.",
                    "Error"},
        RefusalCase{"blank server name and folder", true, true, "", "", "Choose an installation folder.", "Error"},
        RefusalCase{"empty entry in the server list", true, false, "new", "srv01,,srv02",
                    "The server must be a host name, an IPv4 address or an IPv6 address, or several of them "
                    "separated by commas: an entry between commas is empty.",
                    "Error"},
        RefusalCase{"no host name in the server list", true, true, "new", "srv01 srv/02",
                    "The server must be a host name, an IPv4 address or an IPv6 address, or several of them "
                    "separated by commas: \"srv/02\" is no host name, IPv4 or IPv6 address.",
                    "Error"}));

// The console's server setting as its preferences would store it: the servers of one store joined by
// ", ", an IPv6 address without the brackets of a URL.
TEST_F(Installation, TheServerSettingIsWrittenAsTheConsoleReadsIt) {
  struct Case {
    const char* typed;
    const char* written;
  };
  // Blanks and commas both separate entries, alone or mixed: "  srv01   srv02 , [fd00::2] " has
  // three servers and no empty entry. The passes share one scratch machine, so the second and
  // third also show that data01 is replaced and not added again.
  for (const Case& c : {Case{"srv01,srv02", "srv01, srv02"}, Case{"  srv01   srv02 , [fd00::2] ", "srv01, srv02, fd00::2"},
                        Case{"[fd00::2]", "fd00::2"}}) {
    const Preparation preparation = Prepare(true, false, DefaultFolder(), c.typed);
    // The text after << is evaluated only when the assertion fails, that is when there is a
    // refusal, so reading refusal->text here never touches an empty optional.
    ASSERT_FALSE(preparation.refusal) << c.typed << ": " << preparation.refusal->text;
    const InstallationReport report = fnInstall(preparation.plan);
    ASSERT_TRUE(report.Succeeded()) << Describe(report);
    EXPECT_EQ(ReadFileBytes(scratch_.ManagerFolder() / "qeltessary.conf"),
              std::string("[sumary]\r\ndata01=") + c.written + "\r\n")
        << c.typed;
  }
}

// The server's program alone asks for no server setting: whatever the disabled box holds is no refusal.
TEST_F(Installation, AServerSettingIsCheckedOnlyForTheConsole) {
  EXPECT_FALSE(Prepare(false, true, DefaultFolder(), "srv01,,").refusal);
}

TEST_F(Installation, NothingChosenCreatesNoFolder) {
  const fs::path folder = scratch_.Dir().path() / "new";
  ASSERT_TRUE(Prepare(false, false, folder.string()).refusal);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Installation, ConsoleAloneWritesItsThreeFilesAndNothingForTheServer) {
  // The blanks and the tab around both texts must be gone from the folder's path and from the
  // settings file.
  const Preparation preparation = Prepare(true, false, "  " + DefaultFolder() + " ", " \t srv01.example.org  ");
  ASSERT_FALSE(preparation.refusal) << preparation.refusal->text;
  const InstallationReport report = fnInstall(preparation.plan);
  ASSERT_TRUE(report.Succeeded()) << Describe(report);
  EXPECT_EQ(report.steps.size(), 3u);

  const fs::path folder = scratch_.ManagerFolder();
  EXPECT_EQ(ReadFileBytes(folder / "qeltessary.conf"), "[sumary]\r\ndata01=srv01.example.org\r\n");
  EXPECT_EQ(ReadFileBytes(folder / "TessaryManager"), ReadFileBytes(TESSARY_MANAGER_PROGRAM));
  EXPECT_EQ(Mode(folder / "TessaryManager"), 0755u);
  EXPECT_EQ(ReadFileBytes(folder / "help.chm"), ReadFileBytes(TESSARY_HELP_FILE));
  // The exact set also catches a stray file, such as a temporary one left over from writing.
  EXPECT_EQ(Names(folder), (std::set<std::string>{"TessaryManager", "help.chm", "qeltessary.conf"}));
  EXPECT_TRUE(fs::is_empty(scratch_.ServerFolder()));
  EXPECT_TRUE(fs::is_empty(scratch_.UnitDir()));
  EXPECT_TRUE(scratch_.SystemctlCalls().empty());
}

TEST_F(Installation, InstallingTwiceReplacesTheFilesAndKeepsOtherSettings) {
  const fs::path folder = scratch_.ManagerFolder();
  fs::create_directories(folder);
  // Only the value of data01 may change; the other keys keep their values and their places.
  WriteFileBytes(folder / "qeltessary.conf", "[sumary]\r\ndata01=old\r\ndata03=0\r\nextra=kept\r\n");
  WriteFileBytes(folder / "TessaryManager", "an older console");
  WriteFileBytes(folder / "help.chm", "an older help");

  const InstallationReport report = fnInstall(Prepare(true, false, DefaultFolder(), "new").plan);
  ASSERT_TRUE(report.Succeeded()) << Describe(report);
  EXPECT_EQ(ReadFileBytes(folder / "qeltessary.conf"), "[sumary]\r\ndata01=new\r\ndata03=0\r\nextra=kept\r\n");
  EXPECT_EQ(ReadFileBytes(folder / "TessaryManager"), ReadFileBytes(TESSARY_MANAGER_PROGRAM));
  EXPECT_EQ(Mode(folder / "TessaryManager"), 0755u);
  EXPECT_EQ(ReadFileBytes(folder / "help.chm"), ReadFileBytes(TESSARY_HELP_FILE));
}

// The real TessarySvr, written by the setup, registers itself into the scratch unit folder.
TEST_F(Installation, ServerAloneIsWrittenAndRegistersItself) {
  const Preparation preparation = Prepare(false, true, DefaultFolder(), "");  // no console: no server name needed
  ASSERT_FALSE(preparation.refusal) << preparation.refusal->text;
  EXPECT_TRUE(fs::is_directory(scratch_.ManagerFolder()));  // created all the same, and left empty
  const InstallationReport report = fnInstall(preparation.plan);
  ASSERT_TRUE(report.Succeeded()) << Describe(report);
  ASSERT_EQ(report.steps.size(), 2u);

  EXPECT_TRUE(fs::is_empty(scratch_.ManagerFolder()));
  EXPECT_EQ(ReadFileBytes(scratch_.ServerProgram()), ReadFileBytes(TESSARY_SERVER_PROGRAM));
  EXPECT_EQ(Mode(scratch_.ServerProgram()), 0755u);
  const std::string unit = ReadFileBytes(scratch_.UnitFile());
  // The server writes its own path into the unit, so finding the scratch path here shows that the
  // installed copy registered itself, not the one in the build folder.
  EXPECT_NE(unit.find("ExecStart=\"" + scratch_.ServerProgram().string() + "\"\n"), std::string::npos) << unit;
  EXPECT_EQ(scratch_.SystemctlCalls(), SetupScratch::ExpectedCalls());
}

TEST_F(Installation, FailedRegistrationIsReportedWithTheServersMessage) {
  scratch_.UseSystemctl(1);
  const InstallationReport report = fnInstall(Prepare(true, true, DefaultFolder()).plan);
  EXPECT_FALSE(report.Succeeded());
  // Three steps for the console and two for the server; the first four only write files and do not
  // depend on systemctl.
  ASSERT_EQ(report.steps.size(), 5u) << Describe(report);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(report.steps[i].state, StepState::kDone) << Describe(report);
  const InstallStep& registration = report.steps[4];
  EXPECT_EQ(registration.state, StepState::kFailed);
  EXPECT_EQ(registration.what, "Service registration (" + scratch_.ServerProgram().string() + " /install /silent)");
  // The two exit codes have different sources: the one inside the quotes is systemctl's, as the
  // server reports it on stderr, and the one in brackets at the end is the server program's own,
  // added by the setup.
  EXPECT_EQ(registration.error,
            "Service \"Tessary Srv\" failed to install with error: \"systemctl enable " + setup_testing::kUnitName +
                " failed with exit code 1\" (exit code 1)");
}

// A step that fails ends the installation: what came before stays, what comes after is not done.
TEST_F(Installation, FailedWriteStopsTheRemainingSteps) {
  // Made before preparing, which accepts a folder that exists already. The settings file is
  // written first and succeeds; opening a folder for writing then fails at the second step.
  fs::create_directories(scratch_.ManagerFolder() / "TessaryManager");  // a folder where the program goes
  const InstallationReport report = fnInstall(Prepare(true, true, DefaultFolder()).plan);
  EXPECT_FALSE(report.Succeeded());
  ASSERT_EQ(report.steps.size(), 5u);
  EXPECT_EQ(report.steps[0].state, StepState::kDone);
  EXPECT_EQ(report.steps[1].state, StepState::kFailed);
  EXPECT_EQ(report.steps[1].error,
            "Unable to write to " + (scratch_.ManagerFolder() / "TessaryManager").string() + ": Is a directory");
  for (int i = 2; i < 5; ++i) EXPECT_EQ(report.steps[i].state, StepState::kNotDone) << Describe(report);
  EXPECT_TRUE(fs::exists(scratch_.ManagerFolder() / "qeltessary.conf"));
  EXPECT_FALSE(fs::exists(scratch_.ManagerFolder() / "help.chm"));
  EXPECT_FALSE(fs::exists(scratch_.ServerProgram()));
  EXPECT_TRUE(scratch_.SystemctlCalls().empty());
}

// Runs `work` in a child that has given up root and answers what it returned; the test itself needs
// root to do that. The scratch folders are root's, mode 0755.
std::string RunWithoutRoot(const std::function<std::string()>& work) {
  // Parent and child share no memory after the fork, so the answer travels through this pipe as
  // plain bytes.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The group has to change first: once the user is no longer root, setgid would be denied.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string answer = work();
    // A short write counts as a failure, so a truncated answer is not taken for the real one. The
    // child then leaves with _exit, which runs no destructors; otherwise its copy of the fixture
    // could delete the scratch folder while the parent still uses it.
    const bool written = ::write(pipe_ends[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string answer;
  char buffer[512];
  // Reads to the end before waiting, so a child with a long answer cannot block on a full pipe.
  // The end arrives only because the parent has closed its own writing end just above.
  for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, count);
  ::close(pipe_ends[0]);
  int status = 0;
  // A failed fork is tested first, since waitpid with -1 would wait for any child of this process.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the child failed";
  }
  return answer;
}

class WithoutRoot : public Installation {
 protected:
  // Without root the tests are skipped on a developer's machine but fail where CI is set, so they
  // cannot drop out there unnoticed. Either way GoogleTest does not run the test body.
  void SetUp() override {
    if (::geteuid() == 0) return;
    if (std::getenv("CI") != nullptr) FAIL() << "needs root to run a child without it";
    GTEST_SKIP() << "needs root to run a child without it";
  }
};

// Without root the server's folder cannot be written, and the message says what to do.
TEST_F(WithoutRoot, TheServerStepSaysAdministratorRightsAreNeeded) {
  // Prepared while still root, so that the folder exists and the first thing to fail in the child
  // is writing the server program.
  const InstallationPlan plan = Prepare(false, true, DefaultFolder()).plan;
  const std::string answer = RunWithoutRoot([&plan] {
    const InstallationReport report = fnInstall(plan);
    // Checked inside the child because the report ends with it; an assertion that failed there
    // would not reach the parent's results. Anything unexpected comes back as text and breaks the
    // comparison below.
    const bool as_expected = report.steps.size() == 2 && report.steps.front().state == StepState::kFailed &&
                             report.steps.back().state == StepState::kNotDone;
    return as_expected ? report.steps.front().error : "unexpected steps: " + Describe(report);
  });
  EXPECT_EQ(answer, "Unable to write to " + scratch_.ServerProgram().string() +
                        ": Permission denied (this program need administrator rights: run it as root)");
  EXPECT_FALSE(fs::exists(scratch_.ServerProgram()));
}

// The default folder below root's /opt cannot be made: the refusal says why and what to do.
TEST_F(WithoutRoot, AFolderThatCannotBeMadeSaysWhyAndThatAdministratorRightsAreNeeded) {
  // Made as root beforehand, so the child meets an existing folder that it may not write to.
  // Preparing has to run in the child here, since that is the call that creates the folder.
  fs::create_directories(scratch_.Root() / "opt");
  const std::string answer = RunWithoutRoot([this] {
    const Preparation preparation = Prepare(true, false, DefaultFolder());
    return preparation.refusal ? preparation.refusal->caption + ": " + preparation.refusal->text : "not refused";
  });
  EXPECT_EQ(answer, "Error: The folder " + DefaultFolder() +
                        " could not be created: Permission denied (this program need administrator rights: run it as "
                        "root)");
  EXPECT_FALSE(fs::exists(scratch_.Root() / "opt/QEL_Tessary"));
}

struct ChooserCase {
  const char* what;
  const char* text;    // below the scratch folder, which holds "made/deeper"
  const char* opens;   // below the scratch folder
};
void PrintTo(const ChooserCase& c, std::ostream* out) { *out << c.what; }

class ChooserStartFolder : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(ChooserStartFolder, IsTheNearestFolderThatExists) {
  TempDir scratch;
  fs::create_directories(scratch.path() / "made/deeper");
  WriteFileBytes(scratch.path() / "made/a-file", "x");
  const std::string base = scratch.path().string();
  // The blanks around the path check that it is trimmed before the folders are looked up.
  EXPECT_EQ(fnChooserStartFolder(" " + base + GetParam().text + " "), base + GetParam().opens);
}

// For "/made/QEL_Tessary/Manager/" neither of the last two folders exists, so the search climbs to
// "/made". In "/made/a-file/sub" the parent exists but is a file, and it is passed over as well. A
// folder that exists is returned as typed, with its separator.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChooserStartFolder,
    ::testing::Values(ChooserCase{"an existing folder", "/made/deeper", "/made/deeper"},
                      ChooserCase{"with the separator", "/made/deeper/", "/made/deeper/"},
                      ChooserCase{"not made yet", "/made/QEL_Tessary/Manager/", "/made"},
                      ChooserCase{"below a file", "/made/a-file/sub", "/made"}));

// A relative path without any existing folder ends in an empty text and not in the current folder.
TEST(ChooserStartFolderOfNothing, IsEmpty) {
  EXPECT_EQ(fnChooserStartFolder("   "), "");
  EXPECT_EQ(fnChooserStartFolder("no-such-folder/below"), "");
}

}  // namespace
}  // namespace tessary
