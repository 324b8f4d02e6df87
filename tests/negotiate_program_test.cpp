// Signing in with Kerberos tickets (HTTP Negotiate) end to end: a real MIT KDC, slapd for the
// administrators' group, TessarySvr as a process, the console core and the Linux logon client, all
// in a private network where the server is reached at 10.0.0.5, an address outside the allow list.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/user_name.h"
#include "console/core/request_outcome.h"
#include "console/core/server_api.h"
#include "protocol/url_text.h"
#include "system/http_get.h"
#include "tests/client/child_process.h"
#include "tests/client/drive_folder.h"
#include "tests/directory/kdc_server.h"
#include "tests/directory/slapd_server.h"
#include "tests/directory/test_directories.h"
#include "tests/directory/test_processes.h"
#include "tests/negotiate_token.h"
#include "tests/server_program.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

constexpr const char* kServerAddress = "10.0.0.5";   // the server's address the clients use
constexpr const char* kAllowedAddress = "fd00::6";  // on the allow list (the private network has one IPv4 address)
constexpr const char* kAdminGroup = "IT";            // alice is in it, bob is not (test_directories.h)
// The body a change is answered with when it was done; the tests compare it whole.
constexpr const char* kDoneToken = "OKRWBGU9497|JTI-PJ";
// Goes into the server's krb5.conf and into the waiting time of the expired ticket test, so the
// two stay in step.
constexpr int kServerClockSkewSeconds = 1;  // how late a ticket the server still takes

// A SPNEGO token for HTTP@`host` made from the credential cache `cache`, as libcurl makes one.
std::string MakeToken(const std::string& cache, const std::string& host) {
  ::setenv("KRB5CCNAME", ("FILE:" + cache).c_str(), 1);
  // KRB5CCNAME stays set to `cache` after this call, so console or client calls that follow in the
  // same test use that cache too, until SignInWith names another.
  return test::fnNegotiateToken(host);
}

// Prepares the KDC, the directory and the configuration files, but leaves the start of the server
// to each test, because the settings in server.conf differ between tests and have to be written
// first.
class NegotiateProgramTest : public ServerProgramTest {
 protected:
  void SetUp() override {
    ServerProgramTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it has to
    // be asked for here; otherwise the servers below would start without their network.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* address : {kServerAddress, kAllowedAddress}) ASSERT_EQ(AddNetworkAddress(address), "");
    kdc_ = std::make_unique<test::KdcServer>();
    slapd_ = std::make_unique<test::SlapdServer>();
    slapd_->Add(test::CorpLdif(*slapd_));

    // The server's keytab holds the name the clients use and an alias; every one is accepted.
    keytab_ = dir_.dir() + "http.keytab";
    // Both principals go into the same keytab file, which is what lets one server take tickets for
    // either name.
    for (const std::string host : {kServerAddress, "tessary.test.example"}) kdc_->AddPrincipal("HTTP/" + host, keytab_);
    users_keytab_ = kdc_->Folder() + "/users.keytab";
    // The logon client is run as a child of this test and asks for the drives of the account it
    // runs under, so that account needs a principal of its own beside alice and bob.
    logon_user_ = fnGetUserName();
    for (const std::string user : {std::string("alice"), std::string("bob"), logon_user_}) {
      kdc_->AddPrincipal(user, users_keytab_);
    }
    // The server takes late tickets for a second only, so an expired one is seen in a few seconds.
    std::string config = test::ReadFile(kdc_->ConfigFile());
    // 14 is the length of "[libdefaults]\n", so the heading is written back with the skew as its
    // first setting. If the KDC's file had no such heading, find would give npos and replace would
    // throw.
    config.replace(config.find("[libdefaults]\n"), 14,
                   "[libdefaults]\n clockskew = " + std::to_string(kServerClockSkewSeconds) + "\n");
    test::WriteFile(dir_.dir() + "krb5.conf", config);
    // The edited configuration is handed over in environment_ and not with setenv, so the Kerberos
    // calls this process makes itself do not take the short skew from it. The replay cache goes to
    // the test's own folder.
    environment_ = {"KRB5_CONFIG=" + dir_.dir() + "krb5.conf", "KRB5RCACHEDIR=" + dir_.dir()};

    const LdapSettings ldap = test::CorpLdapSettings(*slapd_);
    // The URI, base and page size come from the slapd started above, so group membership is looked
    // up among the entries just added to it.
    test::WriteFile(dir_.dir() + "directory.conf", "[directory]\nbackend=ldap\ndomain=" + std::string(test::kTestDomain) +
                                                       "\nuri=" + ldap.uri + "\nbase_dn=" + ldap.base_dn +
                                                       "\npage_size=" + std::to_string(ldap.page_size) + "\n");
  }

