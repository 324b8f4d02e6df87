// Clear, export and import against the real TessarySvr: what reaches the server is checked with a
// getall of the test's own.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/core/database_commands.h"
#include "system/errors.h"
#include "tests/console/console_fixture.h"
#include "tests/sqlite_raw.h"

namespace tessary::console_testing {
namespace {

// The reply fnServerAdd gives when the server has stored the row; tests stop on anything else,
// since their later counts depend on it.
constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";

// The server's assignments without their ids, in a stable order.
std::vector<std::vector<std::string>> Assignments() {
  // The id is the first column. A clear followed by an import inserts new rows, so ids and row
  // order are no basis for comparing before with after; the other columns, sorted, are.
  std::vector<std::vector<std::string>> rows = fnServerRecords();
  for (auto& row : rows) row.erase(row.begin());
  std::sort(rows.begin(), rows.end());
  return rows;
}

unsigned Mode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  // Drops the file type bits and keeps the permissions: 0100600 becomes 0600. A failed stat gives
  // 0, which cannot pass for the expected 0600.
  return info.st_mode & 07777;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The file's lines in order (the export follows the table's order, a backup the server's).
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline removes only the "\n", so a "\r" stays on each line and a difference in line endings
  // would still show.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class DatabaseCommandsTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function. Without this
    // check the code below would go on to use a console and api that may not have been set up.
    if (IsSkipped() || HasFatalFailure()) return;
    std::filesystem::create_directory(backups_);
    // The backup folder is passed as a callback that reads `backups_` at the time of the call, so
    // a test can redirect it after construction. The callback holds `this`, so the commands must
    // not outlive the fixture.
    commands_ = std::make_unique<TDatabaseCommands>(*console_, *api_, [] { return std::string("127.0.0.1"); },
                                                    [this] { return backups_; });
  }

  // The entries added since `from`.
  std::vector<std::string> EntriesSince(std::size_t from) const {
    const std::vector<std::string> all = MessageTexts();
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
  }

  std::string backups_ = dir_.dir() + "backups/";
  std::unique_ptr<TDatabaseCommands> commands_;
};

