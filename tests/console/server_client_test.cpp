// The console's server client and the commands' reports, with scripted answers: how each answer
// is judged, the reason beside every failure entry, the synchronisation after a failed change, and
// cancelling.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/core/console.h"
#include "console/core/database_commands.h"
#include "console/core/server_api.h"
#include "console/core/window_rules.h"
#include "system/server_failover.h"
#include "tests/console/scripted_transport.h"
#include "tests/temp_dir.h"

namespace tessary::console_testing {
namespace {

// The body that counts as "change made". It is matched with its case, but line breaks around it
// are tolerated; the first and last cases of the table below show both.
constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";

// An outcome without a whole HTTP answer: status 0 and no body, only the transport's error text,
// which some of the reasons quote in brackets.
HttpGetResult Failure(HttpGetResult::Outcome outcome, std::string error) {
  return HttpGetResult{outcome, 0, "", std::move(error)};
}

// Runs the real TServerApi and TConsole on a scripted transport. The api asks for the server
// setting through a callback that reads server_, so a test can assign server_ and the next request
// follows it. console_ holds on to *api_ and is declared after it, so it is destroyed first.
class ServerClientTest : public ::testing::Test {
 protected:
  ServerClientTest() {
    auto transport = std::make_unique<TScriptedTransport>();
    // Taken before the unique_ptr is moved into the api, which owns the transport from then on;
    // the raw pointer is good as long as api_ lives.
    transport_ = transport.get();
    api_ = std::make_unique<TServerApi>([this] { return server_; }, std::move(transport));
    console_ = std::make_unique<TConsole>(*api_);
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const MessageEntry& entry : console_->Messages()) texts.push_back(entry.text);
    return texts;
  }

  // Synchronised on `rows` (a getall body) with `node` shown; the entries so far forgotten.
  void ShowAfterSync(const std::string& rows, const NodeRef& node) {
    // One answer is queued for two calls: opening the node must not send a request, or the
    // transport would fail the test for want of an answer.
    transport_->fnAnswer(200, rows);
    console_->fnLoadUsersAndGroups(true);
    console_->fnOpenNode(node);
    ASSERT_EQ(console_->Shown()->text, node.text);
    // An index into the message log, not a copy of it: NewTexts() returns what was appended after
    // this point, so it relies on the log only growing.
    shown_from_ = console_->Messages().size();
  }
  std::vector<std::string> NewTexts() const {
    const std::vector<std::string> all = Texts();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(shown_from_), all.end());
  }

  std::string server_ = "srv_01";
  TScriptedTransport* transport_ = nullptr;
  std::unique_ptr<TServerApi> api_;
  std::unique_ptr<TConsole> console_;
  std::size_t shown_from_ = 0;
};

