// Several servers' stores on one PostgreSQL database: each sees what the others change at once, and
// each loses the database and gets it back by itself, saying so once each way.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/store/assignment_store.h"
#include "server/store/postgres_store_backend.h"
#include "system/archivo_log.h"
#include "tests/log_messages.h"
#include "tests/logon_rows.h"
#include "tests/postgres_raw.h"
#include "tests/postgres_server.h"
#include "tests/prerequisite.h"
#include "tests/store_fixture.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// One server's store on the shared database, with its own system folder and log.
struct ServerStore {
  explicit ServerStore(const std::string& conninfo)
      : log(dir.dir() + "netdrivebd.log"), store(dir.dir(), fnMakePostgresStoreBackend(conninfo), log) {
    store.fnActivarAlmacenamiento();
  }
  std::vector<std::string> LogLines() const { return fnLogMessages(dir.path() / "netdrivebd.log"); }

  TempDir dir;
  TArchivoLog log;
  AssignmentStore store;
};

class SharedPostgresStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(server_ = test::fnSharedPostgres());
    if (server_ == nullptr) TESSARY_PREREQUISITE_MISSING("PostgreSQL (initdb, pg_ctl) is not installed");
    conninfo_ = server_->NewDatabase();
  }

  test::PostgresServer* server_ = nullptr;
  std::string conninfo_;
};

std::vector<std::string> GroupLetters(AssignmentStore& store, const std::string& user,
                                      const std::vector<std::string>& groups) {
  std::vector<std::string> letters;
  for (const LogonRow& row : fnLogonRows(store, user, groups)) letters.push_back(row.row.ndletter);
  return letters;
}

AssignmentValues GroupRow(const std::string& group, const std::string& letter) {
  AssignmentValues values = UserRow(group, letter, "\\\\fs\\" + letter);
  values.ndtype = "1";
  values.ndgroupname = group;
  return values;
}

TEST_F(SharedPostgresStore, AChangeThroughOneServerIsSeenByTheNextLogonOnTheOther) {
  ServerStore first(conninfo_);
  ServerStore second(conninfo_);
  first.store.fnAddAssignment(GroupRow("ventas", "S"));
  first.store.fnAddAssignment(UserRow("ana", "K", "p"));
  // Read twice on the second: its group rows are kept after the first reading.
  ASSERT_EQ(GroupLetters(second.store, "ana", {"ventas"}), (std::vector<std::string>{"K", "S"}));
  ASSERT_EQ(GroupLetters(second.store, "ana", {"ventas"}), (std::vector<std::string>{"K", "S"}));

  const std::string id = std::to_string(fnActiveGroupRows(first.store, "ventas").at(0).netdriveid);
  AssignmentValues edited = GroupRow("ventas", "T");
  first.store.fnUpdateAssignment(id, edited);
  EXPECT_EQ(GroupLetters(second.store, "ana", {"ventas"}), (std::vector<std::string>{"K", "T"})) << "an edit";
  first.store.fnAddAssignment(GroupRow("ventas", "U"));
  EXPECT_EQ(GroupLetters(second.store, "ana", {"ventas"}), (std::vector<std::string>{"K", "T", "U"})) << "an add";
  edited.ndenabled = "0";
  first.store.fnUpdateAssignment(id, edited);
  EXPECT_EQ(GroupLetters(second.store, "ana", {"ventas"}), (std::vector<std::string>{"K", "U"})) << "switched off";
  first.store.fnDeleteObject("ventas");
  EXPECT_EQ(GroupLetters(second.store, "ana", {"ventas"}), (std::vector<std::string>{"K"})) << "the group deleted";
  second.store.fnAddAssignment(GroupRow("ventas", "V"));
  EXPECT_EQ(GroupLetters(first.store, "ana", {"ventas"}), (std::vector<std::string>{"K", "V"})) << "the other way";
  PostgresRawQuery(conninfo_, "TRUNCATE tlbNetDrive");
  EXPECT_TRUE(GroupLetters(first.store, "ana", {"ventas"}).empty()) << "another program's truncation";
  EXPECT_TRUE(GroupLetters(second.store, "ana", {"ventas"}).empty());
}