TEST_F(DatabaseCommandsTest, OddValuesSurviveExportClearAndImport) {
  struct Odd {
    const char* tipo;
    const char* name;
    const char* letter;
    const char* path;
    const char* user;
    const char* password;
  };
  // Each value holds something a line of "key=value" pieces joined by "&" could damage: the
  // separators themselves, "%41", which must not come back as "A", "+" and spaces at the ends, a
  // password of one space, mixed case and non-ASCII letters.
  const std::vector<Odd> odd = {
      {"0", "ana", "K", "\\\\FS\\Ana & Co\\a=b", "", ""},
      {"0", "ana", "l", "\\\\fs\\hash#percent%plus+", "DOM\\Ana Admin", "  Pa ss&=#%+  "},
      {"1", "ventas é", "S", "\\\\Srv\\Dept Ventas\\é", "Dom\\Ventas", " MixedCase"},
      {"1", "r&d=x", "Z", "%41%uD83D", "", ""},
      {"0", "bob", "M", "C:\\Local Path\\", "u", " "},
  };
  for (const Odd& each : odd) {
    ASSERT_EQ(fnServerAdd(each.tipo, each.name, each.letter, each.path, each.user, each.password), kDone) << each.path;
  }
  const auto before = Assignments();
  // The rows were added directly on the server, so the console has to load them before it can
  // export them.
  console_->fnLoadUsersAndGroups(true);

  const std::string file = dir_.dir() + "out.db";
  EXPECT_TRUE(commands_->fnExport(file));
  EXPECT_EQ(LastMessage(), "Export: OK");
  EXPECT_EQ(Mode(file), 0600u);

  // Taking the count first lets EntriesSince return just what this command logs. The order of the
  // three entries matters: the backup is reported before anything about the clear.
  std::size_t from = console_->Messages().size();
  EXPECT_TRUE(commands_->fnClear());
  const std::vector<std::string> cleared = EntriesSince(from);
  ASSERT_EQ(cleared.size(), 3u);
  // rfind with position 0 matches only at the start, so this is a prefix test; the rest of the
  // backup's name varies.
  EXPECT_EQ(cleared[0].rfind("Backup before clear: " + backups_ + "backup-", 0), 0u) << cleared[0];
  EXPECT_EQ(cleared[1], "Synchronize with server: OK");
  EXPECT_EQ(cleared[2], "Clear Data Base: OK");
  EXPECT_TRUE(Assignments().empty());
  EXPECT_TRUE(console_->Tree().Users().empty() && console_->Tree().Groups().empty());
  const std::string backup = cleared[0].substr(std::string("Backup before clear: ").size());
  EXPECT_EQ(Mode(backup), 0600u);
  EXPECT_EQ(SortedLines(ReadAll(backup)), SortedLines(ReadAll(file))) << "the backup is an export of what was cleared";

  // An import takes three steps: read the file into a plan, build the question from that plan,
  // then run the same plan. Reading needs no command object and sends nothing.
  const ImportPlan plan = TDatabaseCommands::fnReadImport(file);
  // The literal is split after "\xBF" because a hex escape takes every hex digit that follows, and
  // the "D" of "Do" is one.
  EXPECT_EQ(commands_->fnImportQuestion(plan).text,
            "\xC2\xBF" "Do you want import the 5 lines of \"" + file + "\" into the server \"127.0.0.1\"?");
  from = console_->Messages().size();
  EXPECT_TRUE(commands_->fnImport(plan));
  const std::vector<std::string> imported = EntriesSince(from);
  ASSERT_EQ(imported.size(), 3u);
  EXPECT_EQ(imported[0].rfind("Backup before import: ", 0), 0u) << imported[0];
  EXPECT_EQ(imported[1], "Synchronize with server: OK");
  EXPECT_EQ(imported[2], "Import: OK");
  EXPECT_EQ(Assignments(), before);

  // Again: every line equals an assignment already there, so nothing is sent.
  from = console_->Messages().size();
  // The file is read into a fresh plan, and all 5 lines match rows on the server. Duplicates count
  // as success, with one extra entry giving their number, so importing a file twice leaves the
  // rows as they were.
  EXPECT_TRUE(commands_->fnImport(TDatabaseCommands::fnReadImport(file)));
  const std::vector<std::string> again = EntriesSince(from);
  ASSERT_EQ(again.size(), 4u);
  EXPECT_EQ(again[2], "Import: 5 lines equal assignments already on the server, not sent again");
  EXPECT_EQ(again[3], "Import: OK");
  EXPECT_EQ(Assignments(), before);
}

// Here the values are not percent-encoded: backslashes and spaces stand as they are. They must be
// taken literally, so "Se+cr%41t" reaches the server unchanged; decoding it would turn "%41" into
// "A" and alter the password.
TEST_F(DatabaseCommandsTest, RawOldFormFileImports) {
  const std::string file = dir_.dir() + "old.db";
  WriteAll(file,
           "tipo=0&username=ana&groupname=ana&letra=k&ruta=\\\\fs\\ana docs&ouser=1&ousername=dom\\ana&ouserpass=Se+cr%41t\r\n"
           "tipo=1&username=ventas&groupname=ventas&letra=s&ruta=\\\\fs\\ventas&ouser=0&ousername=&ouserpass=\r\n");
  console_->fnLoadUsersAndGroups(true);
  EXPECT_TRUE(commands_->fnImport(TDatabaseCommands::fnReadImport(file)));
  EXPECT_EQ(LastMessage(), "Import: OK");
  EXPECT_EQ(Assignments(),
            (std::vector<std::vector<std::string>>{
                {"0", "ana", "ana", "k", "\\\\fs\\ana docs", "1", "dom\\ana", "Se+cr%41t", "1", "0"},
                {"1", "ventas", "ventas", "s", "\\\\fs\\ventas", "0", "", "", "1", "0"}}));
}

