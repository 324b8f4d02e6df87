// The registration switches of TessarySvr, run as a child process against a unit folder and
// stand-ins for systemctl and adduser that record their arguments.

#include <gtest/gtest.h>
#include <pwd.h>
#include <systemd/sd-daemon.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/file_bytes.h"
#include "tests/prerequisite.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Starts the real server program once per switch combination and judges it from outside, by its
// exit code, its exact stderr text, the unit file it leaves and the calls it made to systemctl and
// adduser. The fixture lays out a temporary folder with the unit folder and both shell scripts,
// and Run points the program there through environment variables. A test changes the folder or a
// script first, then calls Run, then reads the records. The records only grow, so a test that
// checks a second run separately has to delete them in between.
const std::string kUnitName = "SrvTessarySrv.service";

// Only a running systemd is asked to reload its units.
std::string ReloadCall() { return ::sd_booted() > 0 ? "daemon-reload\n" : ""; }

class ServiceSwitches : public ::testing::Test {
 protected:
  // Both scripts have to exist and be executable before Run starts the program. The adduser script
  // ends with its echo, so it reports success although no user is made, and a later lookup of the
  // user gives the same answer as before.
  ServiceSwitches() {
    fs::create_directory(UnitDir());
    UseSystemctlExitCode(0);
    const fs::path adduser = dir_.path() / "adduser";
    WriteFileBytes(adduser, "#!/bin/sh\necho \"$*\" >> '" + AddUserRecord().string() + "'\n");
    fs::permissions(adduser, fs::perms::owner_all);
  }

  fs::path UnitDir() const { return dir_.path() / "units"; }
  fs::path UnitFile() const { return UnitDir() / kUnitName; }
  fs::path Record() const { return dir_.path() / "systemctl.calls"; }
  // The record file appears with the first call, so a missing file reads as "" and means that
  // systemctl was not called at all.
  std::string Calls() const { return fs::exists(Record()) ? ReadFileBytes(Record()) : ""; }
  fs::path AddUserRecord() const { return dir_.path() / "adduser.calls"; }
  std::string AddUserCalls() const { return fs::exists(AddUserRecord()) ? ReadFileBytes(AddUserRecord()) : ""; }

  // The stand-in appends one line with its arguments per call and ends with `exit_code`.
  void UseSystemctlExitCode(int exit_code) {
    const fs::path script = dir_.path() / "systemctl";
    // The shell joins the arguments with single blanks through $*, and >> keeps earlier calls, so
    // the record shows the order of calls but not where one argument ends and the next begins.
    WriteFileBytes(script, "#!/bin/sh\necho \"$*\" >> '" + Record().string() + "'\nexit " + std::to_string(exit_code) +
                               "\n");
    fs::permissions(script, fs::perms::owner_all);
  }

  struct Outcome {
    int exit_code;
    std::string stderr_text;
  };
  Outcome Run(const std::vector<std::string>& arguments) {
    ChildProcess program(TESSARY_SVR_PATH, arguments,
                         {{"TESSARY_SYSTEMD_UNIT_DIR", UnitDir().string()},
                          {"TESSARY_SYSTEMCTL", (dir_.path() / "systemctl").string()},
                          {"TESSARY_ADDUSER", (dir_.path() / "adduser").string()},
                          {"TESSARY_SYSTEM_DIR", (dir_.path() / "system").string()}},
                         dir_.path() / "stderr.txt");
    // A program that does not end gives no exit code. The -1 then stands in for it, which matches
    // none of the codes 0, 1 and 2 that the tests expect.
    const auto exit_code = program.Wait();
    EXPECT_TRUE(exit_code.has_value()) << "TessarySvr did not end";
    return {exit_code.value_or(-1), program.Stderr()};
  }

  // All paths of the fixture lie below this folder, and GoogleTest builds a new fixture for each
  // test, so no unit or record carries over from one test to the next.
  TempDir dir_;
};

// The package's unit, line for line, but started from the program's own path.
std::string ExpectedUnit() {
  std::ifstream packaged(TESSARY_PACKAGED_UNIT);
  std::string unit;
  bool exec_start_seen = false;
  // getline drops the line end and the loop adds "\n" again, so the result ends with a newline
  // even if the packaged file does not. If the file cannot be opened the loop never runs, and the
  // check on exec_start_seen below reports its path.
  for (std::string line; std::getline(packaged, line);) {
    if (line.starts_with("ExecStart=")) {
      // The path is made canonical because the installed unit is compared byte for byte: a
      // symbolic link or a ".." in the build's path would otherwise make the two texts differ.
      line = "ExecStart=\"" + fs::canonical(TESSARY_SVR_PATH).string() + "\"";
      exec_start_seen = true;
    }
    unit += line + "\n";
  }
  EXPECT_TRUE(exec_start_seen) << TESSARY_PACKAGED_UNIT;
  return unit;
}