// Each answer is played twice, once to a change and once to a read of everything, because the same
// bytes can mean different things to the two. An empty body, for instance, is a refused change but
// a valid read of an empty store.
TEST_F(ServerClientTest, EachAnswerIsJudgedAndItsFailureToldInWordsToActOn) {
  struct Case {
    const char* what;
    HttpGetResult answer;
    RequestFault change_fault;  // of a change sent with this answer
    RequestFault read_fault;    // of the read-all request
    // Checked after the change and before the read. A 200 counts as connected even when its body
    // refuses the change or makes no sense; the 401, 403, 404 and 500 answers do not.
    bool connected;
    std::string change_reason;
  };
  const auto answered = [](unsigned status, std::string body) {
    return HttpGetResult{HttpGetResult::Outcome::kAnswered, status, std::move(body), ""};
  };
  // The status is judged before the body, so 403 and 500 fail although they carry the success
  // token. A 401 or 403 body that names a group is quoted with the blanks trimmed: "  IT Staff
  // \r\n" becomes "IT Staff". A group name with a line break in it is not quoted, and the general
  // admin_allow text is used instead.
  const std::vector<Case> cases = {
      {"token", answered(200, "\r\nOKRWBGU9497|JTI-PJ\r\n"), RequestFault::kNone, RequestFault::kNone, true, ""},
      {"refused", Failure(HttpGetResult::Outcome::kUnreachable, "Connection refused"), RequestFault::kUnreachable,
       RequestFault::kUnreachable, false,
       "The server refused the connection or cannot be reached: check the server name and that TessarySvr runs "
       "there on port 2560 (Connection refused)"},
      {"timed out", Failure(HttpGetResult::Outcome::kTimedOut, "Operation timed out"), RequestFault::kTimedOut,
       RequestFault::kTimedOut, false,
       "The server did not answer in time: it may be busy, or the network drops the connection; the server may "
       "have made the change"},
      {"broken", Failure(HttpGetResult::Outcome::kBroken, "Connection reset"), RequestFault::kBroken,
       RequestFault::kBroken, false,
       "The connection broke before the whole answer arrived (Connection reset); the server may have made the "
       "change"},
      {"403", answered(403, kDone), RequestFault::kForbidden, RequestFault::kForbidden, false,
       "The server refuses changes from this machine: see admin_allow"},
      {"401 naming the group", answered(401, "Not allowed: sign in with an account in Tessary Admins"),
       RequestFault::kNotSignedIn, RequestFault::kNotSignedIn, false,
       "Not allowed: sign in with an account in Tessary Admins"},
      {"401 without a group", answered(401, ""), RequestFault::kNotSignedIn, RequestFault::kNotSignedIn, false,
       "Not allowed: sign in with a domain account the server accepts (Kerberos)"},
      {"403 naming the group", answered(403, "Not allowed: sign in with an account in  IT Staff \r\n"),
       RequestFault::kForbidden, RequestFault::kForbidden, false, "Not allowed: sign in with an account in IT Staff"},
      {"403 naming a group that breaks lines", answered(403, "Not allowed: sign in with an account in a\nb"),
       RequestFault::kForbidden, RequestFault::kForbidden, false,
       "The server refuses changes from this machine: see admin_allow"},
      {"500", answered(500, kDone), RequestFault::kServerError, RequestFault::kServerError, false,
       "The server failed (HTTP 500): its log netdrivebd.log tells why"},
      {"404", answered(404, ""), RequestFault::kOtherStatus, RequestFault::kOtherStatus, false,
       "The server answered HTTP 404: is a Tessary server listening there on port 2560?"},
      {"Failed", answered(200, "\r\n"), RequestFault::kNotDone, RequestFault::kNone, true,
       "The server did not make the change: it refused the values or could not store them (its log "
       "netdrivebd.log tells why)"},
      {"token in other case", answered(200, "okrwbgu9497|jti-pj"), RequestFault::kMalformed, RequestFault::kNone,
       true, "The server's answer is not one a Tessary server gives: is a Tessary server listening there on port 2560?"},
  };
  for (const Case& each : cases) {
    transport_->fnAnswer(each.answer);
    const RequestResult change = api_->fnDeleteDrive("7");
    EXPECT_EQ(change.fault, each.change_fault) << each.what;
    EXPECT_EQ(api_->bServerConnected(), each.connected) << each.what;
    EXPECT_EQ(fnFaultText(change), each.change_reason) << each.what;
    // A request consumes its answer, so the same one is queued again for the read.
    transport_->fnAnswer(each.answer);
    EXPECT_EQ(api_->fnReadAll().fault, each.read_fault) << each.what;
  }
  // A read is refused in its own words.
  transport_->fnAnswer(403, "");
  // The same status on a change says "refuses changes"; a read must say "refuses requests", since
  // nothing was to be changed.
  EXPECT_EQ(fnFaultText(api_->fnReadAll()), "The server refuses requests from this machine: see admin_allow");
  // The first URL belongs to the first case's delete and shows how the bare name in server_ gets
  // its scheme, the fixed port and the path.
  EXPECT_EQ(transport_->Urls().front(), "http://srv_01:2560/deldrive.html?id=7");
}

// The settings hold, in turn, a question mark, nothing at all, a port, an empty place between two
// commas, and one name twice. Each has to be turned down before the transport is reached; no
// answer is scripted, so a request that got through would also fail inside fnGet.
TEST_F(ServerClientTest, AServerNameNoRequestCanGoToSendsNothing) {
  // Blanks separate servers: "no such host" would be three of them.
  for (const char* setting : {"no such host?", "", "fs01:2561", "fs01,,fs02", "fs01, fs02, fs01"}) {
    server_ = setting;
    const RequestResult result = api_->fnAddDrive({false, "ana", "K", "\\\\fs\\a", "", ""});
    EXPECT_EQ(result.fault, RequestFault::kNoServerName) << setting;
  }
  EXPECT_TRUE(transport_->Urls().empty());
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Synchronize with server: ERROR!",
                         "No server to ask: give the server's host name or address in Tools > Preferences"}));
}

// A lone E9 byte is not valid UTF-8, because the semicolon after it cannot continue the sequence.
// It becomes EF BF BD (U+FFFD) and the semicolon survives, so the record keeps its number of
// fields.
TEST_F(ServerClientTest, BytesThatAreNoUtf8ArriveAsReplacementCharacters) {
  transport_->fnAnswer(200, "1;0;jos\xE9;jos\xE9;K;p;0;;;1;0|");
  EXPECT_EQ(api_->fnReadAll().body, "1;0;jos\xEF\xBF\xBD;jos\xEF\xBF\xBD;K;p;0;;;1;0|");
}

