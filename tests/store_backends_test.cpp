// The store's behaviour on each of its databases, as one table: the SQLite file and a PostgreSQL
// server the test starts itself. Both must give the same answers, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/store/assignment_store.h"
#include "server/store/logon_report_store.h"
#include "server/store/password_cipher.h"
#include "server/store/postgres_connection.h"
#include "server/store/postgres_store_backend.h"
#include "system/archivo_log.h"
#include "tests/log_messages.h"
#include "tests/logon_rows.h"
#include "tests/postgres_raw.h"
#include "tests/postgres_server.h"
#include "tests/prerequisite.h"
#include "tests/sqlite_raw.h"
#include "tests/store_databases.h"
#include "tests/store_fixture.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

using Database = StoreDatabase;

// The place where one store lives: a system folder, and for PostgreSQL a database of its own.
class StoreLocation {
 public:
  StoreLocation(Database database, std::string conninfo) : database_(database), conninfo_(std::move(conninfo)) {}

  // Each call makes a new store over the same folder and database, so a second one finds what the
  // first wrote. The folder is passed for PostgreSQL as well, because the key that opens the
  // passwords is kept there.
  std::unique_ptr<AssignmentStore> MakeStore(TArchivoLog& log) const {
    if (database_ == Database::kSqlite) return std::make_unique<AssignmentStore>(dir_.dir(), log);
    return std::make_unique<AssignmentStore>(dir_.dir(), fnMakePostgresStoreBackend(conninfo_), log);
  }

  // `days` is how long a report is kept, counted from the times the caller passes in.
  std::unique_ptr<LogonReportStore> MakeReports(int days) const {
    if (database_ == Database::kSqlite) return std::make_unique<LogonReportStore>(SqlitePath(), days);
    return std::make_unique<LogonReportStore>(fnMakePostgresReportTable(conninfo_), days);
  }

  // Goes past the store on a connection of its own, so it sees the columns as they are stored and
  // can change rows the way another program would.
  std::vector<RawRow> Raw(const std::string& sql) const {
    return database_ == Database::kSqlite ? RawQuery(SqlitePath(), sql) : PostgresRawQuery(conninfo_, sql);
  }

  // Joined without a separator, so dir() has to end with one; the log paths below rely on the
  // same.
  std::string SqlitePath() const { return dir_.dir() + AssignmentStore::kDatabaseFileName; }
  const TempDir& Dir() const { return dir_; }

 private:
  const Database database_;
  const std::string conninfo_;
  TempDir dir_;
};

// Runs each of its tests once per database. SetUp gives every test an empty location, a log file
// inside it and a store that is already open, so a test can add rows at once and the log already
// holds one line.
class BackendStoreTest : public ::testing::TestWithParam<Database> {
 protected:
  void SetUp() override {
    // Stays empty for SQLite, where StoreLocation never reads it.
    std::string conninfo;
    if (GetParam() == Database::kPostgres) {
      TESSARY_FRESH_POSTGRES_DATABASE(conninfo);
    }
    location_ = std::make_unique<StoreLocation>(GetParam(), conninfo);
    log_ = std::make_unique<TArchivoLog>(location_->Dir().dir() + "netdrivebd.log");
    store_ = location_->MakeStore(*log_);
    store_->fnActivarAlmacenamiento();
  }

  std::vector<std::string> LogLines() const { return fnLogMessages(location_->Dir().path() / "netdrivebd.log"); }

  // Keeps the order of the listing, which lets a test check that order as well as the ids.
  std::vector<std::int64_t> ActiveIds() {
    std::vector<std::int64_t> ids;
    for (const DriveAssignment& row : store_->fnListActive()) ids.push_back(row.netdriveid);
    return ids;
  }

  // Gives the letters a logon would receive, the user's own rows before those of the groups.
  std::vector<std::string> Letters(const std::string& user, const std::vector<std::string>& groups) {
    std::vector<std::string> letters;
    for (const LogonRow& row : fnLogonRows(*store_, user, groups)) letters.push_back(row.row.ndletter);
    return letters;
  }

  // The order of these three matters: members are destroyed from the last to the first, so the
  // store goes before the log it writes to, and the log before the folder its file is in.
  std::unique_ptr<StoreLocation> location_;
  std::unique_ptr<TArchivoLog> log_;
  std::unique_ptr<AssignmentStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Databases, BackendStoreTest, kStoreDatabases, fnStoreDatabaseName);

TEST_P(BackendStoreTest, OpensAndLogsWithoutAPassword) {
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  if (GetParam() == Database::kSqlite) {
    EXPECT_EQ(lines[0], "Base de datos local abierto: " + location_->SqlitePath());
  } else {
    EXPECT_TRUE(lines[0].starts_with("Base de datos PostgreSQL abierta: ")) << lines[0];
    // The line must still say which database was opened, even though it has to leave the password
    // out.
    EXPECT_NE(lines[0].find("dbname=store"), std::string::npos) << lines[0];
    EXPECT_FALSE(std::filesystem::exists(location_->SqlitePath())) << "no SQLite file beside PostgreSQL";
  }
  store_->fnActivarAlmacenamiento();
  EXPECT_EQ(LogLines().size(), 2u) << "a second opening logs again and changes nothing";
}