// The system user, made as the package makes it, unless the machine has it already.
std::string ExpectedAddUserCalls() {
  if (::getpwnam("tessary") != nullptr) return "";
  return "--system --group --quiet --home /var/lib/tessary --no-create-home --gecos Tessary server tessary\n";
}

// One command line and the whole stderr text it must produce. Both parameterised suites use it,
// and `what` labels the case in failure messages.
struct SwitchCase {
  const char* what;
  std::vector<std::string> arguments;
  const char* expected_stderr;
};
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.what; }

// Only the parameter interface is added here, since ::testing::Test already comes in through
// ServiceSwitches; TestWithParam would bring in a second copy of that base.
class InstallSwitch : public ServiceSwitches, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(InstallSwitch, WritesEnablesAndUninstallRemoves) {
  const SwitchCase& c = GetParam();
  const Outcome installed = Run(c.arguments);
  EXPECT_EQ(installed.exit_code, 0) << c.what;
  EXPECT_EQ(installed.stderr_text, c.expected_stderr) << c.what;
  EXPECT_EQ(ReadFileBytes(UnitFile()), ExpectedUnit()) << c.what;
  // The order counts: systemd reloads its units first, so that it knows the new file when it is
  // asked to enable it.
  EXPECT_EQ(Calls(), ReloadCall() + "enable " + kUnitName + "\n") << c.what;
  EXPECT_EQ(AddUserCalls(), ExpectedAddUserCalls()) << c.what;

  // Without this the install's calls would still stand in front of the uninstall's in the
  // comparison below.
  fs::remove(Record());
  const Outcome uninstalled = Run({"-UNINSTALL"});
  EXPECT_EQ(uninstalled.exit_code, 0);
  EXPECT_EQ(uninstalled.stderr_text, "Service uninstalled successfully\n");
  EXPECT_FALSE(fs::exists(UnitFile()));
  // The reverse of the install: the unit is disabled first, and the reload comes last.
  EXPECT_EQ(Calls(), "disable " + kUnitName + "\n" + ReloadCall());
}

// What makes the unit hardened, as the package's: a test of the packaged file as much as of /install.
TEST_F(ServiceSwitches, TheInstalledUnitRunsSandboxedAsTheServiceUser) {
  ASSERT_EQ(Run({"/install", "/silent"}).exit_code, 0);
  std::ifstream unit(UnitFile());
  // Whole lines are compared, not parts of them. "CapabilityBoundingSet=" therefore matches only
  // when nothing follows the equals sign; a unit that listed a capability there would fail.
  std::vector<std::string> lines;
  for (std::string line; std::getline(unit, line);) lines.push_back(line);
  for (const char* setting : {"Type=notify", "User=tessary", "Group=tessary", "StateDirectory=tessary",
                              "NoNewPrivileges=yes", "CapabilityBoundingSet=", "ProtectSystem=strict",
                              "ProtectHome=yes", "PrivateTmp=yes", "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6",
                              "SystemCallFilter=@system-service", "WantedBy=multi-user.target",
                              // Kerberos's replay cache, kept across restarts
                              "RuntimeDirectory=tessary", "RuntimeDirectoryPreserve=yes",
                              "Environment=KRB5RCACHEDIR=/run/tessary"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), setting), lines.end()) << setting;
  }
}

TEST_F(ServiceSwitches, AFailedUserCreationFailsTheInstall) {
  // The program calls adduser only when the user is missing, so on a machine that has the user
  // this failure cannot be brought about.
  if (::getpwnam("tessary") != nullptr) TESSARY_PREREQUISITE_MISSING("this machine has the user tessary already");
  WriteFileBytes(dir_.path() / "adduser", "#!/bin/sh\nexit 1\n");
  const Outcome outcome = Run({"/install", "/silent"});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.stderr_text, "Service \"Tessary Srv\" failed to install with error: \"adduser --system --group "
                                 "--quiet --home /var/lib/tessary --no-create-home --gecos Tessary server tessary "
                                 "failed with exit code 1\"\n");
  // An empty record shows that the install stopped at adduser, before either the reload or the
  // enabling.
  EXPECT_EQ(Calls(), "") << "not enabled";
}

