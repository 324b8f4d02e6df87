/*
 * Runs the drive mapper against a temporary drive folder, where one file lists the machine's own
 * devices and another the remembered connections. Most tests follow the order of a logon, first
 * the sweep that disconnects network drives and then one connection per entry, and compare the
 * connections file and the messages afterwards. Others look at the result of a single connection,
 * at drive types, at an unreadable connections file and at the wording of a failure.
 */
#include "client/drive_mapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/drive_layer.h"
#include "drive_folder.h"

namespace tessary {
namespace {

using testing::TStderrCapture;
using testing::TTempDriveFolder;

struct MapperCase {
  const char* what;
  std::string devices;
  std::string connectionsBefore;
  std::vector<std::pair<std::string, std::string>> entries;  // letter, path, as the run passes them
  std::string connectionsAfter;
  std::string messages;
};

// One logon's drive work, as the run does it: the sweep, then one connection per entry.
TEST(DriveMapper, RulesOfOneLogon) {
  // Two sources make a letter busy. A line in connectionsBefore is a network drive the sweep can
  // remove, so K: moves from \\old\k to \\files\k. A line in devices stays whatever the sweep
  // does, which is why "K: remote" yields a message and its entry is skipped. The lower-case p
  // ends up as P:, and the path with a line break would otherwise add a second line, for Z:, to
  // the file.
  const MapperCase cases[] = {
      {"network drives on J: to Z: go, others stay", "", "H: \\\\old\\h\nM: \\\\old\\m\n", {},
       "H: \\\\old\\h\n", ""},
      {"listed drives are connected and remembered", "", "K: \\\\old\\k\n",
       {{"K", "\\\\files\\k"}, {"p", "\\\\files\\My Docs"}}, "K: \\\\files\\k\nP: \\\\files\\My Docs\n", ""},
      {"a removable drive stays and its entry is skipped silently", "J: removable\n", "",
       {{"J", "\\\\files\\j"}}, "", ""},
      {"fixed, CD-ROM and RAM disks stay and their entries are skipped", "R: fixed\nS: cdrom\nT: ramdisk\n", "",
       {{"R", "\\\\r"}, {"S", "\\\\s"}, {"T", "\\\\t"}}, "", ""},
      {"a network drive that cannot be removed: one message, its entry skipped", "K: remote\n", "",
       {{"K", "\\\\files\\k"}}, "", "Velmora: Error al desconectar unidad - Unidad: K\n"},
      {"the first entry for a letter wins", "", "", {{"L", "\\\\files\\first"}, {"L", "\\\\files\\second"}},
       "L: \\\\files\\first\n", ""},
      {"an empty path or letter is ignored", "", "", {{"N", ""}, {"", "\\\\files\\n"}}, "", ""},
      {"a path the profile cannot hold is not connected and not shown", "", "",
       {{"Q", "\\\\files\\q\nZ: \\\\evil"}}, "", ""},
  };
  for (const MapperCase& c : cases) {
    // A new folder per case keeps the connections of one case from occupying letters in the next.
    const TTempDriveFolder folder;
    folder.WriteDevices(c.devices);
    folder.WriteConnections(c.connectionsBefore);
    const TStderrCapture messages;

    // The sweep has to come first: run after the loop, it would remove the drives just connected,
    // and before it the old ones would still hold their letters.
    fnDisconnectAllDrives();
    for (const auto& [letter, path] : c.entries) fnConnectDrive(letter, path);

    EXPECT_EQ(folder.Connections(), c.connectionsAfter) << c.what;
    EXPECT_EQ(messages.Text(), c.messages) << c.what;
  }
}

// What fnConnectDrive gives back for each drive, beside what it does.
TEST(DriveMapper, OutcomeOfEachDrive) {
  const TTempDriveFolder folder;
  folder.WriteDevices("J: removable\n");
  // The cases share one folder and depend on their order: the first connects K, so the second
  // finds the letter taken although its path differs. Skipped drives carry kNoError, and only the
  // refused one has an error code.
  const struct {
    std::string letter;
    std::string path;
    TDriveOutcome outcome;
    std::uint32_t code;
  } cases[] = {
      {"K", "\\\\files\\k", TDriveOutcome::kConnected, kNoError},
      {"K", "\\\\files\\other", TDriveOutcome::kSkippedLetterInUse, kNoError},
      {"J", "\\\\files\\j", TDriveOutcome::kSkippedLetterInUse, kNoError},
      {"L", "", TDriveOutcome::kSkippedNoLetterOrPath, kNoError},
      {" ", "\\\\files\\l", TDriveOutcome::kSkippedNoLetterOrPath, kNoError},
      {"Q", "\\\\files\\q\nZ: \\\\evil", TDriveOutcome::kRefused, kErrorBadNetName},
  };
  for (const auto& c : cases) {
    const TDriveResult result = fnConnectDrive(c.letter, c.path);
    // Letter and path come back just as they were passed in, even the blank letter and the path
    // with a line break.
    EXPECT_EQ(result.sLetter, c.letter);
    EXPECT_EQ(result.sPath, c.path);
    EXPECT_EQ(result.outcome, c.outcome) << c.letter << " " << c.path;
    EXPECT_EQ(result.code, c.code) << c.letter << " " << c.path;
  }
  // The connection of K left a regular file here, which must go before a directory can take its
  // name.
  std::filesystem::remove(folder.path() / "connections");
  std::filesystem::create_directory(folder.path() / "connections");  // cannot be read as a file
  EXPECT_EQ(fnConnectDrive("M", "\\\\files\\m").outcome, TDriveOutcome::kSkippedDriveLayerFailed);
}

TEST(DriveMapper, ConnectionsOutlastTheRun) {
  const TTempDriveFolder folder;
  fnConnectDrive("K", "\\\\files\\k");
  // A later run (or logon) finds the drive again, as a network drive in use.
  EXPECT_EQ(fnGetDriveType("K:\\"), kDriveRemote);
  // The lower layer refuses a letter in use by itself, without relying on the mapper's own check.
  EXPECT_EQ(fnAddConnection("K:", "\\\\files\\other"), kErrorAlreadyAssigned);
  fnDisconnectAllDrives();
  EXPECT_EQ(fnGetDriveType("K:\\"), kDriveNoRootDir);
  EXPECT_EQ(folder.Connections(), "");
}

TEST(DriveMapper, UnreadableProfileGivesAnEmptyMessagePerLetterAndChangesNothing) {
  const TTempDriveFolder folder;
  std::filesystem::create_directory(folder.path() / "connections");  // cannot be read as a file
  // Declared after the folder, so it is destroyed first and standard error is restored before the
  // folder goes.
  const TStderrCapture messages;
  fnDisconnectAllDrives();
  fnConnectDrive("K", "\\\\files\\k");

  std::string expected;
  // The sweep reports each letter from J to Z, 17 lines in all. The connection attempt for K adds
  // none.
  for (char letter = 'J'; letter <= 'Z'; ++letter) expected += "Velmora:\n";
  EXPECT_EQ(messages.Text(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "connections"));
}

TEST(DriveMapper, BadDevicesLineIsAnError) {
  const TTempDriveFolder folder;
  // An unknown kind of drive throws instead of being taken for a free letter.
  folder.WriteDevices("J: floppy\n");
  EXPECT_ANY_THROW(fnGetDriveType("J:\\"));
  // Comment lines and empty lines are skipped, and the root may be asked for with or without its
  // backslash.
  folder.WriteDevices("# the machine's own drives\n\nJ: removable\n");
  EXPECT_EQ(fnGetDriveType("J:\\"), kDriveRemovable);
  EXPECT_EQ(fnGetDriveType("J:"), kDriveRemovable);
  EXPECT_EQ(fnGetDriveType("K:\\"), kDriveNoRootDir);
}

TEST(DriveMapper, FailedConnectionTextNamesTheResult) {
  // A known code is shown by name and number. An unknown one such as 4242 gets a general name but
  // keeps its number, so the cause can still be looked up.
  EXPECT_EQ(fnFailedConnectionText("K:", "\\\\files\\k", 67), "Could not connect K: to \\\\files\\k: ERROR_BAD_NET_NAME (67)");
  EXPECT_EQ(fnFailedConnectionText("K:", "\\\\files\\k", 4242),
            "Could not connect K: to \\\\files\\k: ERROR-DESCONOCIDO (4242)");
}

}  // namespace
}  // namespace tessary
