/*
 * Checks the query text that carries one drive assignment from the console to the server, in both
 * directions. A single sample record feeds the tests: the keys are listed for each kind of change,
 * the encoded text is compared character for character, and that text is then parsed and read back
 * into a record. An edit carries the identity and the state fields, an add does not.
 */
#include "protocol/assignment_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

AssignmentValues Values() {
  // The texts hold what a query has to escape: a space and an ampersand in the group, "=", "#",
  // "%" and "+" in the path, and a password with outer blanks and a two-byte letter that must come
  // out as %C3%B1.
  return {.netdriveid = "7",
          .ndtype = "1",
          .ndusername = "ana",
          .ndgroupname = "ventas & co",
          .ndletter = "K",
          .ndpath = "\\\\fs01\\a=b#c%d+e",
          .ndcususr = "1",
          .ndcususer = "dom\\svc",
          .ndcuspass = " p\xC3\xB1w ",
          .ndenabled = "0",
          .nddeleted = "1"};
}

TEST(AssignmentQuery, KeysAreTheRequestsOwnInRecordOrder) {
  const auto& add = kAssignmentKeys<AssignmentChange::kAdd>;
  EXPECT_EQ(std::vector<std::string_view>(add.begin(), add.end()),
            (std::vector<std::string_view>{"tipo", "username", "groupname", "letra", "ruta", "ouser", "ousername",
                                           "ouserpass"}));
  const auto& edit = kAssignmentKeys<AssignmentChange::kEdit>;
  EXPECT_EQ(std::vector<std::string_view>(edit.begin(), edit.end()),
            (std::vector<std::string_view>{"id", "tipo", "username", "groupname", "letra", "ruta", "ouser",
                                           "ousername", "ouserpass", "enabled", "deleted"}));
}

TEST(AssignmentQuery, WritesTheCarriedFieldsEncoded) {
  EXPECT_EQ(fnAssignmentQuery(Values(), AssignmentChange::kAdd),
            "tipo=1&username=ana&groupname=ventas%20%26%20co&letra=K&ruta=%5C%5Cfs01%5Ca%3Db%23c%25d%2Be&ouser=1&"
            "ousername=dom%5Csvc&ouserpass=%20p%C3%B1w%20");
  EXPECT_EQ(fnAssignmentQuery(Values(), AssignmentChange::kEdit),
            "id=7&tipo=1&username=ana&groupname=ventas%20%26%20co&letra=K&ruta=%5C%5Cfs01%5Ca%3Db%23c%25d%2Be&"
            "ouser=1&ousername=dom%5Csvc&ouserpass=%20p%C3%B1w%20&enabled=0&deleted=1");
}

// What the console writes, the server reads back as the same values; an add leaves the identity and
// the state fields unread, even when the query names them.
TEST(AssignmentQuery, ReadsBackWhatItWrites) {
  // Comparing whole records also proves that the blanks around the password survive the trip.
  EXPECT_TRUE(fnAssignmentValuesOf(fnParseQuery(fnAssignmentQuery(Values(), AssignmentChange::kEdit)),
                                   AssignmentChange::kEdit) == Values());
  AssignmentValues added = Values();
  added.netdriveid.clear();
  added.ndenabled.clear();
  added.nddeleted.clear();
  // The same edit query, read as an add: id=7, enabled=0 and deleted=1 are in the text, yet their
  // fields must stay empty.
  EXPECT_TRUE(fnAssignmentValuesOf(fnParseQuery(fnAssignmentQuery(Values(), AssignmentChange::kEdit)),
                                   AssignmentChange::kAdd) == added);
  // Keys in any case, absent keys empty.
  const AssignmentValues read = fnAssignmentValuesOf(fnParseQuery("LETRA=M&Tipo=0&id=3"), AssignmentChange::kEdit);
  EXPECT_EQ(read.ndletter, "M");
  EXPECT_EQ(read.ndtype, "0");
  EXPECT_EQ(read.netdriveid, "3");
  EXPECT_EQ(read.ndpath, "");
}

}  // namespace
}  // namespace tessary