// The cases vary the switch character, the letter case and the order. With {"/uninstall",
// "/install"} the later switch does not win by its position: install has precedence.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallSwitch,
    ::testing::Values(SwitchCase{"slash, lower case", {"/install"}, "Service installed successfully\n"},
                      SwitchCase{"dash, upper case", {"-INSTALL"}, "Service installed successfully\n"},
                      SwitchCase{"silent", {"/install", "/silent"}, ""},
                      SwitchCase{"silent first, mixed case", {"-Silent", "/InStAlL"}, ""},
                      SwitchCase{"both install and uninstall: install wins", {"/uninstall", "/install"},
                                 "Service installed successfully\n"}));

TEST_F(ServiceSwitches, InstallOverAnInstalledServiceRewritesTheUnit) {
  WriteFileBytes(UnitFile(), "[Unit]\nDescription=stale\n");
  const Outcome outcome = Run({"/install", "/silent"});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(UnitFile()), ExpectedUnit());
}

TEST_F(ServiceSwitches, SilentUninstallSaysNothing) {
  ASSERT_EQ(Run({"/install", "/silent"}).exit_code, 0);
  const Outcome outcome = Run({"/uninstall", "-silent"});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.stderr_text, "");
  EXPECT_FALSE(fs::exists(UnitFile()));
}

TEST_F(ServiceSwitches, FailuresAreReportedEvenWhenSilent) {
  UseSystemctlExitCode(3);
  const std::string first_call = ::sd_booted() > 0 ? "daemon-reload" : "enable " + kUnitName;
  for (const auto& arguments : {std::vector<std::string>{"/install"}, std::vector<std::string>{"/install", "/silent"}}) {
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.stderr_text, "Service \"Tessary Srv\" failed to install with error: \"systemctl " + first_call +
                                       " failed with exit code 3\"\n");
  }

  // The unit that this uninstall finds was left by the failed installs above, which write the file
  // before they call systemctl. When disabling fails in turn, the file stays.
  const Outcome uninstalled = Run({"/uninstall", "/silent"});
  EXPECT_EQ(uninstalled.exit_code, 1);
  EXPECT_EQ(uninstalled.stderr_text,
            "Service \"Tessary Srv\" failed to uninstall with error: \"systemctl disable " + kUnitName +
                " failed with exit code 3\"\n");
  EXPECT_TRUE(fs::exists(UnitFile()));
}

TEST_F(ServiceSwitches, UninstallWithoutUnitFails) {
  const Outcome outcome = Run({"/uninstall"});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.stderr_text, "Service \"Tessary Srv\" failed to uninstall with error: \"The service "
                                 "SrvTessarySrv is not installed (no " +
                                     UnitFile().string() + ")\"\n");
  EXPECT_EQ(Calls(), "");
}

TEST_F(ServiceSwitches, UnwritableUnitFolderFailsBeforeSystemctl) {
  // The folder is still empty, so remove can delete it. The program does not create a missing unit
  // folder, hence the system's "No such file or directory" in the message.
  fs::remove(UnitDir());
  const Outcome outcome = Run({"/install"});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.stderr_text,
            "Service \"Tessary Srv\" failed to install with error: \"Unable to write to " + UnitFile().string() +
                ": No such file or directory\"\n");
  EXPECT_EQ(Calls(), "");
}

class UnknownArguments : public ServiceSwitches, public ::testing::WithParamInterface<SwitchCase> {};

// Exit code 2 sets a refused command line apart from a failed registration, which ends with 1. No
// systemctl call, no unit and no log may come of it.
TEST_P(UnknownArguments, AreRefusedAndNothingHappens) {
  const SwitchCase& c = GetParam();
  const Outcome outcome = Run(c.arguments);
  EXPECT_EQ(outcome.exit_code, 2) << c.what;
  EXPECT_EQ(outcome.stderr_text, c.expected_stderr) << c.what;
  EXPECT_EQ(Calls(), "") << c.what;
  EXPECT_FALSE(fs::exists(UnitFile())) << c.what;
  EXPECT_FALSE(fs::exists(dir_.path() / "system" / "netdrivebd.log")) << c.what;
}

// The last case shows that all arguments are checked before any is carried out: "/install" is
// valid, yet "now" keeps it from happening.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownArguments,
    ::testing::Values(
        SwitchCase{"misspelt", {"/instal"},
                   "Unknown argument \"/instal\"; known switches: /install, /uninstall, /silent\n"},
        SwitchCase{"no switch character", {"install"},
                   "Unknown argument \"install\"; known switches: /install, /uninstall, /silent\n"},
        SwitchCase{"two dashes", {"--install"},
                   "Unknown argument \"--install\"; known switches: /install, /uninstall, /silent\n"},
        SwitchCase{"a known switch and a stray word", {"/install", "now"},
                   "Unknown argument \"now\"; known switches: /install, /uninstall, /silent\n"}));

}  // namespace
}  // namespace tessary
