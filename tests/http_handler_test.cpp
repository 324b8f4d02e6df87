/*
 * Checks the HTTP endpoints from a parsed request to the finished answer, against a real store in
 * a temporary folder. Ask builds the request, sets the client's address, has it served and reads
 * any streamed body to its end; the tests then compare status, media type, body, stored rows and
 * the last log line. Changes are made through the endpoints themselves, through the store or, for
 * damaged values, by SQL on the database file. Further tests cover which addresses may administer,
 * how requests are classified for the workers, and a store whose file is not a database.
 */
#include "server/http/http_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "server/http/admin_allow_list.h"
#include "server/store/password_cipher.h"
#include "server/store/postgres_store_backend.h"
#include "server/http/value_rules.h"
#include "text/text_rules.h"
#include "tests/file_bytes.h"
#include "tests/served_request.h"
#include "tests/sqlite_raw.h"
#include "tests/store_fixture.h"

namespace tessary {
namespace {

const std::string kDoneToken = "OKRWBGU9497|JTI-PJ";
// The character set tells the outcomes of a change apart: both answer 200, but a done change is
// UTF-8 with the token and a failed one is ISO-8859-1 with an empty body.
const std::string kHtmlUtf8 = "text/html; charset=utf-8";
const std::string kHtmlLatin1 = "text/html; charset=ISO-8859-1";
const std::string kListType = "text; charset=utf-8";

class HttpHandlerTest : public StoreFixture {
 protected:
  // A request from `client` (the server's own machine unless named), allowed as `admin_allow` says.
  HttpAnswer Ask(const std::string& method, const std::string& target, const std::string& client = "127.0.0.1",
                 const AdminAllowList* admin_allow = nullptr) {
    HttpRequest request = fnParseRequest(method, target);
    request.client_address = client;
    // There is no directory and no domain here, so drive lists hold the user's own rows only.
    // Without an allow list, administration is left to the machine's own addresses.
    HttpAnswer answer = fnServed(request, HandlerContext{store_, log_, nullptr, "", admin_allow});
    // A streamed body is read here as the listener would send it.
    for (std::string piece; answer.stream && answer.stream->fnNextPiece(piece);) answer.body += piece;
    // Its pieces are all in the body now, so the tests can compare body alone, streamed or not.
    answer.stream.reset();
    return answer;
  }
  HttpAnswer Get(const std::string& target) { return Ask("GET", target); }

  std::string GetAllBody() { return Get("/getall.html").body; }

  static void ExpectDone(const HttpAnswer& answer) {
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.ContentType(), kHtmlUtf8);
    EXPECT_EQ(answer.body, kDoneToken);
  }

  // The same status, type and empty body as the home page gives, so tests of a failure also look
  // at the log or at the stored rows.
  static void ExpectFailed(const HttpAnswer& answer) {
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.ContentType(), kHtmlLatin1);
    EXPECT_EQ(answer.body, "");
  }
};

struct KindCase {
  std::string method;
  std::string target;
  std::string content_type;
  std::string body;
};

TEST_F(HttpHandlerTest, AnswersEachKindOnAnEmptyStore) {
  // The method is matched without regard to case or blanks around it, so " get " is served. The
  // path ignores case too but is otherwise exact: a trailing slash or blank makes it unknown.
  // Requests that are not served still answer 200 and are told apart by having no media type.
  const KindCase cases[] = {
      // Home page.
      {"GET", "/", kHtmlLatin1, ""},
      {"GET", "/index.html", kHtmlLatin1, ""},
      {"GET", "/INDEX.HTML?x=1", kHtmlLatin1, ""},
      // Lists: empty, without token.
      {"GET", "/getall.html", kListType, ""},
      {"GET", "/GETALL.HTML", kListType, ""},
      {"GET", "/drivebyuser.html?username=nadie", kListType, ""},
      {"GET", "/drivebyuser.html", kListType, ""},
      // Changes that touch no row are still Done.
      {"GET", "/cleardb.html", kHtmlUtf8, kDoneToken},
      {"GET", "/deldrive.html?id=4711", kHtmlUtf8, kDoneToken},
      {"GET", "/delobject.html?obj=nadie", kHtmlUtf8, kDoneToken},
      {"GET", "/editdrive.html?id=4711&tipo=0&letra=K&ouser=0&enabled=1&deleted=0", kHtmlUtf8, kDoneToken},
      {" get ", "/cleardb.html", kHtmlUtf8, kDoneToken},
      // Not served: no media type, empty body.
      {"GET", "/getall.html/", "", ""},
      {"GET", "/getall.htm", "", ""},
      {"GET", "/index.htm", "", ""},
      {"GET", "/getall.html ", "", ""},
      {"GET", "/favicon.ico", "", ""},
      {"GET", "", "", ""},
      {"POST", "/getall.html", "", ""},
      {"HEAD", "/", "", ""},
      {"PUT", "/cleardb.html", "", ""},
      {"BREW", "/index.html", "", ""},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    const HttpAnswer answer = Ask(c.method, c.target);
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.ContentType(), c.content_type);
    EXPECT_EQ(answer.body, c.body);
  }
  // Opening the store writes this one line. Changes log lines of their own, which are filtered out
  // below, so whatever else remains would be a failure.
  const std::vector<std::string> only_opening = {"Base de datos local abierto: " + dir_.dir() + "netdrivebd.db3"};
  std::vector<std::string> other_than_changes;  // the changes made are logged as such
  for (const std::string& message : LogMessages()) {
    if (!message.starts_with("Change by 127.0.0.1: ")) other_than_changes.push_back(message);
  }
  EXPECT_EQ(other_than_changes, only_opening) << "no failure logged";
}