  void TearDown() override {
    // KRB5CCNAME belongs to the whole test process, so it is cleared afterwards; a later test
    // would otherwise begin with the name of a cache from this test's folder.
    ServerProgramTest::TearDown();
    ::unsetenv("KRB5CCNAME");
  }

  // Replaces the whole file, so nothing from an earlier call remains. Each setting in `lines`
  // brings its own newline.
  void WriteSettings(const std::string& lines) { test::WriteFile(dir_.dir() + "server.conf", "[server]\n" + lines); }

  // Both rules negotiate; kAllowedAddress administers by address.
  void StartSigningIn() {
    // kServerAddress is left out of admin_allow on purpose: requests from it must bring a ticket,
    // while those from kAllowedAddress need none.
    WriteSettings("admin_allow = " + std::string(kAllowedAddress) + "\nadmin_auth = negotiate\nadmin_group = " +
                  kAdminGroup + "\nlogon_auth = negotiate\nkeytab = " + keytab_ + "\n");
    StartProgram();
  }

  // A credential cache holding `user`'s ticket, valid for `lifetime`.
  std::string TicketOf(const std::string& user, const std::string& lifetime = "10h") {
    // User and lifetime are both in the file name, so alice-10h.ccache and alice-2s.ccache can
    // exist side by side.
    const std::string cache = dir_.dir() + user + "-" + lifetime + ".ccache";
    kdc_->GetTicket(user, users_keytab_, cache, lifetime);
    return cache;
  }
  // What the console and the client use: the cache that KRB5CCNAME names; none for an empty name.
  static void SignInWith(const std::string& cache) {
    ::setenv("KRB5CCNAME", cache.empty() ? "MEMORY:no-tickets" : ("FILE:" + cache).c_str(), 1);
  }

