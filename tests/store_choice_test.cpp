/*
 * Checks how the text of the store setting picks the database behind the assignment store and the
 * report table. An empty text leads to the SQLite file, a postgresql address to that server, and a
 * text naming neither raises EStoreError while the backend is being made. The store tests activate
 * an AssignmentStore and then read the log file, because activation reports a failure there
 * instead of throwing.
 */
#include "server/store/store_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "server/store/assignment_store.h"
#include "system/archivo_log.h"
#include "tests/log_messages.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

TEST(StoreChoice, AnEmptySettingIsTheSqliteFile) {
  TempDir dir;
  TArchivoLog log(dir.dir() + "netdrivebd.log");
  const std::string path = dir.dir() + AssignmentStore::kDatabaseFileName;
  AssignmentStore store(dir.dir(), fnMakeStoreBackend("", path), log);
  store.fnActivarAlmacenamiento();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(fnLogMessages(dir.path() / "netdrivebd.log"), std::vector<std::string>{"Base de datos local abierto: " + path});
}

TEST(StoreChoice, ASettingNamingNoDatabaseIsRefusedWithoutRepeatingIt) {
  for (const char* setting : {"mysql://u:secreto@h/db", "sqlite", "host=db password=secreto", "POSTGRESQL://x"}) {
    SCOPED_TRACE(setting);
    // The unary plus turns both lambdas into function pointers of one type, which the braced list
    // needs to deduce its element type.
    for (const auto& make : {+[](std::string_view s) { fnMakeStoreBackend(s, "/nowhere/netdrivebd.db3"); },
                             +[](std::string_view s) { fnMakeReportTable(s, "/nowhere/netdrivebd.db3"); }}) {
      try {
        make(setting);
        ADD_FAILURE() << "taken";
      } catch (const EStoreError& error) {
        EXPECT_EQ(std::string(error.what()).find("secreto"), std::string::npos) << error.what();
      }
    }
  }
}

TEST(StoreChoice, APostgresAddressMakesNoSqliteFileEvenWhenItFails) {
  TempDir dir;
  TArchivoLog log(dir.dir() + "netdrivebd.log");
  const std::string path = dir.dir() + AssignmentStore::kDatabaseFileName;
  // The host is a path under the temporary folder that nobody creates, so PostgreSQL's client
  // looks for a socket there and fails without any network.
  const std::string setting = "postgresql:///store?host=" + dir.dir() + "none&user=u&password=secreto";
  AssignmentStore store(dir.dir(), fnMakeStoreBackend(setting, path), log);
  store.fnActivarAlmacenamiento();
  EXPECT_THROW(store.fnListActive(), EStoreError);
  // Making the table and listing it share one expectation, so either step may throw.
  EXPECT_THROW(fnMakeReportTable(setting, path)->fnList(0), std::exception);
  EXPECT_FALSE(std::filesystem::exists(path));
  const std::vector<std::string> lines = fnLogMessages(dir.path() / "netdrivebd.log");
  // Activation and two failed reads leave one line between them; the assert also guards the
  // indexing below.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("error raised"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("secreto"), std::string::npos) << lines[0];
}

TEST(StoreChoice, AnUnusableStoreLogsItsReasonAndRefusesEverything) {
  TempDir dir;
  TArchivoLog log(dir.dir() + "netdrivebd.log");
  AssignmentStore store(dir.dir(), fnUnusableStoreBackend("/etc/tessary/server.conf [server] store: unreadable"), log);
  store.fnActivarAlmacenamiento();
  // Read before the refused calls, so this line comes from activation alone.
  EXPECT_EQ(fnLogMessages(dir.path() / "netdrivebd.log"),
            std::vector<std::string>{
                "EStoreError error raised, con mensaje : /etc/tessary/server.conf [server] store: unreadable"});
  EXPECT_THROW(store.fnListActive(), EStoreError);
  EXPECT_THROW(store.fnAddAssignment({}), EStoreError);
  EXPECT_THROW(store.fnDeleteObject("x"), EStoreError);
  const auto reports = fnUnusableReportTable("unreadable");
  EXPECT_THROW(reports->fnList(0), EStoreError);
  EXPECT_FALSE(std::filesystem::exists(store.DatabasePath()));
}

}  // namespace
}  // namespace tessary
