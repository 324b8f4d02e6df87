// Who may call which endpoint with tickets, through the handler on a real store: the acceptor and
// the directory are stand-ins that answer as scripted (the real GSS-API acceptor against a real KDC
// is exercised in the negotiate program tests).

#include "server/http/caller_admission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "server/http/admin_allow_list.h"
#include "server/http/negotiate_acceptor.h"
#include "server/http/negotiate_header.h"
#include "server/http/sign_in_rules.h"
#include "tests/served_request.h"
#include "tests/store_fixture.h"

namespace tessary {
namespace {

constexpr const char* kGroup = "Tessary Admins";
// The body expected with a 401 or 403 when administration goes by ticket. Refusals under address
// rules, refused logons and the 500 for a failing directory are expected with an empty body
// instead.
constexpr const char* kGroupRefusal = "Not allowed: sign in with an account in Tessary Admins";
// Tokens the stand-in acceptor knows; any other is refused as a bad token.
constexpr const char* kAnaToken = "QU5BLXRpY2tldA==";
constexpr const char* kBobToken = "Qk9CLXRpY2tldA==";
constexpr const char* kExpiredToken = "RVhQSVJFRA==";
constexpr const char* kBrokenDirectoryToken = "Qk9PTQ==";
// Handed out by the acceptor with an accepted ticket and expected back in WWW-Authenticate of the
// admitted answer. A 403 is expected without it, although its ticket was accepted.
constexpr const char* kReplyToken = "cmVwbHk=";

class ScriptedAcceptor final : public NegotiateAcceptor {
 public:
  // Counts the call before looking at the token, so refused tokens count too. The transparent
  // std::less<> lets the map be searched by string_view without building a std::string. An unknown
  // token yields an empty principal and a reason, which the tests expect to find in the log after
  // "ticket refused: ".
  NegotiateVerdict fnVerify(std::string_view token) override {
    ++calls;
    const std::map<std::string, std::string, std::less<>> principals = {
        {kAnaToken, "ana@EXAMPLE.ORG"}, {kBobToken, "bob@EXAMPLE.ORG"}, {kBrokenDirectoryToken, "boom@EXAMPLE.ORG"}};
    const auto found = principals.find(token);
    if (found != principals.end()) return {true, found->second, kReplyToken, ""};
    return {false, "", "", token == kExpiredToken ? "Ticket expired" : "Invalid token"};
  }
  // Zero after a request shows that it was decided without the acceptor seeing its token.
  std::atomic<int> calls{0};
};

// ana administers, bob does not; the directory fails for boom.
class GroupsDirectory final : public Directory {
 public:
  std::vector<std::string> ListUserGroups(std::string_view domain, std::string_view user) override {
    EXPECT_EQ(domain, "corp");
    // Becomes the 500 case: groups that cannot be read must not count as membership, nor as a
    // plain refusal.
    if (user == "boom") throw EDirectoryError("LDAP search failed");
    if (user == "ana") return {"Domain Users", " tessary admins "};
    if (user == "bob") return {"Domain Users"};
    return {};
  }
  std::vector<std::string> ListDomainObjects(std::string_view, DirectoryClass) override { return {}; }
  void ReadDomainInfo(tInfo&) override {}
};

// Filled by position in the tables below, so the order of the fields matters. The first two make
// the request; the others are what Check compares.
struct AdmissionCase {
  std::string client;
  std::string authorization;
  unsigned status;
  std::string www_authenticate;
  std::string body;
  std::string log_line;  // the last log line after the request; empty: none was added
};

// Each test gets a fresh fixture, so the acceptor's count starts at zero. The constructor leaves
// admin_auth and logon_auth at their defaults; a test that wants tickets to count switches them on
// itself.
class CallerAdmissionTest : public StoreFixture {
 protected:
  CallerAdmissionTest() {
    rules_.admin_group = kGroup;
    rules_.acceptor = &acceptor_;
  }

  // Sends one GET through the handler as if from the given address. A streamed answer is read to
  // its end and joined into body, so tests compare a whole text whether or not the handler
  // streamed it; the stream is then released before the answer is returned.
  HttpAnswer Ask(const std::string& target, const std::string& client, const std::string& authorization) {
    HttpRequest request = fnParseRequest("GET", target);
    request.client_address = client;
    request.authorization = authorization;
    HttpAnswer answer = fnServed(request, HandlerContext{store_, log_, &directory_, "corp", nullptr, nullptr, nullptr,
                                                        &rules_});
    for (std::string piece; answer.stream && answer.stream->fnNextPiece(piece);) answer.body += piece;
    answer.stream.reset();
    return answer;
  }