// The handler serves the endpoint the classifier found for the request and looks for none itself: a
// request whose class names no endpoint is not served, whatever its path.
TEST_F(HttpHandlerTest, ServesTheEndpointItsClassNames) {
  AddRow(UserRow("ana", "K", "\\\\fs\\ana"));
  const HandlerContext context{store_, log_, nullptr, ""};
  // A request to clear the store is paired first with an empty class and then with the home page's
  // class. If the handler looked at the path itself, either call would remove ana's row.
  HttpRequest clear = fnParseRequest("GET", "/cleardb.html");
  clear.client_address = "127.0.0.1";
  const RequestClass home = fnClassifyRequest(fnParseRequest("GET", "/index.html"), context);

  const HttpAnswer unrouted = fnServeRequest(clear, RequestClass{}, context);
  EXPECT_EQ(unrouted.ContentType(), "");
  EXPECT_EQ(unrouted.body, "");
  const HttpAnswer routed_home = fnServeRequest(clear, home, context);
  EXPECT_EQ(routed_home.ContentType(), kHtmlLatin1);
  EXPECT_NE(GetAllBody(), "") << "neither cleared the store";

  ExpectDone(fnServeRequest(clear, fnClassifyRequest(clear, context), context));
  EXPECT_EQ(GetAllBody(), "");
}

TEST_F(HttpHandlerTest, AddedAssignmentComesBackAsFullRecordWhateverTheKeyCase) {
  ExpectDone(Get(
      "/adddrive.html?TIPO=1&UserName=ventas&GROUPNAME=ventas&Letra=S&RUTA=%5C%5Cfs01%5Cdatos+comunes"
      "&OUser=1&OUserName=svc%5Fventas&OUserPass=p%C3%A4ss%7Ew%21d"));
  // The store chooses the id, so it is read back here for the expected record.
  const auto rows = store_.fnListActive();
  ASSERT_EQ(rows.size(), 1u);
  const std::string id = std::to_string(rows[0].netdriveid);
  // The escapes arrive decoded: %5C as a backslash, + as a blank, %5F as an underscore, %7E as a
  // tilde and %21 as an exclamation mark. %C3%A4 stays the two UTF-8 bytes of one letter.
  EXPECT_EQ(GetAllBody(), id + ";1;ventas;ventas;S;\\\\fs01\\datos comunes;1;svc_ventas;p\xC3\xA4ss~w!d;1;0|");
}

TEST_F(HttpHandlerTest, DecodesValuesBeforeStoringThem) {
  ExpectDone(Get("/adddrive.html?tipo=0&username=jos%C3%A9&groupname=jos%u00e9&letra=K"
                 "&ruta=%5C%5Cserver%5Cshare+one&ouser=0&ousername=&ouserpass="));
  // The user name was sent as %C3%A9 and the group name as %u00e9; both forms must end as the same
  // two UTF-8 bytes.
  const auto rows = fnOwnRows(store_, "jos\xC3\xA9");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ndgroupname, "jos\xC3\xA9");
  EXPECT_EQ(rows[0].ndpath, "\\\\server\\share one");
  EXPECT_EQ(rows[0].ndletter, "K");
}

// The password keeps its blanks: without them it would be another password.
TEST_F(HttpHandlerTest, FullRecordsTrimEveryFieldButThePassword) {
  ExpectDone(Get("/adddrive.html?tipo=0&username=ana&groupname=+ana++&letra=+K+"
                 "&ruta=+%5C%5Cfs%5Cx+&ouser=1&ousername=+adm+&ouserpass=+pw+"));
  const std::string id = std::to_string(fnOwnRows(store_, "ana").at(0).netdriveid);
  // Each + is a blank, so every text value was sent with blanks around it. Only the password still
  // has them in the listing, and the drive list below leaves the password empty.
  EXPECT_EQ(GetAllBody(), id + ";0;ana;ana;K;\\\\fs\\x;1;adm; pw ;1;0|");
  EXPECT_EQ(Get("/drivebyuser.html?username=ana").body, "VIDIRAZ2015|" + id + ";0;ana;ana;K;\\\\fs\\x;1;adm;;1;0|");
}