TEST_P(BackendStoreTest, ValuesComeBackByteForByte) {
  // The quotes, semicolons, bars and backslashes would break or change a statement put together by
  // joining texts. The trailing blanks show whether a value gets trimmed.
  AssignmentValues values = WithOwnAccount(UserRow("o'brien;\"x\"|y ", "Z", "\\\\srv\\it's"), "dom\\svc;'|\"",
                                           "p'a;s|s\"w ord ");
  values.ndgroupname = "grupo 'a';|\"b\"  ";  // trailing blanks kept, as in no CHAR(n) column
  // One above the smallest 64-bit integer, so a column or conversion of 32 bits could not hold it.
  values.ndtype = "-9223372036854775807";
  values.ndpath = "\\\\" + std::string(600, 'p') + "\\ñandú €";  // beyond CHAR(512), UTF-8
  store_->fnAddAssignment(values);
  store_->fnAddAssignment(UserRow("", "", ""));  // empty texts are values like any other

  const std::vector<DriveAssignment> own = fnOwnRows(*store_, values.ndusername);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].ndtype, INT64_MIN + 1);
  EXPECT_EQ(own[0].ndusername, values.ndusername);
  EXPECT_EQ(own[0].ndgroupname, values.ndgroupname);
  EXPECT_EQ(own[0].ndletter, "Z");
  EXPECT_EQ(own[0].ndpath, values.ndpath);
  EXPECT_EQ(own[0].ndcususr, 1);
  EXPECT_EQ(own[0].ndcususer, values.ndcususer);
  // The same row carries its password in the listing below; only the logon reading leaves it
  // empty.
  EXPECT_EQ(own[0].ndcuspass, "") << "a logon never carries a password";
  const std::vector<DriveAssignment> listed = store_->fnListActive();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].ndcuspass, values.ndcuspass);
  EXPECT_EQ(listed[1].ndusername, "");
  EXPECT_EQ(listed[1].ndletter, "");
  // The add leaves both state fields to the table, and its defaults of 1 and 0 put a new row in
  // force.
  EXPECT_EQ(listed[1].ndenabled, 1) << "the table's default";
  EXPECT_EQ(listed[1].nddeleted, 0) << "the table's default";

  const std::vector<DriveAssignment> group = fnActiveGroupRows(*store_, values.ndgroupname);
  ASSERT_EQ(group.size(), 1u);
  // The same record was read with ndcususr 1 as an own row. Read through its group, the account
  // fields come back cleared.
  EXPECT_EQ(group[0].ndcususr, 0) << "a group record has no own account";
  EXPECT_EQ(group[0].ndcususer, "");
}

TEST_P(BackendStoreTest, IdsAscendAndAreNeverGivenTwice) {
  for (const char* user : {"ana", "luis", "eva"}) store_->fnAddAssignment(UserRow(user, "K", "\\\\f\\s"));
  const std::vector<std::int64_t> before = ActiveIds();
  ASSERT_EQ(before.size(), 3u);
  EXPECT_TRUE(std::is_sorted(before.begin(), before.end()));
  // Takes away the highest id before the table is emptied. An id worked out from the rows still
  // present would start again at 1; the next one has to be above 3 if the first three were 1 to 3.
  store_->fnDeleteAssignment(std::to_string(before.back()));
  store_->fnClearStore();
  EXPECT_TRUE(location_->Raw("SELECT * FROM tlbNetDrive").empty());
  store_->fnAddAssignment(UserRow("ana", "K", "\\\\f\\s"));
  ASSERT_EQ(ActiveIds().size(), 1u);
  EXPECT_GT(ActiveIds()[0], before.back());
}