  // Takes the number of log lines before the request, because "nothing logged" can only be told by
  // comparing counts: earlier cases of the same table have already left lines.
  void Check(const std::string& target, const AdmissionCase& c) {
    const std::size_t lines_before = LogMessages().size();
    const HttpAnswer answer = Ask(target, c.client, c.authorization);
    // The header is cut to 30 characters, "Negotiate " and 20 of the token, so that a failure in
    // the overlong token case does not print some 48000 characters.
    const std::string shown = target + " " + c.client + " " + c.authorization.substr(0, 30);
    EXPECT_EQ(answer.status, c.status) << shown;
    EXPECT_EQ(answer.www_authenticate, c.www_authenticate) << shown;
    EXPECT_EQ(answer.body, c.body) << shown;
    const std::vector<std::string> lines = LogMessages();
    if (c.log_line.empty()) {
      EXPECT_EQ(lines.size(), lines_before) << shown;
    } else {
      // The check for an empty log comes first because back() on an empty vector is undefined.
      EXPECT_EQ(lines.empty() ? "" : lines.back(), c.log_line) << shown;
    }
  }

  // Covers what has been logged so far, so it belongs after the requests. The two short strings
  // are the first four characters of ana's and bob's tokens and catch a token logged only in part.
  void ExpectNoTokenLogged() {
    for (const std::string& line : LogMessages()) {
      for (const char* token : {kAnaToken, kBobToken, kExpiredToken, kBrokenDirectoryToken, "QU5B", "Qk9C"}) {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
      }
    }
  }

