// The drives of a user with the groups a real directory lists: slapd with Active Directory-shaped
// accounts, and the same domain as a directory file.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>

#include "directory/file_directory.h"
#include "directory/ldap_directory.h"
#include "server/http/drive_resolution.h"
#include "server/http/http_handler.h"
#include "tests/directory/test_directories.h"
#include "tests/served_request.h"
#include "tests/store_fixture.h"

namespace tessary::test {
namespace {

enum class Backend { Ldap, File };

// One record of an answer: its netdriveid and whether it is a full record (11 fields) or a group
// record (8 fields).
struct Record {
  std::int64_t id;
  bool full;
  bool operator==(const Record&) const = default;
};
using Records = std::vector<Record>;

void PrintTo(const Record& record, std::ostream* out) { *out << record.id << (record.full ? " full" : " group"); }

// Splits a drivebyuser body into its records; fails the test on a body of another shape.
Records ReadAnswer(const std::string& body) {
  Records records;
  if (body.empty()) return records;
  std::vector<std::string> pieces{""};
  for (const char c : body) {
    if (c == '|') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  EXPECT_EQ(pieces.front(), "VIDIRAZ2015");
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    const auto fields = std::count(pieces[i].begin(), pieces[i].end(), ';') + 1;
    EXPECT_TRUE(fields == 11 || fields == 8) << pieces[i];
    records.push_back({std::stoll(pieces[i].substr(0, pieces[i].find(';'))), fields == 11});
  }
  return records;
}

class DriveResolutionDirectoryTest : public StoreFixture, public ::testing::WithParamInterface<Backend> {
 protected:
  DriveResolutionDirectoryTest() {
    if (GetParam() == Backend::Ldap) {
      directory_ = std::make_unique<LdapDirectory>(CorpLdapSettings(SharedSlapd()), kTestDomain);
    } else {
      const std::string path = dir_.dir() + "directory.txt";
      std::ofstream(path) << CorpDirectoryFile();
      directory_ = std::make_unique<FileDirectory>(path, kTestDomain);
    }
  }

  // `domain`: the domain's short name, lower-cased, as the service reads it.
  std::string Drives(std::string_view user, std::string_view domain = "corp") {
    return fnDrivesByUser(store_, directory_.get(), domain, user);
  }

  // Adds a row for `name` in both name columns (as the console writes it), then sets its state.
  std::int64_t AddStateRow(const std::string& type, const std::string& name, const std::string& letter,
                           const std::string& enabled, const std::string& deleted) {
    AssignmentValues values = UserRow(name, letter, "\\\\fs\\" + name);
    values.ndtype = type;
    const std::int64_t id = AddRow(values);
    if (enabled != "1" || deleted != "0") {
      values.ndenabled = enabled;
      values.nddeleted = deleted;
      store_.fnUpdateAssignment(std::to_string(id), values);
    }
    return id;
  }
  std::int64_t AddGroupRow(const std::string& group, const std::string& letter, const std::string& enabled = "1",
                           const std::string& deleted = "0") {
    return AddStateRow("1", group, letter, enabled, deleted);
  }
  std::int64_t AddOwnRow(const std::string& user, const std::string& letter, const std::string& enabled = "1",
                         const std::string& deleted = "0") {
    return AddStateRow("0", user, letter, enabled, deleted);
  }