  // GET `target` from `source` to `address` with `authorization` (none when empty), the whole answer.
  static std::string Exchange(const std::string& target, const std::string& authorization,
                              const std::string& source = kServerAddress, const std::string& address = kServerAddress) {
    // `source` is the address the server sees as the client's, and so decides whether the allow
    // list applies; `address` is only where the connection goes.
    RawConnection connection(kPort, address, source);
    // The target is sent as it stands, so callers have to percent-encode it themselves.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + address + "\r\n";
    if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
    EXPECT_TRUE(connection.Send(request + "\r\n"));
    return connection.ReadToEnd();
  }
  // An answer without a line end is returned whole, and an empty one as "", so a failed exchange
  // shows up in the comparison.
  static std::string StatusLineOf(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
  static std::string HeaderOf(const std::string& answer, const std::string& name) {
    const std::size_t at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    // Skips the line end before the name and the ": " after it, 2 + 2 characters. For
    // "WWW-Authenticate" (16) the value begins 20 characters after `at`. Searching with the
    // leading line end keeps the name from matching in the middle of a line.
    const std::size_t from = at + name.size() + 4;
    return answer.substr(from, answer.find("\r\n", from) - from);
  }
  // The stored assignments, read from the machine itself.
  static std::string StoredRows() { return fnBodyOf(Exchange("/getall.html", "", "127.0.0.1", "127.0.0.1")); }

  // The console takes its ticket from the cache named by KRB5CCNAME, so SignInWith comes before
  // the request.
  std::unique_ptr<TServerApi> Console() {
    return std::make_unique<TServerApi>([] { return std::string(kServerAddress); });
  }

  // Keeps the order of the log, so front() is the earliest matching line and back() the latest.
  std::vector<std::string> LogLinesStartingWith(const std::string& start) const {
    std::vector<std::string> lines;
    for (const std::string& line : LogMessages()) {
      if (line.starts_with(start)) lines.push_back(line);
    }
    return lines;
  }
  // SPNEGO tokens begin "YII" in base64; none may reach the log.
  void ExpectNoTokenLogged() const {
    // Looking for the first three characters only also catches a token that was logged cut short.
    for (const std::string& line : LogMessages()) EXPECT_EQ(line.find("YII"), std::string::npos) << line;
  }

  std::unique_ptr<test::KdcServer> kdc_;
  std::unique_ptr<test::SlapdServer> slapd_;
  std::string keytab_;
  std::string users_keytab_;
  std::string logon_user_;
};

TEST_F(NegotiateProgramTest, AMembersTicketChangesDataAndTheAuditLineNamesThePrincipal) {
  StartSigningIn();
  SignInWith(TicketOf("alice"));
  const auto console = Console();
  // The leading false makes a user's assignment: it arrives as tipo "0" with "eva" as both
  // username and groupname. The two empty strings at the end are the other account's name and
  // password, logged as empty and as none.
  const RequestResult added = console->fnAddDrive(NewAssignment{false, "eva", "M", "\\\\fs\\eva", "", ""});
  EXPECT_TRUE(added.fniDone()) << fnFaultText(added);
  EXPECT_EQ(StoredRows(), "1;0;eva;eva;M;\\\\fs\\eva;0;;;1;0|");
  const RequestResult read = console->fnReadAll();
  EXPECT_TRUE(read.fniDone()) << fnFaultText(read);
  EXPECT_EQ(read.body, "1;0;eva;eva;M;\\\\fs\\eva;0;;;1;0|");
  // The comparison covers the whole list, so it also shows that the reads made since the change
  // wrote no audit line.
  EXPECT_EQ(LogLinesStartingWith("Change by "),
            (std::vector<std::string>{"Change by alice@TEST.EXAMPLE (10.0.0.5): adddrive.html tipo=\"0\" "
                                      "username=\"eva\" groupname=\"eva\" letra=\"M\" ruta=\"\\\\fs\\eva\" "
                                      "ouser=\"0\" ousername=\"\" ouserpass=none"}));

  // One round trip when the token comes first, and the server's own token comes back.
  const std::string answer = Exchange("/getall.html", "Negotiate " + MakeToken(TicketOf("alice"), kServerAddress));
  EXPECT_EQ(StatusLineOf(answer), "HTTP/1.1 200 OK");
  EXPECT_TRUE(HeaderOf(answer, "WWW-Authenticate").starts_with("Negotiate ")) << answer;
  // More than the bare scheme name has to come back: the text after it is the server's reply
  // token, with which the client can check the server in turn.
  EXPECT_GT(HeaderOf(answer, "WWW-Authenticate").size(), std::string("Negotiate ").size());
  ExpectNoTokenLogged();
}

TEST_F(NegotiateProgramTest, ANonMembersTicketIsRefusedWith403AndChangesNothing) {
  StartSigningIn();
  SignInWith(TicketOf("bob"));
  // bob's ticket itself is valid, so the refusal is about membership: 403 and kForbidden, where a
  // missing or bad ticket gives 401.
  const RequestResult added = Console()->fnAddDrive(NewAssignment{false, "eva", "M", "\\\\fs\\eva", "", ""});
  EXPECT_EQ(added.fault, RequestFault::kForbidden);
  EXPECT_EQ(fnFaultText(added), "Not allowed: sign in with an account in IT");
  EXPECT_EQ(StoredRows(), "") << "nothing changed";
  EXPECT_EQ(LogLinesStartingWith("HTTP request refused: 403"),
            (std::vector<std::string>{"HTTP request refused: 403 /adddrive.html (10.0.0.5): bob@TEST.EXAMPLE is not a "
                                      "member of IT"}));
  EXPECT_EQ(LogLinesStartingWith("Change by "), std::vector<std::string>{});
  ExpectNoTokenLogged();
}

TEST_F(NegotiateProgramTest, WithoutATicketTheAnswerIs401AndAsksForOne) {
  StartSigningIn();
  const std::string answer = Exchange("/getall.html", "");
  EXPECT_EQ(StatusLineOf(answer), "HTTP/1.1 401 Unauthorized");
  // The bare scheme name, with no token after it, is the request for a ticket. A client that has
  // one can answer it with a second request.
  EXPECT_EQ(HeaderOf(answer, "WWW-Authenticate"), "Negotiate");
  EXPECT_EQ(fnBodyOf(answer), "Not allowed: sign in with an account in IT");

  // The empty name selects an in-memory cache without tickets, so a default cache of the account
  // that runs the tests cannot sign the console in.
  SignInWith("");
  const RequestResult read = Console()->fnReadAll();
  EXPECT_EQ(read.fault, RequestFault::kNotSignedIn);
  EXPECT_EQ(fnFaultText(read), "Not allowed: sign in with an account in IT");
  const std::vector<std::string> refused = LogLinesStartingWith("HTTP request refused: 401 /getall.html (10.0.0.5)");
  // The exchange above and the console's read both lead to refusals, so only the earliest line,
  // that of the exchange, is compared.
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused.front(), "HTTP request refused: 401 /getall.html (10.0.0.5): no Negotiate ticket");
}

