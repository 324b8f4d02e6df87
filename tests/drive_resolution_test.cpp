/*
 * Checks the drive list built for one user from the store's rows and the groups a directory names.
 * Most tests add rows through the store fixture, call fnDrivesByUser and compare the whole text: a
 * token, then the user's own rows as full records, then the rows of each group as shorter ones.
 * Others go through the HTTP handler to see how a failing directory or a replaced key file changes
 * the answer. Row ids are given by the store, so expected texts are put together from the ids that
 * AddRow returned.
 */
#include "server/http/drive_resolution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "directory/directory.h"
#include "directory/file_directory.h"
#include "server/http/http_handler.h"
#include "tests/file_bytes.h"
#include "tests/served_request.h"
#include "tests/store_fixture.h"

namespace tessary {
namespace {

// A row with the group's name in both name columns, as UserRow fills them, but of type 1, which
// comes out as the second field of its record.
AssignmentValues GroupRow(const std::string& group, const std::string& letter, const std::string& path) {
  AssignmentValues values = UserRow(group, letter, path);
  values.ndtype = "1";
  return values;
}

// The store and a directory file of the domain "contoso" beside it.
class DriveResolutionTest : public StoreFixture {
 protected:
  DriveResolutionTest() {
    WriteFileBytes(directory_file_,
                   "group Ventas\ngroup vacio\ngroup Contables\ngroup soporte\ngroup pat\n"
                   "user ana: Ventas, vacio, Contables, soporte\n"
                   "user eva: Ventas\n"
                   "user pat: pat\n");
  }

  std::string Drives(const std::string& user_name) { return fnDrivesByUser(store_, &directory_, "contoso", user_name); }

  // The update takes a whole set of values, not just the two flags, so callers pass the ones the
  // row was added with. They are taken by value, which leaves the caller's copy unchanged.
  void SetState(std::int64_t id, AssignmentValues values, const std::string& enabled, const std::string& deleted) {
    values.ndenabled = enabled;
    values.nddeleted = deleted;
    store_.fnUpdateAssignment(std::to_string(id), values);
  }
  static std::string Id(std::int64_t id) { return std::to_string(id); }