TEST_F(DatabaseCommandsTest, FailedLinesGiveTheirEntriesInOrderAndTheRestIsSent) {
  const std::string file = dir_.dir() + "three.db";
  WriteAll(file,
           "tipo=0&username=a&groupname=a&letra=K&ruta=p1&ouser=0&ousername=&ouserpass=\r\n"
           "tipo=x&username=b&groupname=b&letra=K&ruta=p2&ouser=0&ousername=&ouserpass=\r\n"
           "tipo=0&username=c&groupname=c&letra=K&ruta=p3&ouser=0&ousername=&ouserpass=\r\n"
           "\r\n"
           "tipo=0&username=d&groupname=d&letra=K&ruta=p4&ouser=0&ousername=&ouserpass=se&cret\r\n");
  console_->fnLoadUsersAndGroups(true);
  const std::size_t from = console_->Messages().size();
  EXPECT_FALSE(commands_->fnImport(TDatabaseCommands::fnReadImport(file)));
  const std::vector<std::string> entries = EntriesSince(from);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1], "Add drive: ERROR");
  EXPECT_EQ(entries[2].rfind("The server did not make the change", 0), 0u) << entries[2];
  EXPECT_EQ(entries[3], "Import: line 5 is not an assignment (a piece without \"=\")");
  EXPECT_EQ(entries[4], "Synchronize with server: OK");
  // The total adds both kinds of failure: one line refused by the server and one that could not be
  // parsed. The result is false although two rows were stored.
  EXPECT_EQ(entries[5], "Import: 2 ERROR");
  std::vector<std::string> names;
  for (const auto& row : Assignments()) names.push_back(row[1]);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
}

TEST_F(DatabaseCommandsTest, RefusalsAndAFailedBackupSendNothing) {
  // The server is running here; the refusal depends on whether the console has loaded from it, not
  // on whether it could be reached.
  EXPECT_EQ(commands_->fnRefusal()->text, "No server connected!!") << "nothing has reached the server yet";
  console_->fnLoadUsersAndGroups(true);
  EXPECT_FALSE(commands_->fnRefusal());
  EXPECT_EQ(commands_->fnExportRefusal()->text, "The database is empty");
  EXPECT_EQ(commands_->fnExportRefusal()->caption, "Conneting");

  ASSERT_EQ(fnServerAdd("0", "ana", "K", "p"), kDone);
  console_->fnLoadUsersAndGroups(true);
  EXPECT_FALSE(commands_->fnExportRefusal());

  // No backup, no clear.
  backups_ = dir_.dir() + "not-a-folder/";
  // A plain file now stands where the folder should be, so creating the backup fails. The callback
  // given in SetUp picks up the new value of `backups_`.
  WriteAll(dir_.dir() + "not-a-folder", "");
  const std::size_t from = console_->Messages().size();
  EXPECT_FALSE(commands_->fnClear());
  const std::vector<std::string> entries = EntriesSince(from);
  // The single entry is the backup's error. With no synchronize or clear entry after it, the
  // command stopped there, and the row added above is still on the server.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].rfind("Backup before clear: ERROR (Unable to write to " + backups_, 0), 0u) << entries[0];
  EXPECT_EQ(Assignments().size(), 1u);

  // A row the console cannot read (a store written before the server refused ";") is left out of
  // the export, and the export says so.
  RawQuery(server_->fnDatabasePath(),
           "INSERT INTO tlbNetDrive (ndtype, ndusername, ndgroupname, ndletter, ndpath, ndcususr, ndcususer) "
           "VALUES (0, 'bob', 'bob', 'L', 'p', 1, 'a;b')");
  console_->fnLoadUsersAndGroups(true);
  const std::string file = dir_.dir() + "partial.db";
  // False means incomplete, not absent: the file is written with the one readable row, and the ";"
  // row is counted as the error.
  EXPECT_FALSE(commands_->fnExport(file));
  EXPECT_EQ(LastMessage(), "Export: 1 ERROR");
  EXPECT_EQ(fnReadExportFile(ReadAll(file)).size(), 1u);

  server_->fnStop();
  // Stopping the server is noticed only through this load; the refusal reports the outcome of the
  // latest one.
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(commands_->fnRefusal()->text, "No server connected!!");
}

TEST_F(DatabaseCommandsTest, AFileThatCannotBeReadOrWrittenThrows) {
  EXPECT_THROW(TDatabaseCommands::fnReadImport(dir_.dir() + "missing.db"), EInOutError);
  ASSERT_EQ(fnServerAdd("0", "ana", "K", "p"), kDone);
  console_->fnLoadUsersAndGroups(true);
  const std::size_t before = console_->Messages().size();
  // A bad path throws, while a row that cannot be exported gives false and an entry. Callers have
  // to handle both.
  EXPECT_THROW(commands_->fnExport(dir_.dir() + "no-such-folder/out.db"), EInOutError);
  EXPECT_EQ(console_->Messages().size(), before) << "no entry for a file that cannot be written";
}

}  // namespace
}  // namespace tessary::console_testing