TEST_F(NegotiateProgramTest, AnExpiredTicketIsRefused) {
  StartSigningIn();
  // Taken before the ticket is requested, so the waiting time below counts from a moment no later
  // than the ticket's start.
  const auto issued = std::chrono::steady_clock::now();
  // The token has to be made now, while the ticket is still valid; after the wait the client
  // library would have no usable ticket to make one from.
  const std::string token = MakeToken(TicketOf("alice", "2s"), kServerAddress);
  // Waits until 2 s of lifetime, 1 s of skew and 2 s of margin have passed, 5 s after `issued`.
  // The margin covers the time taken to get the ticket and Kerberos times being whole seconds.
  std::this_thread::sleep_until(issued + 2s + std::chrono::seconds(kServerClockSkewSeconds) + 2s);
  const std::string answer = Exchange("/getall.html", "Negotiate " + token);
  EXPECT_EQ(StatusLineOf(answer), "HTTP/1.1 401 Unauthorized");
  const std::vector<std::string> refused = LogLinesStartingWith("HTTP request refused: 401 /getall.html (10.0.0.5): ticket refused: ");
  ASSERT_EQ(refused.size(), 1u) << "logged once";
  EXPECT_NE(refused[0].find("Ticket expired"), std::string::npos) << refused[0];
  ExpectNoTokenLogged();
}

TEST_F(NegotiateProgramTest, AReplayedTokenIsRefused) {
  StartSigningIn();
  const std::string authorization = "Negotiate " + MakeToken(TicketOf("alice"), kServerAddress);
  EXPECT_EQ(StatusLineOf(Exchange("/getall.html", authorization)), "HTTP/1.1 200 OK");
  // The second request asks for a change at another path. Its refusal can then be told apart in
  // the log, and a replay that was taken would leave a "Change by" line.
  const std::string replayed = Exchange("/cleardb.html", authorization);
  EXPECT_EQ(StatusLineOf(replayed), "HTTP/1.1 401 Unauthorized");
  const std::vector<std::string> refused =
      LogLinesStartingWith("HTTP request refused: 401 /cleardb.html (10.0.0.5): ticket refused: ");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("replay"), std::string::npos) << refused[0];
  EXPECT_EQ(LogLinesStartingWith("Change by "), std::vector<std::string>{});
}

TEST_F(NegotiateProgramTest, ATicketForAnAliasOfTheKeytabIsAccepted) {
  StartSigningIn();
  const std::string answer = Exchange("/getall.html", "Negotiate " + MakeToken(TicketOf("alice"), "tessary.test.example"));
  EXPECT_EQ(StatusLineOf(answer), "HTTP/1.1 200 OK");
}

TEST_F(NegotiateProgramTest, AnAllowListedAddressAdministersWithoutATicket) {
  StartSigningIn();
  const std::string answer =
      Exchange("/adddrive.html?tipo=0&username=eva&groupname=eva&letra=M&ruta=m&ouser=0", "", kAllowedAddress,
               kAllowedAddress);
  EXPECT_EQ(fnBodyOf(answer), kDoneToken);
  // 33 is the length of the expected text: "Change by " has 10 characters, the address 7, ": " 2,
  // "adddrive.html" 13 and the last space 1. Without a ticket the address stands alone, where a
  // signed-in change has the principal before it.
  EXPECT_EQ(LogLinesStartingWith("Change by ").back().substr(0, 33), "Change by fd00::6: adddrive.html ");
}