  const std::filesystem::path directory_file_ = dir_.path() / "directory.txt";
  // Built before the constructor's body writes the file, so the tests count on the directory
  // reading it when asked and not when constructed. It must stay declared after directory_file_,
  // whose path it uses.
  FileDirectory directory_{directory_file_.string(), "contoso"};
};

TEST_F(DriveResolutionTest, OwnFullRecordsThenGroupRecordsInTheDirectorysOrder) {
  const AssignmentValues own_values = UserRow("ana", "K", "\\\\fs\\ana");
  const auto own = AddRow(own_values);
  SetState(own, own_values, "0", "0");  // switched off: still the user's own
  // Added before the ventas row and so with the earlier id, yet expected after it: groups follow
  // the order of ana's line in the directory file, where Ventas comes before soporte.
  const auto soporte = AddRow(GroupRow("soporte", "T", "\\\\fs\\soporte"));
  const auto ventas = AddRow(GroupRow("ventas", "S", "\\\\fs\\ventas "));
  const AssignmentValues off_values = GroupRow("ventas", "U", "\\\\fs\\off");
  SetState(AddRow(off_values), off_values, "0", "0");
  const AssignmentValues deleted_values = GroupRow("ventas", "V", "\\\\fs\\deleted");
  SetState(AddRow(deleted_values), deleted_values, "1", "1");
  // Not in the expected answer although ana belongs to Contables. The directory's names are looked
  // up in lower case, so "Ventas" finds rows stored as "ventas", while a row stored with a capital
  // is not found.
  AddRow(GroupRow("Contables", "W", "\\\\fs\\capital"));

  // A full record has eleven fields, among them the account flag, name and password; a group
  // record has eight and leaves those three out. The disabled own row is listed with 0;0 at its
  // end, but the disabled and the deleted ventas rows are absent.
  EXPECT_EQ(Drives("ana"),
            "VIDIRAZ2015|" + Id(own) + ";0;ana;ana;K;\\\\fs\\ana;0;;;0;0|" +  // full record
                Id(ventas) + ";1;ventas;ventas;S;\\\\fs\\ventas ;1;0|" +      // group records, as stored
                Id(soporte) + ";1;soporte;soporte;T;\\\\fs\\soporte;1;0|");
}

TEST_F(DriveResolutionTest, AnAssignmentNamingTheUserAndOneOfItsGroupsComesTwice) {
  const auto both = AddRow(UserRow("pat", "K", "\\\\fs\\k"));  // "pat" in both name columns
  // The same id appears first as the user's own full record, then as a group record. The type
  // stays 0 in both, since it is the row's own value and does not tell which lookup found it.
  EXPECT_EQ(Drives("pat"),
            "VIDIRAZ2015|" + Id(both) + ";0;pat;pat;K;\\\\fs\\k;0;;;1;0|" + Id(both) + ";0;pat;pat;K;\\\\fs\\k;1;0|");
}

TEST_F(DriveResolutionTest, WithoutDirectoryOrGroupsOnlyOwnRecordsComeBack) {
  const auto own = AddRow(UserRow("eva", "K", "\\\\fs\\k"));
  const auto stranger = AddRow(UserRow("bea", "L", "\\\\fs\\l"));
  AddRow(GroupRow("ventas", "S", "\\\\fs\\s"));
  const std::string own_only = "VIDIRAZ2015|" + Id(own) + ";0;eva;eva;K;\\\\fs\\k;0;;;1;0|";
  EXPECT_EQ(fnDrivesByUser(store_, nullptr, "contoso", "eva"), own_only) << "no directory";
  EXPECT_EQ(fnDrivesByUser(store_, &directory_, "", "eva"), own_only) << "a machine in no domain";
  EXPECT_EQ(fnDrivesByUser(store_, &directory_, "fabrikam", "eva"), own_only) << "another domain";
  EXPECT_EQ(Drives("bea"), "VIDIRAZ2015|" + Id(stranger) + ";0;bea;bea;L;\\\\fs\\l;0;;;1;0|")
      << "a user the directory does not know";
  // With no record at all the answer is empty, without even the token.
  EXPECT_EQ(fnDrivesByUser(store_, nullptr, "contoso", "nadie"), "");
}

// A directory that answers `groups` after running `meanwhile`, as if the store changed while the
// directory was slow to answer.
class SlowDirectory : public Directory {
 public:
  SlowDirectory(std::vector<std::string> groups, std::function<void()> meanwhile)
      : groups_(std::move(groups)), meanwhile_(std::move(meanwhile)) {}
  // The change runs inside the call, before the groups are returned, so it falls exactly between
  // the question and the answer.
  std::vector<std::string> ListUserGroups(std::string_view, std::string_view) override {
    meanwhile_();
    return groups_;
  }
  std::vector<std::string> ListDomainObjects(std::string_view, DirectoryClass) override { return {}; }
  void ReadDomainInfo(tInfo&) override {}

