// Where the console finds its settings file, and what the preferences store.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "system/errors.h"
#include "console/core/console_settings.h"
#include "console/core/settings_location.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// Binary mode keeps the "\r\n" endings intact for the comparisons. A file that cannot be opened
// gives an empty string, not an error.
std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class SettingsLocationTest : public ::testing::Test {
 protected:
  // An override inherited from the shell would win over the files under test, so it is cleared.
  // The per-user configuration moves below the temporary folder, which keeps the tests off the
  // real one.
  void SetUp() override {
    ::unsetenv("TESSARY_CONSOLE_CONF");
    ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TESSARY_CONSOLE_CONF");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // Must stay the first member: initialization follows declaration order, and both strings below
  // are built from it.
  TempDir dir_;
  std::string program_dir_ = dir_.dir() + "bin/";
  std::string own_ = dir_.dir() + "config/tessary/qeltessary.conf";
};

// Candidates are added from weakest to strongest and the location is asked for again after each:
// the shared path, the user's own file, the one beside the program, then the environment variable.
// The weaker files are still there when a stronger one wins, so this checks precedence. The path
// in the variable wins although no such file is created.
TEST_F(SettingsLocationTest, FileBesideTheProgramWinsWhenItExists) {
  EXPECT_EQ(fnConsoleSettingsLocation(program_dir_).read_path, "/etc/tessary/qeltessary.conf");
  EXPECT_EQ(fnConsoleSettingsLocation(program_dir_).write_path, own_);
  Write(own_, "[sumary]\r\ndata01=own\r\n");
  EXPECT_EQ(fnConsoleSettingsLocation(program_dir_).read_path, own_);
  Write(program_dir_ + "qeltessary.conf", "[sumary]\r\ndata01=beside\r\n");
  EXPECT_EQ(fnConsoleSettingsLocation(program_dir_).read_path, program_dir_ + "qeltessary.conf");
  EXPECT_EQ(fnConsoleSettingsLocation(program_dir_).write_path, program_dir_ + "qeltessary.conf");
  ::setenv("TESSARY_CONSOLE_CONF", "/named/file.conf", 1);
  EXPECT_EQ(fnConsoleSettingsLocation(program_dir_).read_path, "/named/file.conf");
}

TEST_F(SettingsLocationTest, TheFirstWriteStartsTheConsolesOwnFileAndLeavesTheSharedOneAlone) {
  const std::string shared = dir_.dir() + "etc/qeltessary.conf";
  Write(shared, "[sumary]\r\ndata01=srv-from-setup\r\ndata03=1\r\n");
  TConsoleSettings settings(SettingsLocation{shared, own_});
  EXPECT_EQ(settings.Servidor(), "srv-from-setup");
  EXPECT_EQ(settings.Lenguaje(), 1);
  // Reads came from `shared`, but the write goes to `own_`. The 0 is written out as data03=0, so
  // it replaces the 1 taken from the shared file.
  settings.fnApply("fs02", 0);
  EXPECT_EQ(settings.Servidor(), "fs02");
  EXPECT_EQ(settings.Lenguaje(), 0);
  EXPECT_EQ(Read(shared), "[sumary]\r\ndata01=srv-from-setup\r\ndata03=1\r\n");
  EXPECT_EQ(Read(own_), "[sumary]\r\ndata01=fs02\r\ndata03=0\r\n");
  // A new object on the same files reads what was written.
  EXPECT_EQ(TConsoleSettings(fnConsoleSettingsLocation(program_dir_)).Servidor(), "fs02");
}

TEST_F(SettingsLocationTest, AFileThatCannotBeWrittenIsReported) {
  // Its folder would have to be where a plain file is: not even root can write there.
  const std::string blocker = dir_.dir() + "blocker";
  Write(blocker, "");
  const std::string unwritable = blocker + "/tessary/qeltessary.conf";
  TConsoleSettings settings(SettingsLocation{unwritable, unwritable});
  try {
    settings.fnApply("fs02", 0);
    // FAIL() returns from the test without throwing EInOutError, so the handler below cannot hide
    // it.
    FAIL() << "the write did not fail";
  } catch (const EInOutError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + unwritable + ": Not a directory");
  }
}

}  // namespace
}  // namespace tessary