// A change whose answer was lost may have been made: the view is read again and shows it.
TEST_F(ServerClientTest, AFailedChangeIsFollowedByASynchronisation) {
  ShowAfterSync("1;0;ana;ana;K;\\\\fs\\k;0;;;1;0|", {NodeKind::kUser, "ana"});
  // The first answer goes to the change, the second to the synchronisation that follows it. The
  // second already holds drive L, as if the server had made the change before its answer was lost.
  transport_->fnAnswer(Failure(HttpGetResult::Outcome::kTimedOut, "Operation timed out"));
  transport_->fnAnswer(200, "1;0;ana;ana;K;\\\\fs\\k;0;;;1;0|2;0;ana;ana;L;\\\\fs\\l;0;;;1;0|");
  console_->fnAddDrive({false, "", "L", "\\\\fs\\l", "", ""});
  EXPECT_EQ(NewTexts(), (std::vector<std::string>{
                            "Add drive: ERROR",
                            "The server did not answer in time: it may be busy, or the network drops the "
                            "connection; the server may have made the change",
                            "Synchronize with server: OK"}));
  // Index 0 after shown_from_ is the headline "Add drive: ERROR"; the reason comes right after it
  // and must be marked as an error as well.
  EXPECT_EQ(console_->Messages()[shown_from_ + 1].kind, EntryKind::kError);
  // Two rows although the command reported an error: the list shows what the server holds, not
  // what the command believes.
  ASSERT_EQ(console_->ListRows().size(), 2u);
  EXPECT_EQ(console_->ListRows()[1].cells[static_cast<int>(DriveColumn::kPath)], "\\\\fs\\l");
  EXPECT_EQ(transport_->Urls().back(), "http://srv_01:2560/getall.html");

  // A refused delete of a user: the tree is read again in full.
  transport_->fnAnswer(403, "");
  transport_->fnAnswer(200, "1;0;ana;ana;K;\\\\fs\\k;0;;;1;0|");
  console_->fnDeleteObject({NodeKind::kUser, "ana"});
  // The entries of the failed add are still in the log after shown_from_, so the last three are
  // compared instead of NewTexts().
  const std::vector<std::string> texts = Texts();
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
            (std::vector<std::string>{"Delete object: ERROR", "The server refuses changes from this machine: see admin_allow",
                                      "Synchronize with server: OK"}));
  EXPECT_EQ(console_->Tree().Users().size(), 1u);
  // The refused delete leaves ana in the tree, but the full reload closes the node that was shown,
  // whereas the failed add above kept its node open.
  EXPECT_FALSE(console_->Shown().has_value());
}

// Three requests in a fixed order: the read for the backup, the clear, the synchronisation. The
// log order differs from a failed add: here the synchronisation's entry comes before the error and
// its reason, so the failure is the last thing in the log.
TEST_F(ServerClientTest, AFailedClearSynchronisesBeforeItsEntries) {
  TempDir backups;
  TDatabaseCommands commands(*console_, *api_, [] { return std::string("srv_01"); },
                             [&backups] { return backups.dir(); });
  transport_->fnAnswer(200, "");  // the read for the backup
  transport_->fnAnswer(500, "");
  transport_->fnAnswer(200, "1;0;ana;ana;K;\\\\fs\\k;0;;;1;0|");
  EXPECT_FALSE(commands.fnClear());
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  // rfind with position 0 tests for a prefix; the rest of the entry, after the folder, is left
  // open.
  EXPECT_EQ(texts[0].rfind("Backup before clear: " + backups.dir(), 0), 0u) << texts[0];
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()),
            (std::vector<std::string>{"Synchronize with server: OK", "Clear Data Base: ERROR",
                                      "The server failed (HTTP 500): its log netdrivebd.log tells why"}));
  // The single row comes from the third answer, which shows that the table was read again after
  // the clear failed.
  EXPECT_EQ(console_->Table().Rows().size(), 1u);
}