// getall opens every password of a listing one after another, in both of its passes over the
// rows: each must come out as its own text, whatever came before it (sealed values of other
// lengths, plain text an older server wrote, empty ones).
TEST_F(HttpHandlerTest, GetAllOpensEachPasswordOfAMixedListToItsOwnText) {
  // Long values stand next to short and empty ones, so bytes left over from an earlier password
  // would show in a later record.
  const std::vector<std::string> passwords = {std::string(300, 'L'), "ab", "", " con blancos ", "x", "ñandú€",
                                              std::string(40, 'm'), "", "fin"};
  std::string expected;
  for (std::size_t i = 0; i < passwords.size(); ++i) {
    const std::string name = "u" + std::to_string(i);
    const auto id = AddRow(WithOwnAccount(UserRow(name, "K", "\\\\fs\\" + name), "svc", passwords[i]));
    expected += std::to_string(id) + ";0;" + name + ";" + name + ";K;\\\\fs\\" + name + ";1;svc;" + passwords[i] +
                ";1;0|";
  }
  // Plain text left by an older server, between sealed values.
  const auto legacy = AddRow(UserRow("legado", "L", "\\\\fs\\legado"));
  // Written by SQL, past the store, which would have sealed the password. The account flag and
  // name are set with it so that the record looks like the others.
  RawQuery(store_.DatabasePath(),
           "UPDATE tlbNetDrive SET ndcususr=1, ndcususer='svc', ndcuspass='antigua' WHERE netdriveid=" +
               std::to_string(legacy));
  expected += std::to_string(legacy) + ";0;legado;legado;L;\\\\fs\\legado;1;svc;antigua;1;0|";
  const auto last = AddRow(WithOwnAccount(UserRow("zeta", "M", "\\\\fs\\zeta"), "svc", "ultima"));
  expected += std::to_string(last) + ";0;zeta;zeta;M;\\\\fs\\zeta;1;svc;ultima;1;0|";

  // Seven of the nine passwords above are not empty, and "ultima" makes eight. The plain "antigua"
  // lacks the enc1: prefix and is not counted.
  ASSERT_EQ(RawQuery(store_.DatabasePath(), "SELECT count(*) FROM tlbNetDrive WHERE ndcuspass LIKE 'enc1:%'")[0][0],
            "8")
      << "every password but the empty ones sealed at rest";
  EXPECT_EQ(GetAllBody(), expected);
}

// A password that does not open, after others that did, still fails the listing before anything
// is sent, however it fails: damaged in its text or its tag, or sealed under another key.
TEST_F(HttpHandlerTest, GetAllFailsOnAPasswordThatDoesNotOpenAfterOthersThatDid) {
  // Twenty rows that open come before the damaged one and another follows it, so the failure is
  // met in the middle of the listing.
  for (int i = 0; i < 20; ++i) AddRow(WithOwnAccount(UserRow("u" + std::to_string(i), "K", "\\\\fs\\u"), "svc", "pw"));
  const auto victim = AddRow(WithOwnAccount(UserRow("victima", "L", "\\\\fs\\v"), "svc", "secreto"));
  AddRow(WithOwnAccount(UserRow("zeta", "M", "\\\\fs\\z"), "svc", "despues"));
  const std::string where = " WHERE netdriveid=" + std::to_string(victim);
  const std::string sealed = RawQuery(store_.DatabasePath(), "SELECT ndcuspass FROM tlbNetDrive" + where)[0][0].value();
  // Puts another valid base64 character in place of one, A or else B, so the text still decodes
  // and only its content is wrong.
  const auto changed_at = [&](std::size_t at) {
    std::string changed = sealed;
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    return changed;
  };
  TempDir other_dir;
  // The prefix enc1: takes positions 0 to 4, so position 6 lies in the first encoded bytes, while
  // the next two cases count back from the end. The asterisk is no base64 character. The last
  // value is whole, but sealed with the key of another folder.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nonce changed", changed_at(6)},
      {"ciphertext changed", changed_at(sealed.size() - 26)},
      {"tag changed", changed_at(sealed.size() - 3)},
      {"not base64", sealed.substr(0, 10) + "*" + sealed.substr(11)},
      {"sealed under another key", PasswordCipher(other_dir.dir()).fnSeal("secreto")},
  };
  // Taken before any damage and known to hold the password, so the final comparison shows that the
  // failures came from the stored value alone.
  const std::string good = GetAllBody();
  ASSERT_NE(good.find(";secreto;"), std::string::npos);
  for (const auto& [name, stored] : cases) {
    RawQuery(store_.DatabasePath(), "UPDATE tlbNetDrive SET ndcuspass='" + stored + "'" + where);
    const HttpAnswer answer = Get("/getall.html");
    EXPECT_EQ(answer.status, 500u) << name;
    EXPECT_EQ(answer.body, "") << name;
    EXPECT_EQ(LastLogMessage(), "ERROR!! stored password is damaged or was sealed under another key") << name;
  }
  RawQuery(store_.DatabasePath(), "UPDATE tlbNetDrive SET ndcuspass='" + sealed + "'" + where);
  EXPECT_EQ(GetAllBody(), good) << "the same value put back opens again";
}

