// How the console writes its requests and judges the answers, without a network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/request_catalogue.h"
#include "console/core/request_outcome.h"
#include "protocol/server_name.h"

namespace tessary {
namespace {

// Checks the exact text of the URLs the console sends and how it reads what comes back. The URL
// builders trim and percent-encode the values and put them under fixed keys; fniIsDoneAnswer then
// decides whether an answer means success, and fnOutcomeText turns the request and that verdict
// into a line of text, or into none. URLs are compared whole, so the order of the keys counts as
// much as the values.
TEST(RequestCatalogue, AddRequestKeepsEveryOddValueInItsOwnKey) {
  struct Case {
    NewAssignment assignment;
    std::string query;
  };
  // The one name is sent under both username and groupname, and ouser is 1 only when the user name
  // still has text after trimming. Encoding keeps a value from breaking out of its key: the & and
  // = in the first path become %26 and %3D, where a bare & would start a new pair. A space goes as
  // %20 and a plus as %2B, so the two can't be confused.
  const std::vector<Case> cases = {
      {{false, " Ana ", "K", "\\\\fs\\a&b=c", "", ""},
       "tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs%5Ca%26b%3Dc&ouser=0&ousername=&ouserpass="},
      {{true, "Sales", "M", "\\\\fs\\#1 100%", "dom\\svc", "p+w d"},
       "tipo=1&username=sales&groupname=sales&letra=M&ruta=%5C%5Cfs%5C%231%20100%25&ouser=1&ousername=dom%5Csvc"
       "&ouserpass=p%2Bw%20d"},
      // Only A to Z change case; "é" goes as its UTF-8 bytes.
      {{false, "J\xC3\x89R\xC3\x89MY", "Z", "\\\\fs\\caf\xC3\xA9", "", ""},
       "tipo=0&username=j%C3%89r%C3%89my&groupname=j%C3%89r%C3%89my&letra=Z&ruta=%5C%5Cfs%5Ccaf%C3%A9&ouser=0"
       "&ousername=&ouserpass="},
      // A password without a user name is not sent; blanks around values are.
      {{false, "bob", " L ", "  \\\\fs\\b  ", "  ", "secret"},
       "tipo=0&username=bob&groupname=bob&letra=L&ruta=%5C%5Cfs%5Cb&ouser=0&ousername=&ouserpass="},
      // A password of blanks becomes empty; the user name's blanks inside stay.
      {{false, "bob", "L", "\\\\fs\\b", " a b ", "   "},
       "tipo=0&username=bob&groupname=bob&letra=L&ruta=%5C%5Cfs%5Cb&ouser=1&ousername=a%20b&ouserpass="},
      {{false, "bob", "L", "\\\\fs\\b", "u", "; | ~._-"},
       "tipo=0&username=bob&groupname=bob&letra=L&ruta=%5C%5Cfs%5Cb&ouser=1&ousername=u&ouserpass=%3B%20%7C%20~._-"},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(fnAddDriveUrl("srv", each.assignment), "http://srv:2560/adddrive.html?" + each.query)
        << each.assignment.path;
  }
}

// An edit carries the row's id first, the add request's values, then the row left in force.
TEST(RequestCatalogue, EditRequestNamesTheRowAndKeepsItInForce) {
  // Blanks are cut at the ends only, so " p w " arrives as p%20w, and the name is lower-cased as
  // in an add.
  EXPECT_EQ(fnEditDriveUrl("srv", " 12 ", {true, " Sales ", "M", "\\\\fs\\s 1", "dom\\svc", " p w "}),
            "http://srv:2560/editdrive.html?id=12&tipo=1&username=sales&groupname=sales&letra=M&ruta=%5C%5Cfs%5Cs%201"
            "&ouser=1&ousername=dom%5Csvc&ouserpass=p%20w&enabled=1&deleted=0");
}

TEST(RequestCatalogue, OtherRequestsEncodeTheirOneValue) {
  EXPECT_EQ(fnReadAllUrl("srv"), "http://srv:2560/getall.html");
  EXPECT_EQ(fnClearStoreUrl("srv"), "http://srv:2560/cleardb.html");
  EXPECT_EQ(fnDeleteDriveUrl("srv", " 12345 "), "http://srv:2560/deldrive.html?id=12345");
  // A bare # would start the URL's fragment, and the rest of the name would never reach the
  // server.
  EXPECT_EQ(fnDeleteObjectUrl("srv", " a&b #c "), "http://srv:2560/delobject.html?obj=a%26b%20%23c");
  // An IPv6 address needs brackets in a URL, or its colons would run into the one before the port.
  // fnUrlHost adds them before the host is handed to the builder.
  EXPECT_EQ(fnDeleteObjectUrl(fnUrlHost("::1"), "x"), "http://[::1]:2560/delobject.html?obj=x");
}

TEST(RequestCatalogue, ReplaySendsTheLinesPairsInOrder) {
  struct Case {
    QueryPairs pairs;
    std::string url;
  };
  // A replay uses the add request's page but sends just the pairs it is given: the second case has
  // two keys and no others are filled in. With no pairs the question mark is left out as well.
  const std::vector<Case> cases = {
      {{{"tipo", "0"}, {"username", "ana"}, {"groupname", "ana"}, {"letra", "k"}, {"ruta", "\\\\fs\\a b"},
        {"ouser", "0"}, {"ousername", ""}, {"ouserpass", ""}},
       "http://h:2560/adddrive.html?tipo=0&username=ana&groupname=ana&letra=k&ruta=%5C%5Cfs%5Ca%20b&ouser=0"
       "&ousername=&ouserpass="},
      // Whatever a value holds stays that value.
      {{{"ruta", "a=b"}, {"ouserpass", "p+%&x"}}, "http://h:2560/adddrive.html?ruta=a%3Db&ouserpass=p%2B%25%26x"},
      {{}, "http://h:2560/adddrive.html"},
  };
  for (const Case& each : cases) EXPECT_EQ(fnReplayUrl("h", each.pairs), each.url) << each.url;
}

TEST(RequestCatalogue, OnlyTheTrimmedTokenIsSuccess) {
  struct Case {
    std::string answer;
    bool done;
  };
  // Blanks, line ends and control characters such as \x01 are ignored around the token, but what
  // remains must equal it exactly, case included. An answer that merely contains the token, as the
  // HTML page does, counts as a failure, and so does an empty one.
  const std::vector<Case> cases = {
      {"OKRWBGU9497|JTI-PJ", true},
      {"  OKRWBGU9497|JTI-PJ\r\n", true},
      {"\t\nOKRWBGU9497|JTI-PJ \x01", true},
      {"okrwbgu9497|jti-pj", false},
      {"", false},
      {"OKRWBGU9497|", false},
      {"OKRWBGU9497|JTI-PJ|", false},
      {"OKRWBGU9497| JTI-PJ", false},
      {"VIDIRAZ2015|", false},
      {"<html>OKRWBGU9497|JTI-PJ</html>", false},
  };
  for (const Case& each : cases) EXPECT_EQ(fniIsDoneAnswer(each.answer), each.done) << "[" << each.answer << "]";
}

TEST(RequestCatalogue, OutcomeWords) {
  EXPECT_EQ(fnOutcomeText(ServerRequest::kReadAll, true), "Synchronize with server: OK");
  // Only the failed read-all is expected with an exclamation mark; the other failures here end in
  // a plain ERROR.
  EXPECT_EQ(fnOutcomeText(ServerRequest::kReadAll, false), "Synchronize with server: ERROR!");
  EXPECT_EQ(fnOutcomeText(ServerRequest::kAddDrive, false), "Add drive: ERROR");
  EXPECT_EQ(fnOutcomeText(ServerRequest::kReplay, false), "Add drive: ERROR");
  // A replay that succeeds has no text at all, so callers must be ready for an empty optional,
  // while a failed one reads like a failed add.
  EXPECT_EQ(fnOutcomeText(ServerRequest::kReplay, true), std::nullopt);
  EXPECT_EQ(fnOutcomeText(ServerRequest::kDeleteDrive, true), "Delete drive: OK");
  EXPECT_EQ(fnOutcomeText(ServerRequest::kDeleteObject, false), "Delete object: ERROR");
  EXPECT_EQ(fnOutcomeText(ServerRequest::kClearStore, true), "Clear Data Base: OK");
}

}  // namespace
}  // namespace tessary