// Cancel from the window's thread while the command waits on another: the request ends at once,
// nothing more is sent until requests are allowed again.
TEST_F(ServerClientTest, ACancelledRequestEndsAtOnceAndStopsTheCommand) {
  ShowAfterSync("1;0;ana;ana;K;\\\\fs\\k;0;;;1;0|", {NodeKind::kUser, "ana"});
  // Nothing is queued behind the hang. If the cancelled delete were followed by a synchronisation,
  // that request would find no answer and fail the test.
  transport_->fnHang();
  std::thread command([this] { console_->fnDeleteDrive("1"); });
  // The cancel must meet a request that is already waiting. Without this the main thread could
  // cancel before the delete was sent, and the expected "may have made the change" would not
  // apply.
  ASSERT_TRUE(transport_->fnWaitUntilHanging());
  api_->fnCancelRequests();
  // Joined before the console is looked at, so its messages are not read while the command thread
  // still adds to them.
  command.join();
  EXPECT_EQ(NewTexts(),
            (std::vector<std::string>{"Delete drive: ERROR", "Cancelled; the server may have made the change"}));
  EXPECT_EQ(transport_->Urls().back(), "http://srv_01:2560/deldrive.html?id=1") << "no synchronisation follows";
  EXPECT_FALSE(console_->bServerConnected());

  // The cancel outlasts the request it ended: the next synchronisation sends nothing, and the URL
  // count stays the same. Its reason is a bare "Cancelled", with no hint of a possible change.
  const std::size_t sent = transport_->Urls().size();
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(transport_->Urls().size(), sent) << "sent while cancelled";
  EXPECT_EQ(Texts().back(), "Cancelled");
  EXPECT_TRUE(console_->ViewStale());

  // Requests stay blocked until this call; then the same synchronisation succeeds, with an empty
  // body read as an empty store.
  api_->fnAllowRequests();
  transport_->fnAnswer(200, "");
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(Texts().back(), "Synchronize with server: OK");
}

TEST_F(ServerClientTest, ACancelledImportSendsNoFurtherLine) {
  TempDir backups;
  TDatabaseCommands commands(*console_, *api_, [] { return std::string("srv_01"); },
                             [&backups] { return backups.dir(); });
  ImportPlan plan;
  for (std::size_t line = 1; line <= 3; ++line) {
    plan.lines.push_back({line, {{"tipo", "0"}, {"username", "u" + std::to_string(line)}}, std::nullopt});
  }
  transport_->fnAnswer(200, "");  // the read for the backup
  transport_->fnAnswer(200, kDone);
  transport_->fnHang();
  std::thread command([&] { EXPECT_FALSE(commands.fnImport(plan)); });
  ASSERT_TRUE(transport_->fnWaitUntilHanging());
  api_->fnCancelRequests();
  command.join();
  EXPECT_EQ(transport_->Urls().size(), 3u) << "the third line is never sent";
  const std::vector<std::string> texts = Texts();
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
            (std::vector<std::string>{"Add drive: ERROR", "Cancelled; the server may have made the change",
                                      "Import: cancelled at line 2; the lines after it were not sent"}));
}