TEST_P(BackendStoreTest, StatesNamesAndDeletions) {
  for (const char* letter : {"J", "K", "L", "M"}) store_->fnAddAssignment(UserRow("ana", letter, "\\\\f\\s"));
  const std::vector<DriveAssignment> rows = fnOwnRows(*store_, "ana");
  ASSERT_EQ(rows.size(), 4u);
  // J stays in force; K is switched off, L marked deleted, M switched off by a value other than 0.
  const std::vector<std::pair<const char*, const char*>> states = {{"1", "0"}, {"0", "0"}, {"1", "1"}, {"2", "0"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    AssignmentValues values = UserRow("ana", rows[i].ndletter, "\\\\f\\s");
    values.ndgroupname = "ventas";
    // Row by row, enabled and deleted become 1/0, 0/0, 1/1 and 2/0. Only the first pair counts as
    // in force, because the enabled field must be exactly 1.
    values.ndenabled = states[i].first;
    values.nddeleted = states[i].second;
    store_->fnUpdateAssignment(std::to_string(rows[i].netdriveid), values);
  }
  EXPECT_EQ(fnOwnRows(*store_, "ana").size(), 4u) << "a user's own rows whatever their state";
  // All four rows are now in "ventas", but reading by group gives only the row in force, as the
  // listing does.
  EXPECT_EQ(Letters("", {"ventas"}), std::vector<std::string>{"J"});
  EXPECT_EQ(ActiveIds(), std::vector<std::int64_t>{rows[0].netdriveid});
  // Names match exactly: another case, a blank on either side or a mere beginning of the name
  // finds nothing.
  for (const char* other : {"Ana", "ANA", " ana", "ana ", "an"}) EXPECT_TRUE(fnOwnRows(*store_, other).empty()) << other;
  EXPECT_TRUE(Letters("", {"Ventas"}).empty());

  EXPECT_NO_THROW(store_->fnUpdateAssignment("999999", UserRow("nadie", "K", "p"))) << "a missing row: no error";
  EXPECT_NO_THROW(store_->fnDeleteAssignment("999999"));
  EXPECT_TRUE(fnOwnRows(*store_, "nadie").empty());

  store_->fnAddAssignment(UserRow("x", "N", "p"));
  AssignmentValues group_x = UserRow("otro", "O", "p");
  group_x.ndgroupname = "x";
  store_->fnAddAssignment(group_x);
  store_->fnAddAssignment(UserRow("X", "P", "p"));
  // Deletes by user name and by group name. N belongs to user x and O to group x, so both go. P
  // belongs to X, a different name, and stays beside J.
  store_->fnDeleteObject("x");
  std::vector<std::string> letters;
  for (const DriveAssignment& row : store_->fnListActive()) letters.push_back(row.ndletter);
  EXPECT_EQ(letters, (std::vector<std::string>{"J", "P"}));
}

TEST_P(BackendStoreTest, BadIntegersAreRefusedAndChangeNothing) {
  store_->fnAddAssignment(UserRow("ana", "K", "p"));
  const std::string id = std::to_string(ActiveIds().at(0));
  // Reads the whole table, ids included, so a changed field, an added row and a missing row would
  // all show.
  const auto snapshot = [&] { return location_->Raw("SELECT * FROM tlbNetDrive ORDER BY netdriveid"); };
  const auto before = snapshot();
  // Blanks, a plus sign, a fraction and hexadecimal are refused even though some parsers take
  // them. The last text has 20 digits and does not fit in 64 bits.
  for (const std::string text : {"", "a", "1.5", " 1", "+1", "0x10", "99999999999999999999"}) {
    SCOPED_TRACE("value \"" + text + "\"");
    AssignmentValues values = UserRow("nuevo", "K", "p");
    values.ndtype = text;
    EXPECT_THROW(store_->fnAddAssignment(values), EStoreError);
    // Here the id is good and the value is bad; the next call has it the other way round. Both
    // must be refused before anything is written.
    EXPECT_THROW(store_->fnUpdateAssignment(id, values), EStoreError);
    EXPECT_THROW(store_->fnUpdateAssignment(text, UserRow("otro", "K", "p")), EStoreError);
    EXPECT_THROW(store_->fnDeleteAssignment(text), EStoreError);
  }
  EXPECT_EQ(snapshot(), before);
}

// A logon reads one view: changes made while it reads, here by the reader itself, are seen by the
// next logon, not half by this one.
TEST_P(BackendStoreTest, ALogonReadsOneViewOfTheStore) {
  store_->fnAddAssignment(UserRow("ana", "K", "p"));
  AssignmentValues ventas = UserRow("otro", "S", "p");
  ventas.ndgroupname = "ventas";
  store_->fnAddAssignment(ventas);
  std::vector<std::string> during;
  store_->fnReadLogonRows("ana", {"ventas"}, [&](const DriveAssignmentView& row, LogonRowSource) {
    during.emplace_back(row.ndletter);
    // Only the first row triggers the additions; without this, the second row would add L and U
    // again and the last check would find them twice.
    if (during.size() > 1) return;
    store_->fnAddAssignment(UserRow("ana", "L", "p"));
    ventas.ndletter = "U";
    store_->fnAddAssignment(ventas);
  });
  // L and U were added while K was being handled, before the group was read. S arrives without U,
  // so the own rows and the group rows come from the same view.
  EXPECT_EQ(during, (std::vector<std::string>{"K", "S"}));
  EXPECT_EQ(Letters("ana", {"ventas"}), (std::vector<std::string>{"K", "L", "S", "U"}));
}

// An error while a logon reads must not leave its connection in the old view.
TEST_P(BackendStoreTest, AReadingCutShortLeavesNoOldViewBehind) {
  AssignmentValues ventas = UserRow("otro", "S", "p");
  ventas.ndgroupname = "ventas";
  store_->fnAddAssignment(UserRow("ana", "K", "p"));
  // With kOwn the reading breaks off before any group row is handed over; with kGroup it breaks
  // off after the own row has been delivered.
  for (const LogonRowSource failing : {LogonRowSource::kOwn, LogonRowSource::kGroup}) {
    // Adds another group row in each round, so the group always has a row to fail on.
    store_->fnAddAssignment(ventas);
    try {
      store_->fnReadLogonRows("ana", {"ventas"}, [&](const DriveAssignmentView&, LogonRowSource source) {
        if (source == failing) throw std::runtime_error("the answer cannot be written");
      });
      ADD_FAILURE() << "no error";
    } catch (const EStoreError& error) {
      // What the callback throws reaches the caller as an EStoreError with the same text.
      EXPECT_STREQ(error.what(), "the answer cannot be written");
    }
    // In the first round this is K and one S, so 2, and the check after the next add wants 3. The
    // second round goes from 4 to 5.
    const std::size_t before = Letters("ana", {"ventas"}).size();
    store_->fnAddAssignment(ventas);
    EXPECT_EQ(Letters("ana", {"ventas"}).size(), before + 1) << "the next logon sees the new row";
  }
}

// Whatever changes a group, through the store or from another program, the next logon sees it.
TEST_P(BackendStoreTest, EveryChangeToAGroupIsSeenByTheNextLogon) {
  AssignmentValues ventas = UserRow("otro", "S", "p");
  ventas.ndgroupname = "ventas";
  store_->fnAddAssignment(UserRow("ana", "K", "p"));
  store_->fnAddAssignment(ventas);
  ASSERT_EQ(Letters("ana", {"ventas"}), (std::vector<std::string>{"K", "S"}));
  // A repeated reading must give the same rows, including when the store answers from group rows
  // it kept.
  ASSERT_EQ(Letters("ana", {"ventas"}), (std::vector<std::string>{"K", "S"})) << "read again, unchanged";
  const std::string id = std::to_string(fnActiveGroupRows(*store_, "ventas").at(0).netdriveid);
  // This change does not go through the store, so noticing it cannot depend on the store's own
  // writes.
  location_->Raw("UPDATE tlbNetDrive SET ndletter='V' WHERE netdriveid=" + id);
  EXPECT_EQ(Letters("ana", {"ventas"}), (std::vector<std::string>{"K", "V"}));
  location_->Raw("INSERT INTO tlbNetDrive (ndtype, ndusername, ndgroupname, ndletter, ndpath) "
                 "VALUES (1, 'ventas', 'ventas', 'W', 'w')");
  EXPECT_EQ(Letters("ana", {"ventas"}), (std::vector<std::string>{"K", "V", "W"}));
  // Removes the row whose letter was changed to V. Its id is still the one read at the start.
  store_->fnDeleteAssignment(id);
  EXPECT_EQ(Letters("ana", {"ventas"}), (std::vector<std::string>{"K", "W"}));
  store_->fnDeleteObject("ventas");
  EXPECT_EQ(Letters("ana", {"ventas"}), (std::vector<std::string>{"K"}));
}

// A logon whose groups' rows were read before gives what the first gave, field for field, whether
// the user has own rows (several, with an own account, a disabled one) or none.
TEST_P(BackendStoreTest, ALogonFromKeptGroupRowsGivesWhatTheFirstGave) {
  store_->fnAddAssignment(WithOwnAccount(UserRow("ana", "K", "k"), "svc", "clave"));
  store_->fnAddAssignment(UserRow("ana", "L", "l"));
  for (const char* group : {"ventas", "compras"}) {
    // `group` is a const char*, so one side is made a std::string to compare the text and not the
    // pointer.
    AssignmentValues row = UserRow(group, group == std::string("ventas") ? "S" : "C", group);
    row.ndtype = "1";
    store_->fnAddAssignment(row);
  }
  // The second own row, L. It is disabled below but still belongs to the user's logon, which gives
  // own rows in any state.
  const std::string id = std::to_string(fnOwnRows(*store_, "ana").at(1).netdriveid);
  store_->fnUpdateAssignment(id, [] {
    AssignmentValues disabled = UserRow("ana", "L", "l");
    disabled.ndenabled = "0";
    disabled.nddeleted = "0";
    return disabled;
  }());
  // Checks the rows in order, each with its source, so the same rows in another order count as
  // different.
  const auto same = [](const std::vector<LogonRow>& a, const std::vector<LogonRow>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!(a[i].row == b[i].row) || a[i].source != b[i].source) return false;
    }
    return true;
  };
  for (const char* user : {"ana", "nadie"}) {
    SCOPED_TRACE(user);
    // "ventas" is named twice and its row is given twice. That makes 3 group rows for "nadie", and
    // 5 with the two own rows of "ana".
    const std::vector<std::string> groups = {"ventas", "compras", "ventas"};
    const std::vector<LogonRow> first = fnLogonRows(*store_, user, groups);
    ASSERT_EQ(first.size(), user == std::string("ana") ? 5u : 3u);
    for (int again = 0; again < 3; ++again) EXPECT_TRUE(same(fnLogonRows(*store_, user, groups), first)) << again;
  }
}