TEST_F(HttpHandlerTest, GetAllListsEnabledUndeletedRowsInIdOrder) {
  const auto first = AddRow(UserRow("ana", "K", "\\\\fs\\a"));
  const auto disabled = AddRow(UserRow("ana", "L", "\\\\fs\\b"));
  const auto deleted = AddRow(UserRow("bea", "M", "\\\\fs\\c"));
  const auto last = AddRow(UserRow("bea", "N", "\\\\fs\\d"));
  // An edit replaces the whole row, so the request repeats the row's own values and differs only
  // in enabled, and in deleted for the next one.
  ExpectDone(Get("/editdrive.html?id=" + std::to_string(disabled) +
                 "&tipo=0&username=ana&groupname=ana&letra=L&ruta=%5C%5Cfs%5Cb&ouser=0&enabled=0&deleted=0"));
  ExpectDone(Get("/editdrive.html?id=" + std::to_string(deleted) +
                 "&tipo=0&username=bea&groupname=bea&letra=M&ruta=%5C%5Cfs%5Cc&ouser=0&enabled=1&deleted=1"));

  const HttpAnswer answer = Get("/getall.html");
  EXPECT_EQ(answer.ContentType(), kListType);
  EXPECT_EQ(answer.body, std::to_string(first) + ";0;ana;ana;K;\\\\fs\\a;0;;;1;0|" + std::to_string(last) +
                             ";0;bea;bea;N;\\\\fs\\d;0;;;1;0|");
}

TEST_F(HttpHandlerTest, EditDriveSetsEveryColumnOfThatRowOnly) {
  const auto edited = AddRow(UserRow("ana", "K", "\\\\fs\\a"));
  const auto other = AddRow(UserRow("ana", "L", "\\\\fs\\b"));
  ExpectDone(Get("/editdrive.html?id=" + std::to_string(edited) +
                 "&tipo=1&username=eva&groupname=ventas&letra=Z&ruta=%5C%5Cnas%5Cz&ouser=1&ousername=svc"
                 "&ouserpass=pw&enabled=1&deleted=0"));
  // The edited row keeps its id and its place in the list, and the other row comes back unchanged.
  EXPECT_EQ(GetAllBody(), std::to_string(edited) + ";1;eva;ventas;Z;\\\\nas\\z;1;svc;pw;1;0|" + std::to_string(other) +
                              ";0;ana;ana;L;\\\\fs\\b;0;;;1;0|");
}

TEST_F(HttpHandlerTest, DelDriveRemovesThatRowAndUnknownIdsAreDone) {
  const auto removed = AddRow(UserRow("ana", "K", "\\\\fs\\a"));
  const auto kept = AddRow(UserRow("ana", "L", "\\\\fs\\b"));
  ExpectDone(Get("/deldrive.html?id=" + std::to_string(removed)));
  // An id that no row has. Deleting it still counts as done, and the row that is left must
  // survive.
  ExpectDone(Get("/deldrive.html?id=" + std::to_string(kept + 1000)));
  EXPECT_EQ(GetAllBody(), std::to_string(kept) + ";0;ana;ana;L;\\\\fs\\b;0;;;1;0|");
}

TEST_F(HttpHandlerTest, DelObjectRemovesRowsHoldingTheNameInEitherColumn) {
  AddRow(UserRow("ana", "K", "\\\\fs\\a"));
  AssignmentValues group_row = UserRow("bea", "L", "\\\\fs\\b");
  // Now the name stands only in the group column of bea's row, which has to go as well. The row of
  // anabel stays, because the whole name is compared and not its beginning.
  group_row.ndgroupname = "ana";
  AddRow(group_row);
  const auto kept = AddRow(UserRow("anabel", "M", "\\\\fs\\c"));
  ExpectDone(Get("/delobject.html?obj=ana"));
  EXPECT_EQ(GetAllBody(), std::to_string(kept) + ";0;anabel;anabel;M;\\\\fs\\c;0;;;1;0|");
}

TEST_F(HttpHandlerTest, ClearDbRemovesEveryRow) {
  AddRow(UserRow("ana", "K", "\\\\fs\\a"));
  AddRow(UserRow("bea", "L", "\\\\fs\\b"));
  ExpectDone(Get("/cleardb.html"));
  EXPECT_EQ(GetAllBody(), "");
  EXPECT_TRUE(fnOwnRows(store_, "ana").empty());
}