// The count of changes is what lets a server keep group rows: a change made without counting (the
// trigger switched off for one session) is not seen by a reader that has the group's rows already,
// and is seen by the next reading after any counted change.
TEST_F(SharedPostgresStore, GroupRowsAreKeptUntilTheCountOfChangesMoves) {
  ServerStore reader(conninfo_);
  reader.store.fnAddAssignment(GroupRow("ventas", "S"));
  ASSERT_EQ(GroupLetters(reader.store, "", {"ventas"}), std::vector<std::string>{"S"});
  PostgresRawQuery(conninfo_, "SET session_replication_role = replica; UPDATE tlbNetDrive SET ndletter = 'X'");
  EXPECT_EQ(GroupLetters(reader.store, "", {"ventas"}), std::vector<std::string>{"S"}) << "kept, not read again";
  EXPECT_EQ(fnOwnRows(reader.store, "ventas").at(0).ndletter, "X") << "a user's own rows are always read";
  const auto count = [&] { return PostgresRawQuery(conninfo_, "SELECT version FROM tlbStoreVersion").at(0).at(0); };
  const auto before = count();
  PostgresRawQuery(conninfo_, "UPDATE tlbNetDrive SET ndpath = ndpath WHERE false");
  EXPECT_NE(count(), before) << "every statement on the table counts, whatever it touched";
  EXPECT_EQ(GroupLetters(reader.store, "", {"ventas"}), std::vector<std::string>{"X"});
}

// A database made by an older server, with no counter yet, gets one at the next start; a counter
// whose trigger was dropped is refused rather than left to serve stale rows.
TEST_F(SharedPostgresStore, TheCounterIsMadeWhenMissingAndItsTriggerChecked) {
  { ServerStore maker(conninfo_); }
  PostgresRawQuery(conninfo_, "DROP TABLE tlbStoreVersion; DROP FUNCTION tessary_count_change() CASCADE");
  {
    ServerStore again(conninfo_);
    again.store.fnAddAssignment(GroupRow("ventas", "S"));
    EXPECT_EQ(PostgresRawQuery(conninfo_, "SELECT version FROM tlbStoreVersion").at(0).at(0), "1");
  }
  PostgresRawQuery(conninfo_, "DROP TRIGGER tessary_count_change ON tlbNetDrive");
  ServerStore refused(conninfo_);
  const std::vector<std::string> lines = refused.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("has no enabled trigger tessary_count_change"), std::string::npos) << lines[0];
  EXPECT_THROW(fnActiveGroupRows(refused.store, "ventas"), EStoreError);
}

// Random changes through either server or another program, and logons on both, against a plain model
// of the table: every logon on either server gives the model's group rows after every step.
TEST_F(SharedPostgresStore, RandomChangesAnywhereAreSeenByLogonsOnEveryServer) {
  ServerStore first(conninfo_);
  ServerStore second(conninfo_);
  AssignmentStore* const stores[] = {&first.store, &second.store};
  struct Row {
    std::string group;
    std::string letter;
    bool active;
  };
  std::map<std::int64_t, Row> model;
  std::int64_t next_id = 1;
  std::mt19937 random(20261219);
  const std::vector<std::string> groups = {"ventas", "compras", "it"};
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int step = 0; step < 200; ++step) {
    const int operation = static_cast<int>(random() % 10);
    AssignmentStore& through = *stores[random() % 2];
    const std::int64_t some_id = 1 + static_cast<std::int64_t>(random() % next_id);
    const std::string group = pick(groups);
    const std::string letter(1, static_cast<char>('D' + random() % 20));
    SCOPED_TRACE("step " + std::to_string(step) + ", operation " + std::to_string(operation));
    if (operation < 4) {
      through.fnAddAssignment(GroupRow(group, letter));
      model[next_id++] = {group, letter, true};
    } else if (operation < 6) {
      AssignmentValues values = GroupRow(group, letter);
      values.ndenabled = random() % 3 == 0 ? "0" : "1";
      through.fnUpdateAssignment(std::to_string(some_id), values);
      if (model.contains(some_id)) model[some_id] = {group, letter, values.ndenabled == "1"};
    } else if (operation < 8) {
      through.fnDeleteAssignment(std::to_string(some_id));
      model.erase(some_id);
    } else if (operation < 9) {
      // Another program moves a row to another group.
      PostgresRawQuery(conninfo_, "UPDATE tlbNetDrive SET ndgroupname = '" + group +
                                      "' WHERE netdriveid = " + std::to_string(some_id));
      if (model.contains(some_id)) model[some_id].group = group;
    }  // else: no change; the kept rows must stand
    for (AssignmentStore* store : stores) {
      const std::vector<std::string> asked = {pick(groups), pick(groups)};
      std::vector<std::string> expected;
      for (const std::string& name : asked) {
        for (const auto& [id, row] : model) {
          if (row.active && row.group == name) expected.push_back(row.letter);
        }
      }
      ASSERT_EQ(GroupLetters(*store, "", asked), expected);
    }
  }
}