  std::unique_ptr<Directory> directory_;
};

TEST_P(DriveResolutionDirectoryTest, OwnRecordsThenActiveGroupRecordsInTheDirectorysOrder) {
  // alice: direct member of Sales then IT, primary group Domain Users.
  const auto domain_users = AddGroupRow("domain users", "U");
  const auto own_off = AddOwnRow("alice", "K", "0", "0");
  const auto it = AddGroupRow("it", "T");
  const auto sales = AddGroupRow("sales", "S");
  AddGroupRow("sales", "X", "0", "0");       // switched off
  AddGroupRow("sales", "Y", "1", "1");       // deleted
  AddGroupRow("Sales", "W");                 // stored with a capital letter: never matches
  AddGroupRow("all staff", "A");             // holds Sales, not alice: nested groups are not followed
  const auto own_deleted = AddOwnRow("alice", "M", "1", "1");
  const auto sales_later = AddGroupRow("sales", "R");

  EXPECT_EQ(ReadAnswer(Drives("alice")), (Records{{own_off, true},
                                                  {own_deleted, true},
                                                  {sales, false},
                                                  {sales_later, false},
                                                  {it, false},
                                                  {domain_users, false}}));
}

TEST_P(DriveResolutionDirectoryTest, AnAssignmentNamingTheUserAndItsGroupComesTwice) {
  // helpdesk is a direct member of the group HelpDesk.
  const auto both = AddOwnRow("helpdesk", "H");
  EXPECT_EQ(ReadAnswer(Drives("helpdesk")), (Records{{both, true}, {both, false}}));
}

TEST_P(DriveResolutionDirectoryTest, EveryOneOfManyGroupsContributes) {
  Records expected;
  for (const char* group : {"g01", "g02", "g03", "g04", "g05", "g06"}) expected.push_back({AddGroupRow(group, "G"), false});
  expected.push_back({AddGroupRow("domain users", "U"), false});
  EXPECT_EQ(ReadAnswer(Drives("many")), expected);
}

TEST_P(DriveResolutionDirectoryTest, UnknownUserOrNoDomainGivesOwnRecordsOnly) {
  const auto sales = AddGroupRow("sales", "S");
  const auto own = AddOwnRow("alice", "K");
  const auto stranger = AddOwnRow("stranger", "K");
  EXPECT_EQ(ReadAnswer(Drives("alice", "")), (Records{{own, true}})) << "a machine in no domain";
  EXPECT_EQ(ReadAnswer(Drives("alice", "other")), (Records{{own, true}}));
  EXPECT_EQ(ReadAnswer(Drives("stranger")), (Records{{stranger, true}}));
  EXPECT_EQ(Drives("nobody"), "");
  EXPECT_EQ(ReadAnswer(Drives("ALICE")), (Records{{sales, false}}))
      << "own rows match the name exactly; the directory finds ALICE as alice";
}

TEST_P(DriveResolutionDirectoryTest, FilterSyntaxInTheUserNameReachesNoOnesGroups) {
  AddGroupRow("sales", "S");
  const auto domain_users = AddGroupRow("domain users", "U");
  const auto finance = AddGroupRow("finance team", "F");
  const std::string hostile[] = {"*", "al*", "*)(|(objectClass=*", "alice)", "\\2a", std::string("alice\0", 6)};
  for (const std::string& name : hostile) {
    EXPECT_EQ(Drives(name), "") << name;
  }
  // The account whose name is full of filter syntax gets exactly its own groups.
  EXPECT_EQ(ReadAnswer(Drives("we*ird(1)\\x")), (Records{{finance, false}, {domain_users, false}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, DriveResolutionDirectoryTest, ::testing::Values(Backend::Ldap, Backend::File),
                         [](const auto& backend) { return backend.param == Backend::Ldap ? "Ldap" : "File"; });

class DriveResolutionLdapTest : public StoreFixture {
 protected:
  SlapdServer& server_ = SharedSlapd();
  LdapSettings settings_ = CorpLdapSettings(server_);
};

TEST_F(DriveResolutionLdapTest, DirectoryStoppedBetweenTwoRequestsGivesOwnRecordsThenGroupsAgain) {
  LdapDirectory directory(settings_, kTestDomain);
  AssignmentValues values = UserRow("sales", "S", "\\\\fs\\sales");
  values.ndtype = "1";
  const auto sales = AddRow(values);
  const auto own = AddRow(UserRow("alice", "K", "\\\\fs\\alice"));

  const Records full{{own, true}, {sales, false}};
  EXPECT_EQ(ReadAnswer(fnDrivesByUser(store_, &directory, "corp", "alice")), full);
  server_.Stop();
  const Records while_stopped = ReadAnswer(fnDrivesByUser(store_, &directory, "corp", "alice"));
  server_.Start();
  EXPECT_EQ(while_stopped, (Records{{own, true}}));
  EXPECT_EQ(ReadAnswer(fnDrivesByUser(store_, &directory, "corp", "alice")), full);
}

TEST_F(DriveResolutionLdapTest, AMembershipThatIsNoGroupFailsTheWholeAnswer) {
  settings_.member_of_attribute = "seeAlso";  // victor's seeAlso names Sales, then the user alice
  LdapDirectory directory(settings_, kTestDomain);
  AddRow(UserRow("victor", "K", "\\\\fs\\victor"));
  const HttpAnswer answer = fnServed(fnParseRequest("GET", "/drivebyuser.html?username=victor"),
                                     HandlerContext{store_, log_, &directory, "corp"});
  EXPECT_EQ(answer.body, "");
  EXPECT_EQ(answer.ContentType(), "text/html; charset=ISO-8859-1");
  EXPECT_EQ(LastLogMessage(), "drivebyuser.html cn=alice,ou=Users,dc=corp,dc=example is listed among the groups of "
                              "cn=victor,ou=Users,dc=corp,dc=example but is not a group");
}

}  // namespace
}  // namespace tessary::test