 private:
  std::vector<std::string> groups_;
  std::function<void()> meanwhile_;
};

// The store is read after the directory has answered, all of it at once: a change made while the
// directory was being asked is in the list whole, the user's rows as well as the groups'.
TEST_F(DriveResolutionTest, TheStoreIsReadAfterTheDirectoryAnswers) {
  const auto own = AddRow(UserRow("eva", "K", "\\\\fs\\k"));
  std::int64_t added_own = 0;
  std::int64_t added_group = 0;
  // The blanks and the capital in " Ventas " are dropped before the lookup, which finds the row
  // stored as "ventas". The lambda fills both ids by reference, so the answer has to be fetched
  // before the expected text is built from them.
  SlowDirectory directory({" Ventas "}, [&] {
    added_own = AddRow(UserRow("eva", "L", "\\\\fs\\l"));
    added_group = AddRow(GroupRow("ventas", "S", "\\\\fs\\s"));
  });
  const std::string answer = fnDrivesByUser(store_, &directory, "contoso", "eva");
  EXPECT_EQ(answer,
            "VIDIRAZ2015|" + Id(own) + ";0;eva;eva;K;\\\\fs\\k;0;;;1;0|" + Id(added_own) +
                ";0;eva;eva;L;\\\\fs\\l;0;;;1;0|" + Id(added_group) + ";1;ventas;ventas;S;\\\\fs\\s;1;0|");
}

TEST_F(DriveResolutionTest, GroupRecordsAloneStillCarryTheToken) {
  const auto ventas = AddRow(GroupRow("ventas", "S", "\\\\fs\\s"));
  EXPECT_EQ(Drives("eva"), "VIDIRAZ2015|" + Id(ventas) + ";1;ventas;ventas;S;\\\\fs\\s;1;0|");
}

TEST_F(DriveResolutionTest, FailingDirectoryMakesTheWholeAnswerFailed) {
  AddRow(UserRow("ana", "K", "\\\\fs\\k"));
  const auto directory = fnUnusableDirectory("The server is not operational.");
  // This directory fails with the given text, which has to turn up in the log after the endpoint's
  // name.
  const HttpAnswer answer = fnServed(fnParseRequest("GET", "/drivebyuser.html?username=ana"),
                                     HandlerContext{store_, log_, directory.get(), "contoso"});
  EXPECT_EQ(answer.ContentType(), "text/html; charset=ISO-8859-1");
  EXPECT_EQ(answer.body, "") << "the own records are dropped too";
  EXPECT_EQ(LastLogMessage(), "drivebyuser.html The server is not operational.");
}

// A store restored on another machine meets a key file that is not the one its passwords were
// sealed under. The drive list carries no password, so it must not need one that opens; the full
// listing, which carries them, reports the fault.
TEST_F(DriveResolutionTest, ForeignKeyFileFailsOnlyWhatCarriesPasswords) {
  const auto own = AddRow(WithOwnAccount(UserRow("ana", "K", "\\\\fs\\k"), "svc", "secreto"));
  const auto ventas = AddRow(WithOwnAccount(GroupRow("ventas", "S", "\\\\fs\\s"), "", "otro secreto"));

  const std::filesystem::path key_file = dir_.path() / "netdrivebd.key";
  WriteFileBytes(key_file, std::string(32, 'K'));  // same size and mode, another key
  std::filesystem::permissions(key_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A second store on the same folder, opened after the key file was replaced, so it works with
  // the old rows and the new key.
  AssignmentStore restored(dir_.dir(), log_);
  restored.fnActivarAlmacenamiento();
  const auto ask = [&](const std::string& target) {
    HttpRequest request = fnParseRequest("GET", target);
    // The full listing is served only to allowed addresses; from elsewhere it would answer 403
    // before any password was opened.
    request.client_address = "127.0.0.1";
    return fnServed(request, HandlerContext{restored, log_, &directory_, "contoso"});
  };

  const HttpAnswer drives = ask("/drivebyuser.html?username=ana");
  EXPECT_EQ(drives.status, 200u);
  EXPECT_EQ(drives.ContentType(), "text; charset=utf-8");
  EXPECT_EQ(drives.body, "VIDIRAZ2015|" + Id(own) + ";0;ana;ana;K;\\\\fs\\k;1;svc;;1;0|" + Id(ventas) +
                             ";1;ventas;ventas;S;\\\\fs\\s;1;0|");

  const HttpAnswer all = ask("/getall.html");
  EXPECT_EQ(all.status, 500u);
  EXPECT_EQ(all.body, "");
  EXPECT_EQ(LastLogMessage(), "ERROR!! stored password is damaged or was sealed under another key");
  EXPECT_THROW(restored.fnListActive(), EStoreError) << "a listing that opens passwords still fails";
  // The lookup behind the drive list gives the password as empty text instead of failing on it.
  EXPECT_EQ(fnOwnRows(restored, "ana").at(0).ndcuspass, "");
}

}  // namespace
}  // namespace tessary