TEST_F(SharedPostgresStore, ADatabaseLostAndBackIsLoggedOnceEachWayAndNothingRefusedIsKept) {
  ServerStore first(conninfo_);
  ServerStore second(conninfo_);
  first.store.fnAddAssignment(UserRow("ana", "K", "p"));
  ASSERT_EQ(fnLogonRows(second.store, "ana", {"ana"}).size(), 2u);
  const std::size_t lines_before = first.LogLines().size();

  server_->Stop();
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_THROW(first.store.fnAddAssignment(UserRow("ana", "L", "p")), EStoreError);
    EXPECT_THROW(fnLogonRows(first.store, "ana", {"ana"}), EStoreError);
    EXPECT_THROW(fnLogonRows(second.store, "ana", {"ana"}), EStoreError);
  }
  server_->Start();
  EXPECT_EQ(GroupLetters(first.store, "ana", {}), std::vector<std::string>{"K"}) << "the refused row was not kept";
  EXPECT_EQ(GroupLetters(second.store, "ana", {"ana"}), (std::vector<std::string>{"K", "K"}));
  EXPECT_EQ(GroupLetters(second.store, "ana", {"ana"}), (std::vector<std::string>{"K", "K"}));

  for (const ServerStore* server : {&first, &second}) {
    const std::vector<std::string> lines = server->LogLines();
    std::vector<std::string> health;
    for (std::size_t i = lines_before; i < lines.size(); ++i) {
      if (lines[i].starts_with("Database ")) health.push_back(lines[i].substr(0, lines[i].find(':')));
    }
    EXPECT_EQ(health, (std::vector<std::string>{"Database lost", "Database back"}));
  }
}

// A server whose database is not there when it starts opens the store by itself once it is.
TEST_F(SharedPostgresStore, AStoreStartedWithoutItsDatabaseOpensWhenItIsBack) {
  { ServerStore maker(conninfo_); }
  server_->Stop();
  ServerStore late(conninfo_);
  EXPECT_THROW(fnLogonRows(late.store, "ana", {"ana"}), EStoreError);
  EXPECT_THROW(late.store.fnAddAssignment(UserRow("ana", "K", "p")), EStoreError);
  server_->Start();
  late.store.fnAddAssignment(UserRow("ana", "K", "p"));
  EXPECT_EQ(GroupLetters(late.store, "ana", {}), std::vector<std::string>{"K"});
  const std::vector<std::string> lines = late.LogLines();
  ASSERT_EQ(lines.size(), 3u) << "the start's failure, the return, the opening";
  EXPECT_TRUE(lines[0].starts_with("EPostgresUnreachable error raised, con mensaje : ")) << lines[0];
  EXPECT_EQ(lines[1], "Database back");
  EXPECT_TRUE(lines[2].starts_with("Base de datos PostgreSQL abierta: ")) << lines[2];
}

}  // namespace
}  // namespace tessary