struct FailureCase {
  std::string target;
  // Only the start of the log line is compared, since what follows is the error's own message.
  std::string log_prefix;
};

TEST_F(HttpHandlerTest, BadIntegersFailWithALogLineAndChangeNothing) {
  const auto id = AddRow(UserRow("ana", "K", "\\\\fs\\a"));
  const std::string before = GetAllBody();
  const std::string edit = "/editdrive.html?id=" + std::to_string(id) + "&username=x&groupname=x&letra=X&ruta=x";
  // The integers are taken strictly. An absent or empty value is no number, "1.0" is refused, and
  // "+1" arrives as a blank and a 1, which is refused too, although text fields have their blanks
  // trimmed.
  const FailureCase cases[] = {
      {"/deldrive.html?id=abc", "deldrive.html "},
      {"/deldrive.html", "deldrive.html "},
      {"/deldrive.html?id=1.0", "deldrive.html "},
      {"/adddrive.html?tipo=x&username=bea&groupname=bea&letra=L&ruta=r&ouser=0", "adddrive.html "},
      {"/adddrive.html?username=bea&groupname=bea&letra=L&ruta=r&ouser=0", "adddrive.html "},
      {"/adddrive.html?tipo=0&username=bea&groupname=bea&letra=L&ruta=r&ouser=+1", "adddrive.html "},
      {edit + "&tipo=0&ouser=0&enabled=yes&deleted=0", "editdrive.html "},
      {edit + "&tipo=0&ouser=0&enabled=1", "editdrive.html "},
      {"/editdrive.html?id=&tipo=0&ouser=0&enabled=1&deleted=0", "editdrive.html "},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.target);
    ExpectFailed(Get(c.target));
    const std::string logged = LastLogMessage();
    EXPECT_EQ(logged.substr(0, c.log_prefix.size()), c.log_prefix);
    EXPECT_GT(logged.size(), c.log_prefix.size()) << "the line carries the error's message";
    EXPECT_EQ(GetAllBody(), before);
  }
}

// Values no client can use are refused with the endpoint's failure answer and a log line naming the
// key, and change nothing; every value the console sends, lower-case letters included, is taken.
TEST_F(HttpHandlerTest, ValuesNoClientCanUseAreRefusedAndChangeNothing) {
  const auto id = AddRow(UserRow("ana", "K", "\\\\fs\\a"));
  const std::string before = GetAllBody();
  const std::string add = "/adddrive.html?username=bea&groupname=bea&ruta=r";
  const std::string edit = "/editdrive.html?id=" + std::to_string(id) + "&username=x&groupname=x&ruta=x";
  // One character more than the limit, the shortest value that must be refused.
  const std::string long_value(kMaxValueLength + 1, 'x');
  // The letter has to be a single one from A to Z: two letters, a digit, %C3%91 (a letter outside
  // ASCII) and no letter at all fail. tipo, ouser, enabled and deleted take 0 or 1, and an id
  // starts at 1. These numbers parse well, so it is their range that is refused.
  const FailureCase cases[] = {
      {add + "&tipo=0&ouser=0&letra=KZ", "adddrive.html The value of letra "},
      {add + "&tipo=0&ouser=0&letra=" + std::string(7900, 'K'), "adddrive.html The value of letra "},
      {add + "&tipo=0&ouser=0&letra=1", "adddrive.html The value of letra "},
      {add + "&tipo=0&ouser=0&letra=%C3%91", "adddrive.html The value of letra "},
      {add + "&tipo=0&ouser=0", "adddrive.html The value of letra "},
      {add + "&tipo=2&ouser=0&letra=L", "adddrive.html The value of tipo "},
      {add + "&tipo=-1&ouser=0&letra=L", "adddrive.html The value of tipo "},
      {add + "&tipo=0&ouser=2&letra=L", "adddrive.html The value of ouser "},
      {add + "&tipo=0&ouser=0&letra=L&ousername=" + long_value, "adddrive.html The value of ousername "},
      {"/adddrive.html?tipo=0&ouser=0&letra=L&groupname=g&ruta=r&username=" + long_value,
       "adddrive.html The value of username "},
      {edit + "&tipo=0&ouser=0&letra=L&enabled=2&deleted=0", "editdrive.html The value of enabled "},
      {edit + "&tipo=0&ouser=0&letra=L&enabled=1&deleted=-1", "editdrive.html The value of deleted "},
      {"/editdrive.html?id=-1&username=x&groupname=x&ruta=x&tipo=0&ouser=0&letra=L&enabled=1&deleted=0",
       "editdrive.html The value of id "},
      {"/deldrive.html?id=-1", "deldrive.html The value of id "},
      {"/deldrive.html?id=0", "deldrive.html The value of id "},
      {"/delobject.html?obj=" + long_value, "delobject.html The value of obj "},
  };
  for (const FailureCase& c : cases) {
    // Some targets run to thousands of characters, so the trace shows only their beginning.
    SCOPED_TRACE(c.target.substr(0, 120));
    ExpectFailed(Get(c.target));
    EXPECT_EQ(LastLogMessage().substr(0, c.log_prefix.size()), c.log_prefix);
    EXPECT_EQ(GetAllBody(), before);
  }

  // With the two backslashes sent as %5C%5C the path is exactly kMaxValueLength long once decoded.
  // The escaped form is four characters longer, so this also shows that the limit applies to the
  // decoded value.
  const std::string longest_path = std::string(kMaxValueLength - 2, 'p');
  ExpectDone(Get("/adddrive.html?tipo=1&username=ventas&groupname=ventas&letra=s&ouser=0&ruta=%5C%5C" + longest_path));
  // The letter comes as " m " and is trimmed before it is checked. The row's user name becomes x,
  // which is the name looked up at the end.
  ExpectDone(Get(edit + "&tipo=0&ouser=1&ousername=svc&letra=+m+&enabled=0&deleted=1"));
  // A leading zero is allowed: for id 1 this sends 01, which names the same row.
  ExpectDone(Get("/deldrive.html?id=0" + std::to_string(id)));
  const auto rows = fnOwnRows(store_, "ventas");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ndletter, "s");
  EXPECT_EQ(rows[0].ndpath, "\\\\" + longest_path);
  EXPECT_TRUE(fnOwnRows(store_, "x").empty()) << "the edited row was deleted";
}

