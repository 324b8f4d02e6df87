#include "server/drive_resolution.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/http_handler.h"
#include "tests/store_fixture.h"

namespace tessary {
namespace {

// The directory as the resolution sees it: fixed group lists per user, or a directory that fails.
class ListedGroups : public UserGroupSource {
 public:
  using GroupsOfUsers = std::map<std::string, std::vector<std::string>>;
  explicit ListedGroups(GroupsOfUsers groups) : groups_(std::move(groups)) {}
  std::vector<std::string> fnListUserGroups(std::string_view user_name) override {
    if (failing_) throw std::runtime_error("The server is not operational.");
    const auto found = groups_.find(std::string(user_name));
    return found == groups_.end() ? std::vector<std::string>{} : found->second;
  }
  void Fail() { failing_ = true; }

 private:
  std::map<std::string, std::vector<std::string>> groups_;
  bool failing_ = false;
};

AssignmentValues GroupRow(const std::string& group, const std::string& letter, const std::string& path) {
  AssignmentValues values = UserRow(group, letter, path);
  values.ndtype = "1";
  return values;
}

class DriveResolutionTest : public StoreFixture {
 protected:
  void SetState(std::int64_t id, AssignmentValues values, const std::string& enabled, const std::string& deleted) {
    values.ndenabled = enabled;
    values.nddeleted = deleted;
    store_.fnUpdateAssignment(std::to_string(id), values);
  }
  static std::string Id(std::int64_t id) { return std::to_string(id); }
};

TEST_F(DriveResolutionTest, OwnFullRecordsThenGroupRecordsInTheDirectorysOrder) {
  const AssignmentValues own_values = UserRow("ana", "K", "\\\\fs\\ana");
  const auto own = AddRow(own_values);
  SetState(own, own_values, "0", "0");  // switched off: still the user's own
  const auto soporte = AddRow(GroupRow("soporte", "T", "\\\\fs\\soporte"));
  const auto ventas = AddRow(GroupRow("ventas", "S", "\\\\fs\\ventas "));
  const AssignmentValues off_values = GroupRow("ventas", "U", "\\\\fs\\off");
  SetState(AddRow(off_values), off_values, "0", "0");
  const AssignmentValues deleted_values = GroupRow("ventas", "V", "\\\\fs\\deleted");
  SetState(AddRow(deleted_values), deleted_values, "1", "1");
  AddRow(GroupRow("Contables", "W", "\\\\fs\\capital"));

  ListedGroups directory(ListedGroups::GroupsOfUsers{{"ana", {" Ventas\t", "vacio", "Contables", "soporte"}}});
  EXPECT_EQ(fnDrivesByUser(store_, &directory, "ana"),
            "VIDIRAZ2015|" + Id(own) + ";0;ana;ana;K;\\\\fs\\ana;0;;;0;0|" +  // full record
                Id(ventas) + ";1;ventas;ventas;S;\\\\fs\\ventas ;1;0|" +      // group records, as stored
                Id(soporte) + ";1;soporte;soporte;T;\\\\fs\\soporte;1;0|");
}

TEST_F(DriveResolutionTest, AnAssignmentNamingTheUserAndOneOfItsGroupsComesTwice) {
  const auto both = AddRow(UserRow("ana", "K", "\\\\fs\\k"));
  ListedGroups directory(ListedGroups::GroupsOfUsers{{"ana", {"ana"}}});
  EXPECT_EQ(fnDrivesByUser(store_, &directory, "ana"),
            "VIDIRAZ2015|" + Id(both) + ";0;ana;ana;K;\\\\fs\\k;0;;;1;0|" + Id(both) + ";0;ana;ana;K;\\\\fs\\k;1;0|");
}

TEST_F(DriveResolutionTest, WithoutDirectoryOrGroupsOnlyOwnRecordsComeBack) {
  const auto own = AddRow(UserRow("ana", "K", "\\\\fs\\k"));
  AddRow(GroupRow("ventas", "S", "\\\\fs\\s"));
  const std::string own_only = "VIDIRAZ2015|" + Id(own) + ";0;ana;ana;K;\\\\fs\\k;0;;;1;0|";
  ListedGroups unknown_user(ListedGroups::GroupsOfUsers{});
  EXPECT_EQ(fnDrivesByUser(store_, nullptr, "ana"), own_only);
  EXPECT_EQ(fnDrivesByUser(store_, &unknown_user, "ana"), own_only);
  EXPECT_EQ(fnDrivesByUser(store_, nullptr, "eva"), "");
}

TEST_F(DriveResolutionTest, GroupRecordsAloneStillCarryTheToken) {
  const auto ventas = AddRow(GroupRow("ventas", "S", "\\\\fs\\s"));
  ListedGroups directory(ListedGroups::GroupsOfUsers{{"eva", {"ventas"}}});
  EXPECT_EQ(fnDrivesByUser(store_, &directory, "eva"), "VIDIRAZ2015|" + Id(ventas) + ";1;ventas;ventas;S;\\\\fs\\s;1;0|");
}

TEST_F(DriveResolutionTest, FailingDirectoryMakesTheWholeAnswerFailed) {
  AddRow(UserRow("ana", "K", "\\\\fs\\k"));
  ListedGroups directory(ListedGroups::GroupsOfUsers{{"ana", {"ventas"}}});
  directory.Fail();
  const HttpAnswer answer = wsLocalHttpServerCommandGet(fnParseRequest("GET", "/drivebyuser.html?username=ana"),
                                                        HandlerContext{store_, log_, &directory});
  EXPECT_EQ(answer.ContentType(), "text/html; charset=ISO-8859-1");
  EXPECT_EQ(answer.body, "") << "the own records are dropped too";
  EXPECT_EQ(LastLogMessage(), "drivebyuser.html The server is not operational.");
}

}  // namespace
}  // namespace tessary