TEST_P(BackendStoreTest, PasswordsAreSealedAtRestAndOpenAfterAReopening) {
  const std::string secret = "s3cr3t-clave";
  store_->fnAddAssignment(WithOwnAccount(UserRow("ana", "K", "p"), "svc", secret));
  store_->fnAddAssignment(WithOwnAccount(UserRow("eva", "L", "p"), "svc", ""));
  // Read past the store, so these are the column's contents and not the opened passwords.
  const auto stored = location_->Raw("SELECT ndcuspass FROM tlbNetDrive ORDER BY netdriveid");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(PasswordCipher::fniIsSealed(stored[0][0].value_or(""))) << stored[0][0].value_or("NULL");
  EXPECT_EQ(stored[0][0].value_or("").find(secret), std::string::npos);
  EXPECT_EQ(stored[1][0], "") << "an empty password stays empty";
  // With kForbidden the cipher may not make a key. It has to open the text with the key already in
  // the store's folder.
  EXPECT_EQ(PasswordCipher(location_->Dir().dir(), KeyCreation::kForbidden).fnUnseal(stored[0][0].value_or("")),
            secret);

  TArchivoLog other_log(location_->Dir().dir() + "otro.log");
  // Made over the same folder and database, so it has to open passwords sealed by the first store.
  const std::unique_ptr<AssignmentStore> reopened = location_->MakeStore(other_log);
  reopened->fnActivarAlmacenamiento();
  ASSERT_EQ(reopened->fnListActive().size(), 2u);
  EXPECT_EQ(reopened->fnListActive()[0].ndcuspass, secret);
}