TEST_F(HttpHandlerTest, DriveByUserGivesOwnRowsWithoutPasswordWhateverTheirState) {
  const auto own = AddRow(WithOwnAccount(UserRow("ana", "K", "\\\\fs\\a"), "svc", "secreto"));
  const auto off = AddRow(UserRow("ana", "L", "\\\\fs\\b"));
  AddRow(UserRow("bea", "M", "\\\\fs\\c"));
  ExpectDone(Get("/editdrive.html?id=" + std::to_string(off) +
                 "&tipo=0&username=ana&groupname=ana&letra=L&ruta=%5C%5Cfs%5Cb&ouser=0&enabled=0&deleted=1"));

  const HttpAnswer answer = Get("/drivebyuser.html?USERNAME=ana");
  EXPECT_EQ(answer.ContentType(), kListType);
  // The row that is off and deleted is listed with 0;1 at its end, so own rows come back whatever
  // their flags. The account name svc is given, but the field of its password is empty.
  EXPECT_EQ(answer.body, "VIDIRAZ2015|" + std::to_string(own) + ";0;ana;ana;K;\\\\fs\\a;1;svc;;1;0|" +
                             std::to_string(off) + ";0;ana;ana;L;\\\\fs\\b;0;;;0;1|");
  EXPECT_EQ(Get("/drivebyuser.html?username=ANA").body, "") << "names are compared exactly";
  EXPECT_EQ(Get("/drivebyuser.html?username=ana+").body, "") << "the name is not trimmed";
}

TEST_F(HttpHandlerTest, DriveByUserWithoutNameListsRowsWithEmptyUserName) {
  const auto nameless = AddRow(UserRow("", "K", "\\\\fs\\a"));
  AddRow(UserRow("ana", "L", "\\\\fs\\b"));
  // An absent username counts as empty text and matches rows whose name is empty; it does not mean
  // every user.
  EXPECT_EQ(Get("/drivebyuser.html").body, "VIDIRAZ2015|" + std::to_string(nameless) + ";0;;;K;\\\\fs\\a;0;;;1;0|");
}

// Every administrative endpoint, asked with values that would change the store.
std::vector<std::string> AdministrativeTargets(std::int64_t id) {
  const std::string row = "tipo=0&username=eva&groupname=eva&letra=M&ruta=%5C%5Cevil%5Cx&ouser=0";
  // getall appears in both spellings because paths are matched without regard to case, and the
  // address check must hold for either. The changes name a real row, so one that got through would
  // be seen in the store.
  return {"/getall.html",
          "/GETALL.HTML",
          "/adddrive.html?" + row,
          "/editdrive.html?id=" + std::to_string(id) + "&" + row + "&enabled=1&deleted=0",
          "/deldrive.html?id=" + std::to_string(id),
          "/delobject.html?obj=ana",
          "/cleardb.html",
          "/logonreports.html"};
}