// A list of servers of one store: each request goes to the server in use first and, when that one
// cannot be reached, on to the others in the list's order after it; the server that answers is then
// in use. A change that may have reached a server is never sent to another.
TEST_F(ServerClientTest, AListOfServersIsTriedInTurnAndTheOneThatAnsweredStaysInUse) {
  using std::chrono::milliseconds;
  const HttpGetResult refused = Failure(HttpGetResult::Outcome::kUnreachable, "Connection refused");
  // Same failure as a plain timeout but with request_sent set. That keeps a change on the server
  // that may have received it, while a read, which alters nothing, goes on to the next one.
  HttpGetResult lost_after_sending = Failure(HttpGetResult::Outcome::kTimedOut, "Operation timed out");
  lost_after_sending.request_sent = true;
  const HttpGetResult rows{HttpGetResult::Outcome::kAnswered, 200, "1;0;ana;ana;K;\\\\fs\\a;0;;;1;0|", ""};
  const HttpGetResult done{HttpGetResult::Outcome::kAnswered, 200, kDone, ""};
  const HttpGetResult failed{HttpGetResult::Outcome::kAnswered, 500, "", ""};
  enum class Send { kReadAll, kDeleteDrive };
  // The steps share one api and are not independent: each starts from the server the step before
  // left in use, so moving or removing one alters what the later ones ask.
  struct Step {
    const char* what;
    Send send;
    std::vector<HttpGetResult> answers;  // one per server asked, in turn
    std::vector<std::string> asked;      // the servers asked, in turn
    RequestFault fault;
    std::string in_use;  // afterwards
  };
  const milliseconds listed = kListedServerConnectTimeout;
  // The list is tried as a ring. With fd00::3 in use the next server is fs01, and in the last step
  // the order is fs02, fd00::3, fs01. When none answers, the server in use stays fs02. An IPv6
  // address has brackets in the URL but not in ServerInUse().
  const std::vector<Step> steps = {
      {"the first that answers", Send::kReadAll, {refused, rows}, {"fs01", "fs02"}, RequestFault::kNone, "fs02"},
      {"stays on it", Send::kDeleteDrive, {done}, {"fs02"}, RequestFault::kNone, "fs02"},
      {"moves on when it cannot be reached", Send::kDeleteDrive, {refused, done}, {"fs02", "[fd00::3]"},
       RequestFault::kNone, "fd00::3"},
      {"a change that may have arrived is not sent again", Send::kDeleteDrive, {lost_after_sending}, {"[fd00::3]"},
       RequestFault::kTimedOut, "fd00::3"},
      {"a read is", Send::kReadAll, {lost_after_sending, rows}, {"[fd00::3]", "fs01"}, RequestFault::kNone, "fs01"},
      {"a failure answer to a change is that server's", Send::kDeleteDrive, {failed}, {"fs01"},
       RequestFault::kServerError, "fs01"},
      {"a read that fails inside goes on", Send::kReadAll, {failed, rows}, {"fs01", "fs02"}, RequestFault::kNone, "fs02"},
      {"none answers", Send::kReadAll, {refused, refused, refused}, {"fs02", "[fd00::3]", "fs01"},
       RequestFault::kUnreachable, "fs02"},
  };
  // Both separators on purpose: a comma with a blank, then a blank alone, giving three servers.
  server_ = "fs01, fs02 [fd00::3]";
  std::size_t sent = 0;
  for (const Step& step : steps) {
    // Exactly one answer per expected request. A spare one would be handed to the next step, and a
    // missing one fails as not scripted.
    for (const HttpGetResult& answer : step.answers) transport_->fnAnswer(answer);
    const RequestResult result = step.send == Send::kReadAll ? api_->fnReadAll() : api_->fnDeleteDrive("7");
    EXPECT_EQ(result.fault, step.fault) << step.what;
    EXPECT_EQ(result.fniDone(), step.fault == RequestFault::kNone) << step.what;
    EXPECT_EQ(api_->ServerInUse(), step.in_use) << step.what;
    const std::vector<std::string> urls = transport_->Urls();
    const std::vector<milliseconds> timeouts = transport_->ConnectTimeouts();
    // The transport's log covers all steps, so this step's requests start at index `sent`. The
    // assertion also guards the indexing in the loop below.
    ASSERT_EQ(urls.size(), sent + step.asked.size()) << step.what;
    for (std::size_t i = 0; i < step.asked.size(); ++i) {
      const std::string path = step.send == Send::kReadAll ? "/getall.html" : "/deldrive.html?id=7";
      EXPECT_EQ(urls[sent + i], "http://" + step.asked[i] + ":2560" + path) << step.what;
      // Only a server with others left to try gets the short time to connect.
      const bool last_of_three = i + 1 == 3;
      // Only the last step gets as far as i = 2, its third and final server, which is given the
      // full kConnectTimeout; every earlier attempt gets the short one.
      EXPECT_EQ(timeouts[sent + i], last_of_three ? kConnectTimeout : listed) << step.what << " " << i;
    }
    sent = urls.size();
  }
  // A new setting without the server in use starts from its top.
  server_ = "fs03,fs01";
  // fs02 was in use after the last step and is not in the new list. fs01 is, and was asked most
  // recently, but that does not count: fs03 comes first.
  transport_->fnAnswer(rows);
  EXPECT_TRUE(api_->fnReadAll().fniDone());
  EXPECT_EQ(transport_->Urls().back(), "http://fs03:2560/getall.html");
  EXPECT_EQ(api_->ServerInUse(), "fs03");
}

// The status line names the server in use among a list once one has answered.
TEST_F(ServerClientTest, TheStatusLineNamesTheServerInUse) {
  server_ = "fs01, fs02";
  // Before any server has answered there is none in use to name, so the setting is shown as it
  // stands.
  EXPECT_EQ(fnStatusText(server_, *console_), "Server: fs01, fs02    Not synchronized    Not connected");
  // fs01 refuses and fs02 answers, which makes fs02 the server in use of the two.
  transport_->fnAnswer(Failure(HttpGetResult::Outcome::kUnreachable, "Connection refused"));
  transport_->fnAnswer(200, "");
  console_->fnLoadUsersAndGroups(true);
  // The first 40 characters end inside "Last syn", so the rest of the line does not enter the
  // comparison.
  EXPECT_EQ(fnStatusText(server_, *console_).substr(0, 40), "Server: fs02 (of fs01, fs02)    Last syn");
  // A lone server is named as the setting holds it.
  EXPECT_EQ(fnStatusText("fs02", *console_).substr(0, 23), "Server: fs02    Last sy");
}

}  // namespace
}  // namespace tessary::console_testing