TEST_P(BackendStoreTest, ATamperedPasswordFailsTheListingOnly) {
  store_->fnAddAssignment(WithOwnAccount(UserRow("ana", "K", "p"), "svc", "clave"));
  // Puts a text the store did not seal in the password's place.
  location_->Raw("UPDATE tlbNetDrive SET ndcuspass='enc1:AAAA' WHERE ndusername='ana'");
  EXPECT_THROW(store_->fnListActive(), EStoreError);
  // The logon reading leaves the password out, so a text that cannot be opened does not stop the
  // user from getting the drives.
  EXPECT_EQ(fnOwnRows(*store_, "ana").size(), 1u) << "a logon never opens a password";
}

// The listing is read a few rows at a time from one unchanging view: changes made meanwhile are not
// seen, not even after a rewind; the next listing sees them.
TEST_P(BackendStoreTest, TheListingStreamsOneViewAcrossRewinds) {
  constexpr int kRows = 1234;  // more than one fetch of the PostgreSQL cursor
  // One statement makes all the rows, with paths p1, p2 and so on up to p1234, so a path tells
  // which row was read.
  location_->Raw("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
                 ") INSERT INTO tlbNetDrive (ndtype, ndusername, ndgroupname, ndletter, ndpath) "
                 "SELECT 1, 'todos', 'todos', 'K', 'p' || i FROM n");
  const std::vector<DriveAssignment> whole = store_->fnListActive();
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(whole.back().ndpath, "p" + std::to_string(kRows));

  const std::unique_ptr<ActiveRowCursor> cursor = store_->fnOpenActiveRows();
  // Reads from wherever the cursor stands to its end, so the result depends on the rows taken
  // before. The paths are copied into strings, which outlive the step to the next row.
  const auto paths = [&] {
    std::vector<std::string> seen;
    for (DriveAssignmentView row; cursor->fnNext(row);) seen.emplace_back(row.ndpath);
    return seen;
  };
  DriveAssignmentView first;
  ASSERT_TRUE(cursor->fnNext(first));
  EXPECT_EQ(first.ndpath, "p1");
  // whole[1] is the row with path p2, the very next one the cursor will give.
  store_->fnDeleteAssignment(std::to_string(whole[1].netdriveid));
  store_->fnAddAssignment(UserRow("nuevo", "N", "nuevo"));
  std::vector<std::string> rest = paths();
  // One row was taken before the changes, which leaves 1233. The deleted row is still among them
  // and the new one is not.
  EXPECT_EQ(rest.size(), static_cast<std::size_t>(kRows - 1));
  EXPECT_EQ(rest.front(), "p2") << "the deleted row is still in this view";
  DriveAssignmentView past_end;
  EXPECT_FALSE(cursor->fnNext(past_end)) << "the end stays the end";
  cursor->fnRewind();
  // After the rewind the count is again 1234, the size of the old view.
  EXPECT_EQ(paths().size(), static_cast<std::size_t>(kRows));
  // A new listing reads the present table: 1234 rows, less the deleted one, plus "nuevo".
  EXPECT_EQ(store_->fnListActive().size(), static_cast<std::size_t>(kRows)) << "one row fewer, one more";
  EXPECT_EQ(store_->fnListActive().back().ndpath, "nuevo");
}