TEST_F(HttpHandlerTest, AdministrativeEndpointsRefuseOtherAddressesWith403AndChangeNothing) {
  const std::int64_t id = AddRow(UserRow("ana", "K", "\\\\fs\\ana"));
  const std::string stored = GetAllBody();
  // An empty listing would make the comparison at the end pass even if cleardb had been carried
  // out.
  ASSERT_NE(stored, "");
  // The listener gives IPv4-mapped clients in their IPv4 form; text that is no address is refused too.
  for (const std::string client : {"192.0.2.7", "10.0.0.1", "128.0.0.1", "::2", "fd00::7", "::ffff:192.0.2.7", "", "?"}) {
    for (const std::string& target : AdministrativeTargets(id)) {
      const HttpAnswer answer = Ask("GET", target, client);
      EXPECT_EQ(answer.status, 403u) << client << " " << target;
      EXPECT_EQ(answer.ContentType(), "") << client << " " << target;
      EXPECT_EQ(answer.body, "") << client << " " << target;
      // The log gives the path in lower case and without its query, so /GETALL.HTML is logged as
      // /getall.html and the values sent are not written there.
      const std::string path = fnLowerAscii(target.substr(0, target.find('?')));
      EXPECT_EQ(LastLogMessage(), "HTTP request refused: 403 " + path + " (" + client + ")");
    }
  }
  EXPECT_EQ(GetAllBody(), stored) << "nothing changed";
}

TEST_F(HttpHandlerTest, TheMachineItselfAndListedNetworksMayAdminister) {
  AdminAllowList allowed;
  allowed.fnAddEntries("192.0.2.0/24, fd00::/64");
  const std::int64_t id = AddRow(UserRow("ana", "K", "\\\\fs\\ana"));
  const std::string getall = "/getall.html";
  for (const std::string client :
       {"127.0.0.1", "127.10.20.30", "::1", "::ffff:127.0.0.1", "192.0.2.7", "::ffff:192.0.2.7", "fd00::7"}) {
    EXPECT_EQ(Ask("GET", getall, client, &allowed).status, 200u) << client;
  }
  for (const std::string client : {"192.0.3.7", "fd00:0:0:1::7", "::c000:207"}) {
    EXPECT_EQ(Ask("GET", getall, client, &allowed).status, 403u) << client;
  }
  ExpectDone(Ask("GET", "/deldrive.html?id=" + std::to_string(id), "192.0.2.200", &allowed));
  EXPECT_EQ(GetAllBody(), "");
}

TEST_F(HttpHandlerTest, HomePageAndDriveListsServeEveryAddress) {
  AddRow(UserRow("ana", "K", "\\\\fs\\ana"));
  for (const std::string client : {"192.0.2.7", "fd00::7"}) {
    EXPECT_EQ(Ask("GET", "/", client).ContentType(), kHtmlLatin1) << client;
    EXPECT_EQ(Ask("GET", "/index.html", client).ContentType(), kHtmlLatin1) << client;
    const HttpAnswer list = Ask("GET", "/drivebyuser.html?username=ana", client);
    EXPECT_EQ(list.status, 200u) << client;
    EXPECT_EQ(list.body.substr(0, 12), "VIDIRAZ2015|") << client;
    // Only GET reaches an endpoint, so this POST belongs to none and gets the plain 200 of a
    // request that is not served, not a 403. The last check shows that it cleared nothing.
    EXPECT_EQ(Ask("POST", "/cleardb.html", client).status, 200u) << "not served, as before: " << client;
  }
  EXPECT_NE(GetAllBody(), "");
}

// A directory that says whether it may wait on the network; it is never asked for groups here.
class StandInDirectory : public Directory {
 public:
  explicit StandInDirectory(bool may_wait) : may_wait_(may_wait) {}
  std::vector<std::string> ListUserGroups(std::string_view, std::string_view) override { return {}; }
  std::vector<std::string> ListDomainObjects(std::string_view, DirectoryClass) override { return {}; }
  void ReadDomainInfo(tInfo&) override {}
  // The classifier's answer for a drive list turns on this value when the store is a local file.
  bool fniMayWaitOnNetwork() const override { return may_wait_; }

 private:
  bool may_wait_;
};

// The last three fields count only when may_wait is true; the other cases leave them at
// placeholder values that are not compared.
struct ScheduleCase {
  std::string target;
  Directory* directory;
  bool on_database;  // the store in a PostgreSQL database rather than the local file
  bool may_wait;
  RequestLane lane;  // where it waits, when it does
  unsigned busy_status;
  std::string busy_content_type;
};