  // The rules and the handler context hold plain pointers to these members, which live as long as
  // the fixture and so outlast every request.
  ScriptedAcceptor acceptor_;
  GroupsDirectory directory_;
  SignInRules rules_;
};

TEST_F(CallerAdmissionTest, AdministratorsOutsideTheAllowListNeedATicketOfAGroupMember) {
  rules_.admin_auth = AdminAuth::kNegotiate;
  // The only row, so an admitted caller gets exactly one record, ended by "|".
  store_.fnAddAssignment(UserRow("ana", "K", "\\\\fs\\ana"));
  const std::string refused = "HTTP request refused: ";
  const std::string ana = std::string("Negotiate ") + kAnaToken;
  // Another scheme such as Basic counts as no ticket, while the scheme name may be in lower case
  // and followed by two spaces. A 401 repeats the challenge; the 403 for bob does not, since his
  // ticket was good and only the membership is lacking. One character over the limit is enough for
  // the length refusal.
  const AdmissionCase cases[] = {
      {"127.0.0.1", "", 200, "", "1;0;ana;ana;K;\\\\fs\\ana;0;;;1;0|", ""},  // the machine itself, by address
      {"10.0.0.5", "", 401, "Negotiate", kGroupRefusal, refused + "401 /getall.html (10.0.0.5): no Negotiate ticket"},
      {"10.0.0.5", "Basic YW5hOnNlY3JldA==", 401, "Negotiate", kGroupRefusal,
       refused + "401 /getall.html (10.0.0.5): no Negotiate ticket"},
      {"10.0.0.5", ana, 200, std::string("Negotiate ") + kReplyToken, "1;0;ana;ana;K;\\\\fs\\ana;0;;;1;0|", ""},
      {"10.0.0.5", std::string("negotiate  ") + kAnaToken, 200, std::string("Negotiate ") + kReplyToken,
       "1;0;ana;ana;K;\\\\fs\\ana;0;;;1;0|", ""},
      {"10.0.0.6", std::string("Negotiate ") + kBobToken, 403, "", kGroupRefusal,
       refused + "403 /getall.html (10.0.0.6): bob@EXAMPLE.ORG is not a member of Tessary Admins"},
      {"10.0.0.7", std::string("Negotiate ") + kExpiredToken, 401, "Negotiate", kGroupRefusal,
       refused + "401 /getall.html (10.0.0.7): ticket refused: Ticket expired"},
      {"10.0.0.7", "Negotiate QUFBQQ==", 401, "Negotiate", kGroupRefusal,
       refused + "401 /getall.html (10.0.0.7): ticket refused: Invalid token"},
      {"10.0.0.7", "Negotiate", 401, "Negotiate", kGroupRefusal,
       refused + "401 /getall.html (10.0.0.7): a malformed Negotiate header"},
      {"10.0.0.7", "Negotiate " + std::string(kMaxNegotiateTokenLength + 1, 'A'), 401, "Negotiate", kGroupRefusal,
       refused + "401 /getall.html (10.0.0.7): a Negotiate token longer than 48000 characters"},
      {"10.0.0.8", std::string("Negotiate ") + kBrokenDirectoryToken, 500, "", "",
       refused + "500 /getall.html (10.0.0.8): the groups of boom@EXAMPLE.ORG cannot be read: LDAP search failed"},
  };
  for (const AdmissionCase& c : cases) Check("/getall.html", c);
  ExpectNoTokenLogged();
}

TEST_F(CallerAdmissionTest, ATooLongTokenIsRefusedUnread) {
  rules_.admin_auth = AdminAuth::kNegotiate;
  rules_.logon_auth = LogonAuth::kNegotiate;
  // Four over the limit of 48000 gives 48004, still a multiple of four, so the token cannot be
  // refused merely for an incomplete base64 group.
  const std::string too_long = "Negotiate " + std::string(kMaxNegotiateTokenLength + 4, 'A');
  EXPECT_EQ(Ask("/getall.html", "10.0.0.5", too_long).status, 401u);
  EXPECT_EQ(Ask("/drivebyuser.html?username=ana", "10.0.0.5", too_long).status, 401u);
  // The length is checked before the acceptor is called, for administration and logons alike.
  EXPECT_EQ(acceptor_.calls, 0);
}

TEST_F(CallerAdmissionTest, AChangeByTicketNamesThePrincipalAndARefusedOneChangesNothing) {
  rules_.admin_auth = AdminAuth::kNegotiate;
  const std::string add = "/adddrive.html?tipo=0&username=eva&groupname=eva&letra=M&ruta=m&ouser=0";
  const HttpAnswer refused = Ask(add, "10.0.0.6", std::string("Negotiate ") + kBobToken);
  EXPECT_EQ(refused.status, 403u);
  // Read from the machine itself, which needs no ticket, and before ana's request: an empty list
  // here proves that the refused add stored nothing.
  EXPECT_EQ(Ask("/getall.html", "127.0.0.1", "").body, "") << "bob's request changed nothing";

  const HttpAnswer done = Ask(add, "10.0.0.5", std::string("Negotiate ") + kAnaToken);
  EXPECT_EQ(done.body, "OKRWBGU9497|JTI-PJ");
  EXPECT_EQ(done.www_authenticate, std::string("Negotiate ") + kReplyToken);
  // The principal is logged whole, realm included, with the address in brackets. The ousername and
  // ouserpass fields appear although the request did not send them.
  EXPECT_EQ(LastLogMessage(), "Change by ana@EXAMPLE.ORG (10.0.0.5): adddrive.html tipo=\"0\" username=\"eva\" "
                              "groupname=\"eva\" letra=\"M\" ruta=\"m\" ouser=\"0\" ousername=\"\" ouserpass=none");
  EXPECT_EQ(Ask("/deldrive.html?id=1", "127.0.0.1", "").body, "OKRWBGU9497|JTI-PJ");
  EXPECT_EQ(LastLogMessage(), "Change by 127.0.0.1: deldrive.html id=\"1\"") << "the address form is unchanged";
}

// admin_auth keeps its default here, so even ana's good ticket is refused by address: no
// challenge, an empty body, and a log line without a reason.
TEST_F(CallerAdmissionTest, WithAddressRulesATicketOpensNothing) {
  const AdmissionCase cases[] = {
      {"10.0.0.5", std::string("Negotiate ") + kAnaToken, 403, "", "",
       "HTTP request refused: 403 /getall.html (10.0.0.5)"},
      {"10.0.0.5", "", 403, "", "", "HTTP request refused: 403 /getall.html (10.0.0.5)"},
  };
  for (const AdmissionCase& c : cases) Check("/getall.html", c);
  EXPECT_EQ(acceptor_.calls, 0);
}

// Only logon_auth is switched on, so ana's membership of the administrators' group gives her
// nothing extra: asking for bob's drives is refused like any other user's request.
TEST_F(CallerAdmissionTest, LogonsGetOnlyTheirOwnDrivesAndLearnNothingElse) {
  rules_.logon_auth = LogonAuth::kNegotiate;
  store_.fnAddAssignment(UserRow("ana", "K", "\\\\fs\\ana"));
  // The leading word comes only with a list that has rows; a user without drives gets an empty
  // body.
  const std::string ana_list = "VIDIRAZ2015|1;0;ana;ana;K;\\\\fs\\ana;0;;;1;0|";
  const std::string ana = std::string("Negotiate ") + kAnaToken;
  const std::string bob = std::string("Negotiate ") + kBobToken;
  const std::string refused = "HTTP request refused: ";
  struct LogonCase {
    std::string user;
    AdmissionCase expected;
  };
  // "ana", who has a drive, and "nobody" get bob the same answer, so a refusal does not tell
  // whether a user exists. The %40 case, an escaped "@", shows that the name asked for must match
  // the user part, not the whole principal.
  const LogonCase cases[] = {
      {"ana", {"10.0.0.5", "", 401, "Negotiate", "", ""}},  // the opening challenge, not logged
      {"ana", {"10.0.0.5", ana, 200, std::string("Negotiate ") + kReplyToken, ana_list, ""}},
      // Admitted whatever the case; the store matches the name as the client sends it (lower case).
      {"ANA", {"10.0.0.5", ana, 200, std::string("Negotiate ") + kReplyToken, "", ""}},
      {"ana", {"10.0.0.6", bob, 403, "", "", refused + "403 /drivebyuser.html (10.0.0.6): bob@EXAMPLE.ORG asked for another user"}},
      {"nobody", {"10.0.0.6", bob, 403, "", "", refused + "403 /drivebyuser.html (10.0.0.6): bob@EXAMPLE.ORG asked for another user"}},
      {"bob%40EXAMPLE.ORG", {"10.0.0.6", bob, 403, "", "", refused + "403 /drivebyuser.html (10.0.0.6): bob@EXAMPLE.ORG asked for another user"}},
      {"bob", {"10.0.0.6", bob, 200, std::string("Negotiate ") + kReplyToken, "", ""}},
      {"ana", {"10.0.0.6", std::string("Negotiate ") + kExpiredToken, 401, "Negotiate", "",
               refused + "401 /drivebyuser.html (10.0.0.6): ticket refused: Ticket expired"}},
      {"bob", {"10.0.0.5", ana, 403, "", "", refused + "403 /drivebyuser.html (10.0.0.5): ana@EXAMPLE.ORG asked for another user"}},
      {"ana", {"127.0.0.1", "", 200, "", ana_list, ""}},  // the allow list's addresses, as for administration
  };
  for (const LogonCase& c : cases) Check("/drivebyuser.html?username=" + c.user, c.expected);

  // A report only by the user it reports (reports are not kept here: admitted ones fail afterwards).
  const HttpAnswer bob_for_ana = Ask("/logonreport.html?username=ana&machine=pc1", "10.0.0.6", bob);
  EXPECT_EQ(bob_for_ana.status, 403u);
  EXPECT_EQ(LastLogMessage(), refused + "403 /logonreport.html (10.0.0.6): bob@EXAMPLE.ORG asked for another user");
  const HttpAnswer ana_for_ana = Ask("/logonreport.html?username=ana&machine=pc1", "10.0.0.5", ana);
  // The status is 200 although the report then fails, so it is the log line below that shows how
  // far the request got.
  EXPECT_EQ(ana_for_ana.status, 200u);
  EXPECT_EQ(LastLogMessage(), "logonreport.html Reports are not kept") << "admitted, then failed for want of a store";
  ExpectNoTokenLogged();
}

// With both settings on, a ticket that does not match the user asked for is still admitted if its
// owner administers. The row belongs to bob and ana asks, so only her group can open it.
TEST_F(CallerAdmissionTest, AnAdministratorsTicketMayAskForAnyUsersDrives) {
  rules_.logon_auth = LogonAuth::kNegotiate;
  rules_.admin_auth = AdminAuth::kNegotiate;
  store_.fnAddAssignment(UserRow("bob", "B", "\\\\fs\\bob"));
  const HttpAnswer answer = Ask("/drivebyuser.html?username=bob", "10.0.0.5", std::string("Negotiate ") + kAnaToken);
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.body, "VIDIRAZ2015|1;0;bob;bob;B;\\\\fs\\bob;0;;;1;0|");
  const HttpAnswer other = Ask("/drivebyuser.html?username=ana", "10.0.0.6", std::string("Negotiate ") + kBobToken);
  EXPECT_EQ(other.status, 403u) << "bob is no administrator";
}

TEST(PrincipalUser, IsTheNameUpToTheLastAt) {
  EXPECT_EQ(fnPrincipalUser("ana@EXAMPLE.ORG"), "ana");
  EXPECT_EQ(fnPrincipalUser("ana@x@EXAMPLE.ORG"), "ana@x");
  EXPECT_EQ(fnPrincipalUser("HTTP/host@EXAMPLE.ORG"), "HTTP/host");
  EXPECT_EQ(fnPrincipalUser("ana"), "ana");
}

}  // namespace
}  // namespace tessary