TEST_P(BackendStoreTest, LogonReportsAreKeptReplacedExpiredAndListedInByteOrder) {
  // A fixed time passed to every call, so expiry does not depend on the clock of the machine.
  constexpr std::int64_t kNow = 1'800'000'000;
  constexpr std::int64_t kDay = 24 * 60 * 60;
  const std::unique_ptr<LogonReportStore> reports = location_->MakeReports(2);
  const LogonReportDrive live{"K", "\\\\files\\k", LogonDriveResult::kConnected, 0};
  const LogonReportDrive refused{"M", "\\\\files\\m", LogonDriveResult::kRefused, 67};
  // Three days old where two are kept, so it must be gone from the table once a later report is
  // stored.
  reports->fnStoreReport({"old", "pc", {live}}, kNow - 3 * kDay);
  for (const char* user : {"ñu", "zeta", "Zeta", "alfa"}) reports->fnStoreReport({user, "pc", {live}}, kNow - 10);
  reports->fnStoreReport({"alfa", "pc", {refused}}, kNow - 10);  // replaces the one before
  reports->fnStoreReport({"beta", "pc", {}}, kNow - 5);

  std::vector<std::string> order;
  for (const StoredLogonReport& stored : reports->fnListReports(kNow)) order.push_back(stored.report.username);
  // "beta" comes first because it is the newest. The other four share one time and go by bytes:
  // "Z" is 5A, "a" 61, "z" 7A, and "ñ" starts with C3 in UTF-8.
  EXPECT_EQ(order, (std::vector<std::string>{"beta", "Zeta", "alfa", "zeta", "ñu"}));
  const std::vector<StoredLogonReport> listed = reports->fnListReports(kNow);
  // Four names plus "beta": the second report of "alfa" took the place of the first, and "old" has
  // expired.
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[2].reported, kNow - 10);
  EXPECT_EQ(listed[2].report.drives, std::vector<LogonReportDrive>{refused});
  EXPECT_EQ(location_->Raw("SELECT lrusername FROM tlbLogonReport WHERE lrusername='old'").size(), 0u)
      << "removed at the next store";
  EXPECT_EQ(location_->Raw("SELECT * FROM tlbNetDrive").size(), 0u) << "assignments untouched";
}

// Turns the rows into pairs, which compare with ==, so a whole logon answer can be checked in one
// assertion.
std::vector<std::pair<DriveAssignment, LogonRowSource>> Comparable(const std::vector<LogonRow>& rows) {
  std::vector<std::pair<DriveAssignment, LogonRowSource>> comparable;
  for (const LogonRow& row : rows) comparable.emplace_back(row.row, row.source);
  return comparable;
}

// Random changes made to both databases and to a plain model must leave all three alike after every
// step: same ids, same rows, same logon answers.
TEST(StoreBackendsAlike, RandomChangesGiveTheSameAnswersOnBothDatabases) {
  std::string conninfo;
  TESSARY_FRESH_POSTGRES_DATABASE(conninfo);
  const StoreLocation sqlite(Database::kSqlite, "");
  const StoreLocation postgres(Database::kPostgres, conninfo);
  TArchivoLog sqlite_log(sqlite.Dir().dir() + "netdrivebd.log");
  TArchivoLog postgres_log(postgres.Dir().dir() + "netdrivebd.log");
  const std::unique_ptr<AssignmentStore> stores[] = {sqlite.MakeStore(sqlite_log), postgres.MakeStore(postgres_log)};
  for (const auto& store : stores) store->fnActivarAlmacenamiento();

  std::map<std::int64_t, DriveAssignment> model;  // by id
  // Foresees the next id both databases will give. It goes up only on an add and is not set back
  // by deletions or clearing, since ids are not used again.
  std::int64_t next_id = 1;
  // The fixed seed repeats the same changes on each run of a build, so a failing step can be
  // reached again.
  std::mt19937 random(20261218);
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  // Used both as user names and as group names, so one name often matches in both columns. "Ana"
  // beside "ana" would show a comparison that ignores case.
  const std::vector<std::string> names = {"ana", "luis", "ventas", "compras", "Ana"};
  const std::vector<std::string> flags = {"0", "1", "2"};
  const auto random_values = [&] {
    AssignmentValues values = WithOwnAccount(UserRow(pick(names), pick({"J", "K", "Z"}), pick({"\\\\a\\b", "p q"})),
                                             pick({"", "svc"}), pick({"", "clave", "otra clave"}));
    values.ndgroupname = pick(names);
    values.ndenabled = pick(flags);
    values.nddeleted = pick(flags);
    return values;
  };
  // Builds the row the stores should hold for these values, with the password in clear, as the
  // listing gives it.
  const auto row_of = [](std::int64_t id, const AssignmentValues& values) {
    DriveAssignment row;
    row.netdriveid = id;
    row.ndtype = std::stoll(values.ndtype);
    row.ndusername = values.ndusername;
    row.ndgroupname = values.ndgroupname;
    row.ndletter = values.ndletter;
    row.ndpath = values.ndpath;
    row.ndcususr = std::stoll(values.ndcususr);
    row.ndcususer = values.ndcususer;
    row.ndcuspass = values.ndcuspass;
    row.ndenabled = std::stoll(values.ndenabled);
    row.nddeleted = std::stoll(values.nddeleted);
    return row;
  };

  for (int step = 0; step < 300; ++step) {
    // Of the 20 numbers, 9 add, 5 update, 3 delete one row, 2 delete a name and 1 clears
    // everything, so the tables grow between the rare clearings.
    const int operation = static_cast<int>(random() % 20);
    // Runs from 1 to next_id + 1. With next_id at 5 that is 1 to 6, where 5 and 6 have not been
    // given yet, so updates and deletions also meet missing rows.
    const std::int64_t some_id = 1 + static_cast<std::int64_t>(random() % (next_id + 1));
    SCOPED_TRACE("step " + std::to_string(step) + ", operation " + std::to_string(operation));
    if (operation < 9) {
      const AssignmentValues values = random_values();
      for (const auto& store : stores) store->fnAddAssignment(values);
      AssignmentValues added = values;
      added.ndenabled = "1";  // an add leaves the state fields to the table's defaults
      added.nddeleted = "0";
      model[next_id] = row_of(next_id, added);
      ++next_id;
    } else if (operation < 14) {
      const AssignmentValues values = random_values();
      for (const auto& store : stores) store->fnUpdateAssignment(std::to_string(some_id), values);
      // An update of a missing id must not create a row, so the model changes only a row it
      // already has. Unlike an add, it also sets the two state fields.
      if (model.contains(some_id)) model[some_id] = row_of(some_id, values);
    } else if (operation < 17) {
      for (const auto& store : stores) store->fnDeleteAssignment(std::to_string(some_id));
      model.erase(some_id);
    } else if (operation < 19) {
      const std::string name = pick(names);
      for (const auto& store : stores) store->fnDeleteObject(name);
      std::erase_if(model, [&](const auto& entry) {
        return entry.second.ndusername == name || entry.second.ndgroupname == name;
      });
    } else {
      for (const auto& store : stores) store->fnClearStore();
      model.clear();
    }

    // The map is ordered by id, so these rows come in the order the listing must have.
    std::vector<DriveAssignment> active;
    for (const auto& [id, row] : model) {
      if (row.ndenabled == 1 && row.nddeleted == 0) active.push_back(row);
    }
    const std::string user = pick(names);
    // The two picks can be the same name, or the user's name. A group named twice gives its rows
    // twice, and a row can appear both as an own row and as a group row.
    const std::vector<std::string> groups = {pick(names), pick(names)};
    std::vector<LogonRow> logon;
    for (const auto& [id, row] : model) {
      // The own rows are taken from the whole model and not from `active`, since their state does
      // not matter to a logon.
      if (row.ndusername != user) continue;
      DriveAssignment own = row;
      own.ndcuspass.clear();
      logon.push_back({own, LogonRowSource::kOwn});
    }
    for (const std::string& group : groups) {
      for (const DriveAssignment& row : active) {
        if (row.ndgroupname != group) continue;
        DriveAssignment in_group = row;
        in_group.ndcuspass.clear();
        // A row read through a group carries no own account, so the model clears these fields as
        // the stores do.
        in_group.ndcususr = 0;
        in_group.ndcususer.clear();
        logon.push_back({in_group, LogonRowSource::kGroup});
      }
    }
    for (const auto& store : stores) {
      // ASSERT ends the test at the first step that differs; the steps after it would mostly
      // repeat the same difference.
      ASSERT_EQ(store->fnListActive(), active);
      ASSERT_EQ(Comparable(fnLogonRows(*store, user, groups)), Comparable(logon));
    }
  }
}