TEST_F(NegotiateProgramTest, ALogonClientGetsItsOwnUsersDrivesAndNoOtherTicketDoes) {
  StartSigningIn();
  const std::string add = "/adddrive.html?tipo=0&username=" + fnPercentEncode(logon_user_) + "&groupname=" +
                          fnPercentEncode(logon_user_) + "&letra=K&ruta=%5C%5Cfiles%5Ck&ouser=0";
  ASSERT_EQ(fnBodyOf(Exchange(add, "", "127.0.0.1", "127.0.0.1")), kDoneToken);
  testing::TTempDriveFolder drives;
  // A connection left from an earlier logon. It makes both outcomes visible: it must survive a
  // refused logon and give way to the listed drives after an accepted one.
  drives.WriteConnections("M: \\\\old\\m\n");
  // The child finds its ticket through KRB5CCNAME as it is at the moment of the call, so the same
  // lambda signs in as whoever SignInWith named last.
  const auto run_client = [] {
    return testing::fnRunProcess({TESSARY_CLIENT_PROGRAM, kServerAddress, "/probe:0"});
  };

  // bob's ticket for the logon user's drives: refused, and the drives stay as they are.
  SignInWith(TicketOf("bob"));
  const std::string drives_url =
      "http://" + std::string(kServerAddress) + ":2560/drivebyuser.html?username=" + fnPercentEncode(logon_user_);
  const HttpGetResult bobs = fnHttpGet(drives_url, HttpGetOptions{.negotiate = true});
  EXPECT_EQ(bobs.status, 403u);
  EXPECT_EQ(bobs.body, "");
  const HttpGetResult unknown = fnHttpGet("http://" + std::string(kServerAddress) +
                                              ":2560/drivebyuser.html?username=nobody-here",
                                          HttpGetOptions{.negotiate = true});
  // A name that no assignment has gets the same status and body as an existing one, so the answer
  // tells bob nothing about which users there are.
  EXPECT_EQ(unknown.status, 403u);
  EXPECT_EQ(unknown.body, bobs.body) << "the same answer whether the user exists or not";
  // Being refused is not a failure for the client: it ends with 0 and leaves the remembered
  // connections alone.
  EXPECT_EQ(run_client().exitCode, 0);
  EXPECT_EQ(drives.Connections(), "M: \\\\old\\m\n");

  // Without a ticket: asked for one, and nothing else.
  SignInWith("");
  const HttpGetResult none = fnHttpGet(drives_url, HttpGetOptions{.negotiate = true});
  EXPECT_EQ(none.status, 401u);
  EXPECT_EQ(none.body, "");

  // The user's own ticket: the user's drives.
  SignInWith(TicketOf(logon_user_));
  EXPECT_EQ(run_client().exitCode, 0);
  EXPECT_EQ(drives.Connections(), "K: \\\\files\\k\n") << "the listed drives replace the remembered ones";
  const HttpGetResult reports = fnHttpGet("http://127.0.0.1:2560/logonreports.html", HttpGetOptions{});
  EXPECT_NE(reports.body.find(logon_user_), std::string::npos) << "the user's own report was taken: " << reports.body;

  const std::vector<std::string> refused = LogLinesStartingWith("HTTP request refused: 403 /drivebyuser.html");
  ASSERT_FALSE(refused.empty());
  // Several requests under bob's ticket were refused with 403; the earliest is the direct one for
  // the logon user's drives.
  EXPECT_EQ(refused.front(), "HTTP request refused: 403 /drivebyuser.html (10.0.0.5): bob@TEST.EXAMPLE asked for another user");
  ExpectNoTokenLogged();
}

struct RefusedStart {
  std::string settings;
  std::string log_line;  // how the log tells why
};

TEST_F(NegotiateProgramTest, SettingsThatCannotBeUsedStopTheStart) {
  // One case for each kind of fault: a setting that lacks the one it depends on, a value that is
  // not known, and a file that cannot be read. The first two are reported as invalid_argument, the
  // last as runtime_error.
  const RefusedStart cases[] = {
      {"admin_auth = negotiate\n",
       "invalid_argument error raised, con mensaje : " + dir_.dir() +
           "server.conf [server] admin_group is empty: admin_auth = negotiate needs the administrators' group; the "
           "service does not start"},
      {"logon_auth = kerberos\n", "invalid_argument error raised, con mensaje : " + dir_.dir() +
                                      "server.conf [server] logon_auth: \"kerberos\" is neither none nor negotiate; the "
                                      "service does not start"},
      {"logon_auth = negotiate\nkeytab = " + dir_.dir() + "missing.keytab\n",
       "runtime_error error raised, con mensaje : Cannot read the keytab " + dir_.dir() +
           "missing.keytab: No such file or directory; the service does not start"},
  };
  for (const RefusedStart& c : cases) {
    // Each case starts with no log, so a line left by the case before it cannot satisfy the
    // checks.
    std::filesystem::remove(dir_.path() / "netdrivebd.log");
    WriteSettings(c.settings);
    // StartProgram is not used here, because this server is expected to end by itself with a
    // status other than 0.
    LaunchProgram(dir_.dir());
    const int status = WaitForEnd();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << c.settings;
    const std::vector<std::string> lines = LogMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.log_line), lines.end()) << c.settings << "\n" << lines.back();
    // No line about a started HTTP service may appear: the settings have to be refused before the
    // server begins to listen.
    EXPECT_EQ(LogLinesStartingWith("Servicio HTTP iniciado"), std::vector<std::string>{}) << c.settings;
  }
}

}  // namespace
}  // namespace tessary