TEST_F(HttpHandlerTest, OnlyWorkThatMayWaitOnTheNetworkOrTheDiskGoesToTheWorkers) {
  StandInDirectory network(true);
  StandInDirectory local(false);
  // Never opened: the classifier only asks what kind of store it is.
  AssignmentStore database(dir_.dir(), fnMakePostgresStoreBackend("postgresql://tessary@db.example.org/tessary"), log_);
  // A drive list waits only when the directory is on the network or the store is in a database.
  // The changes and the full listing wait even with the local file, while the home page and
  // unknown paths do not wait in any case here. The busy answer has the form of the endpoint's own
  // failure: 500 without a media type for getall, 200 with an empty body for the others.
  const ScheduleCase cases[] = {
      {"/", nullptr, false, false, RequestLane::kOther, 0, ""},
      {"/", nullptr, true, false, RequestLane::kOther, 0, ""},
      {"/unknown.html", &network, false, false, RequestLane::kOther, 0, ""},
      {"/drivebyuser.html?username=ana", nullptr, false, false, RequestLane::kLogon, 0, ""},
      {"/drivebyuser.html?username=ana", &local, false, false, RequestLane::kLogon, 0, ""},
      {"/drivebyuser.html?username=ana", &network, false, true, RequestLane::kLogon, 200, kHtmlLatin1},
      {"/drivebyuser.html?username=ana", nullptr, true, true, RequestLane::kLogon, 200, kHtmlLatin1},
      {"/drivebyuser.html?username=ana", &local, true, true, RequestLane::kLogon, 200, kHtmlLatin1},
      {"/adddrive.html?tipo=0&username=ana", nullptr, false, true, RequestLane::kOther, 200, kHtmlLatin1},
      {"/cleardb.html", &local, false, true, RequestLane::kOther, 200, kHtmlLatin1},
      {"/getall.html", nullptr, false, true, RequestLane::kBulk, 500, ""},
  };
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(c.target +
                 (c.directory == &network ? " (network directory)" : c.directory ? " (local directory)" : "") +
                 (c.on_database ? " (store in PostgreSQL)" : ""));
    const RequestClass scheduled = fnClassifyRequest(
        fnParseRequest("GET", c.target), HandlerContext{c.on_database ? database : store_, log_, c.directory, "corp"});
    EXPECT_EQ(scheduled.may_wait, c.may_wait);
    // Work that does not wait is not queued, so it has neither a lane to check nor a busy answer.
    if (!c.may_wait) continue;
    EXPECT_EQ(scheduled.lane, c.lane);
    EXPECT_EQ(scheduled.busy_answer.status, c.busy_status);
    EXPECT_EQ(scheduled.busy_answer.ContentType(), c.busy_content_type);
    EXPECT_EQ(scheduled.busy_answer.body, "");
  }
}

// A store whose file is not a database: every operation fails.
class HttpHandlerBrokenStoreTest : public ::testing::Test {
 protected:
  // The members exist by the time this body runs, but the store has not been activated yet. The
  // file must be written before that, so that activation meets 4096 bytes that are no database.
  HttpHandlerBrokenStoreTest() {
    WriteFileBytes(dir_.path() / "netdrivebd.db3", std::string(4096, 'x'));
    store_.fnActivarAlmacenamiento();
  }
  HttpAnswer Get(const std::string& target) {
    HttpRequest request = fnParseRequest("GET", target);
    request.client_address = "127.0.0.1";
    return fnServed(request, HandlerContext{store_, log_, nullptr, ""});
  }
  std::string LastLogMessage() const { return fnLogMessages(dir_.path() / "netdrivebd.log").back(); }

  TempDir dir_;
  // Declared after the folder and before the store, because members are built in this order and
  // each one uses those above it.
  TArchivoLog log_{dir_.dir() + "netdrivebd.log"};
  AssignmentStore store_{dir_.dir(), log_};
};

TEST_F(HttpHandlerBrokenStoreTest, GetAllAnswers500AndLogsTheError) {
  const HttpAnswer answer = Get("/getall.html");
  EXPECT_EQ(answer.status, 500u);
  EXPECT_EQ(answer.ContentType(), "");
  EXPECT_EQ(answer.body, "");
  // getall marks its failure with this prefix, whereas the endpoints in the next test begin the
  // line with their own name. The message is shown on a mismatch because its wording is not fixed
  // here.
  EXPECT_EQ(LastLogMessage().rfind("ERROR!! ", 0), 0u) << LastLogMessage();
}

TEST_F(HttpHandlerBrokenStoreTest, OtherStoreEndpointsFailWithTheirLogLine) {
  // Unlike getall, these endpoints keep status 200 when the store fails, so a client can tell only
  // from the media type and the empty body.
  const FailureCase cases[] = {
      {"/drivebyuser.html?username=ana", "drivebyuser.html "},
      {"/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=r&ouser=0", "adddrive.html "},
      {"/editdrive.html?id=1&tipo=0&ouser=0&enabled=1&deleted=0", "editdrive.html "},
      {"/deldrive.html?id=1", "deldrive.html "},
      {"/delobject.html?obj=ana", "delobject.html "},
      {"/cleardb.html", "cleardb.html "},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.target);
    const HttpAnswer answer = Get(c.target);
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.ContentType(), kHtmlLatin1);
    EXPECT_EQ(answer.body, "");
    EXPECT_EQ(LastLogMessage().rfind(c.log_prefix, 0), 0u) << LastLogMessage();
  }
  EXPECT_EQ(Get("/").ContentType(), kHtmlLatin1) << "the home page needs no store";
}

}  // namespace
}  // namespace tessary