// The store setting's database must be the one used, and a wrong one never becomes the SQLite file.
TEST(PostgresStore, AMissingServerOrAForeignTableIsLoggedAndRefusesEverything) {
  std::string conninfo;
  TESSARY_FRESH_POSTGRES_DATABASE(conninfo);
  // Has the right name but only two columns, and ndtype is text where the store needs bigint.
  PostgresRawQuery(conninfo, "CREATE TABLE tlbNetDrive (netdriveid BIGINT, ndtype TEXT)");
  TempDir dir;
  const struct {
    const char* what;
    std::string conninfo;
    std::string message_part;
  } cases[] = {
      {"no server", "postgresql:///store?host=" + dir.dir() + "nowhere&user=tessary&password=hidden-word",
       "connection to server on socket"},
      {"a foreign table", conninfo, "has the columns (netdriveid bigint, ndtype text); this server needs (netdriveid "
                                    "bigint, ndtype bigint, ndusername text"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.what);
    // A log for each case, so the count of one line below is not disturbed by the case before.
    const std::string log_file = dir.dir() + test_case.what + ".log";
    TArchivoLog log(log_file);
    AssignmentStore store(dir.dir(), fnMakePostgresStoreBackend(test_case.conninfo), log);
    // Opening does not throw when it fails. The failure is logged, and each later operation throws
    // EStoreError.
    store.fnActivarAlmacenamiento();
    const std::vector<std::string> lines = fnLogMessages(log_file);
    ASSERT_EQ(lines.size(), 1u);
    // The two cases fail in different ways, so either error name is accepted here; the message
    // part checked next tells them apart.
    EXPECT_TRUE(lines[0].starts_with("EStoreError error raised, con mensaje : ") ||
                lines[0].starts_with("EPostgresUnreachable error raised, con mensaje : "))
        << lines[0];
    EXPECT_NE(lines[0].find(test_case.message_part), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("hidden-word"), std::string::npos) << "the password is never logged";
    EXPECT_THROW(store.fnListActive(), EStoreError);
    EXPECT_THROW(store.fnAddAssignment(UserRow("ana", "K", "p")), EStoreError);
    EXPECT_THROW(fnOwnRows(store, "ana"), EStoreError);
    EXPECT_THROW(store.fnClearStore(), EStoreError);
    EXPECT_FALSE(std::filesystem::exists(store.DatabasePath())) << "no SQLite file in its place";
  }
  // Querying the two-column table still works and finds no rows, so the refused additions did not
  // reach it.
  EXPECT_EQ(PostgresRawQuery(conninfo, "SELECT * FROM tlbNetDrive").size(), 0u) << "the foreign table untouched";
}

// While the database is down every operation fails, and nothing it refused appears later; once it
// is back the same store works again, without being opened anew.
TEST(PostgresStore, WorksAgainWhenTheDatabaseIsBack) {
  std::string conninfo;
  TESSARY_FRESH_POSTGRES_DATABASE(conninfo);
  // This server is shared with other tests, so it must be running again before this one ends.
  test::PostgresServer& server = *test::fnSharedPostgres();
  TempDir dir;
  TArchivoLog log(dir.dir() + "netdrivebd.log");
  AssignmentStore store(dir.dir(), fnMakePostgresStoreBackend(conninfo), log);
  store.fnActivarAlmacenamiento();
  store.fnAddAssignment(UserRow("ana", "K", "p"));
  // UserRow puts "ana" in both the user and the group field, so the single record is read once as
  // an own row and once through the group.
  ASSERT_EQ(fnLogonRows(store, "ana", {"ana"}).size(), 2u);  // own and group row; a reading connection kept

  server.Stop();
  // EXPECT and not ASSERT until the server is started again: an ASSERT that failed here would
  // leave the test with the server stopped.
  EXPECT_THROW(store.fnAddAssignment(UserRow("ana", "L", "p")), EStoreError);
  EXPECT_THROW(fnLogonRows(store, "ana", {"ana"}), EStoreError);
  EXPECT_THROW(store.fnListActive(), EStoreError);
  server.Start();

  // The first reading after the restart has to succeed at once, although the connection kept from
  // before was cut by the stop.
  EXPECT_EQ(fnOwnRows(store, "ana").size(), 1u) << "the refused row was not kept";
  store.fnAddAssignment(UserRow("ana", "M", "p"));
  std::vector<std::string> letters;
  for (const DriveAssignment& row : store.fnListActive()) letters.push_back(row.ndletter);
  EXPECT_EQ(letters, (std::vector<std::string>{"K", "M"}));
}

TEST(PostgresStore, MakesTheTableWithTheRecordsColumnsIndexesAndASequence) {
  std::string conninfo;
  TESSARY_FRESH_POSTGRES_DATABASE(conninfo);
  TempDir dir;
  TArchivoLog log(dir.dir() + "netdrivebd.log");
  AssignmentStore store(dir.dir(), fnMakePostgresStoreBackend(conninfo), log);
  store.fnActivarAlmacenamiento();
  // The table is looked up in lower case because PostgreSQL folds names written without quotes.
  // Each result row holds name, type, nullability, default and identity, in that order.
  const auto columns = PostgresRawQuery(
      conninfo,
      "SELECT column_name, data_type, is_nullable, column_default, is_identity FROM information_schema.columns"
      " WHERE table_name = 'tlbnetdrive' ORDER BY ordinal_position");
  ASSERT_EQ(columns.size(), kAssignmentFieldCount);
  // The columns must stand in the order of kAssignmentSchema, because each is compared with the
  // field at its own place.
  for (std::size_t place = 0; place < kAssignmentFieldCount; ++place) {
    const AssignmentColumn& field = kAssignmentSchema[place];
    SCOPED_TRACE(std::string(field.column));
    EXPECT_EQ(columns[place][0], std::string(field.column));
    EXPECT_EQ(columns[place][1], field.kind == FieldKind::kText ? "text" : "bigint");
    // Integer columns refuse NULL, while text columns allow it.
    EXPECT_EQ(columns[place][2], field.kind == FieldKind::kInteger ? "NO" : "YES");
  }
  EXPECT_EQ(columns[0][4], "YES") << "ids from the column's sequence";
  // Places 9 and 10 hold the defaults that put a newly added row in force: 1 for enabled and 0 for
  // deleted.
  EXPECT_EQ(columns[9][3], "1");
  EXPECT_EQ(columns[10][3], "0");
  const auto indexes = PostgresRawQuery(
      conninfo, "SELECT indexname, indexdef FROM pg_indexes WHERE tablename = 'tlbnetdrive' ORDER BY indexname");
  // Sorted by name, the two indexes for users and groups come first. The third is only counted.
  ASSERT_EQ(indexes.size(), 3u);
  EXPECT_EQ(indexes[0][0], "indice-nombre-grupo");
  EXPECT_NE(indexes[0][1].value_or("").find("(ndgroupname)"), std::string::npos);
  EXPECT_EQ(indexes[1][0], "indice-nombre-usuario");
  EXPECT_NE(indexes[1][1].value_or("").find("(ndusername)"), std::string::npos);

  // A second server starting on the made table takes it as it is.
  TArchivoLog second_log(dir.dir() + "second.log");
  AssignmentStore second(dir.dir(), fnMakePostgresStoreBackend(conninfo), second_log);
  second.fnActivarAlmacenamiento();
  // Written through the first store and read through the second, which shows that both work on the
  // same table.
  store.fnAddAssignment(UserRow("ana", "K", "p"));
  EXPECT_EQ(fnOwnRows(second, "ana").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(store.DatabasePath()));
}

}  // namespace
}  // namespace tessary
