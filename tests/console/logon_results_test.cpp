// The logon reports as the console shows them: the failed drives of each user's last logon, a
// user's last logon per machine, and the users newly failing since the previous look; then the
// console's synchronisation and its "Logon results" command with scripted answers.
#include "console/core/logon_results.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "console/core/console.h"
#include "console/core/message_log.h"
#include "console/core/server_api.h"
#include "tests/console/console_fixture.h"
#include "tests/console/scripted_transport.h"

namespace tessary::console_testing {
namespace {

using R = LogonDriveResult;

// The time is a count of seconds. The helper does not order anything, so a list meant to be newest
// first has to be written that way.
StoredLogonReport Report(std::string user, std::string machine, std::int64_t reported,
                         std::vector<LogonReportDrive> drives) {
  return StoredLogonReport{LogonReport{std::move(user), std::move(machine), std::move(drives)}, reported};
}

// The path is made from the letter: "K" gives \\fs\K. The letter carries no colon, while the rows
// built from it show "K:".
LogonReportDrive Drive(std::string letter, R result, std::uint32_t code = 0) {
  return LogonReportDrive{letter, "\\\\fs\\" + letter, result, code};
}

// Whatever is not connected counts as failed, the skipped drives included. A refusal shows the
// code's name and number; a code without a known name, such as 4242, keeps its number behind
// ERROR-DESCONOCIDO.
TEST(LogonResults, EachResultInWords) {
  const struct {
    LogonReportDrive drive;
    const char* text;
    bool failed;
  } cases[] = {
      {Drive("K", R::kConnected), "Connected", false},
      {Drive("K", R::kServerUnreachable), "Server unreachable", true},
      {Drive("K", R::kRefused, 67), "Refused by the server: ERROR_BAD_NET_NAME (67)", true},
      {Drive("K", R::kRefused, 4242), "Refused by the server: ERROR-DESCONOCIDO (4242)", true},
      {Drive("K", R::kLetterInUse), "Skipped: the letter is in use", true},
      {Drive("K", R::kNoLetterOrPath), "Skipped: no letter or path", true},
      {Drive("K", R::kOutOfTime), "Skipped: the logon's time ran out", true},
      {Drive("K", R::kDriveLayerFailed), "Skipped: the drive services failed", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fnDriveResultText(c.drive), c.text);
    EXPECT_EQ(fniDriveFailed(c.drive), c.failed) << c.text;
  }
}

// The list as the server gives it: newest first.
const std::vector<StoredLogonReport> kReports = {
    Report("carl", "PC09", 5000, {Drive("M", R::kOutOfTime)}),
    Report("ana", "PC02", 4000, {Drive("K", R::kConnected), Drive("L", R::kConnected)}),
    Report("bob", "PC03", 3000, {Drive("K", R::kServerUnreachable), Drive("L", R::kConnected), Drive("N", R::kRefused, 5)}),
    Report("ana", "PC01", 2000, {Drive("K", R::kServerUnreachable), Drive("L", R::kConnected)}),
    Report("dora", "PC04", 1000, {}),
};

// Rows stand for drives, not for logons: bob's report gives two rows for K and N and none for his
// connected L, and dora's report without drives gives none.
TEST(LogonResults, OnlyTheLastLogonOfEachUserCountsNewestFirst) {
  const std::vector<LogonResultRow> rows = fnFailedLogonRows(kReports);

  // Ana's last logon (PC02) connected everything: her older failure on PC01 is not listed.
  const std::vector<std::vector<std::string>> expected = {
      {fnMessageTimeText(5000), "carl", "PC09", "M:", "\\\\fs\\M", "Skipped: the logon's time ran out"},
      {fnMessageTimeText(3000), "bob", "PC03", "K:", "\\\\fs\\K", "Server unreachable"},
      {fnMessageTimeText(3000), "bob", "PC03", "N:", "\\\\fs\\N", "Refused by the server: ERROR_ACCESS_DENIED (5)"},
  };
  // Stops the test on a different count, since the loop below indexes `expected` by the rows'
  // positions.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::vector<std::string>(std::begin(rows[i].cells), std::end(rows[i].cells)), expected[i]) << i;
    EXPECT_EQ(rows[i].user, expected[i][1]);
  }
  EXPECT_TRUE(fnFailedLogonRows({}).empty());
  // Users are counted once and drives per row: carl has one row and bob two, so 2 users and 3
  // drives.
  EXPECT_EQ(fnLogonResultsSummary(rows), "2 users had 3 failed drives at their last logon; double-click a row to open its user");
  // A single row switches both nouns to the singular.
  EXPECT_EQ(fnLogonResultsSummary({rows[0]}), "1 user had 1 failed drive at their last logon; double-click a row to open its user");
  EXPECT_EQ(fnLogonResultsSummary({}), "No user's last logon had a failed drive");
}

TEST(LogonResults, AUsersLastLogonOnEachMachineNewestFirst) {
  EXPECT_EQ(fnUserLogonSummary(kReports, "ana"), "Last logon: PC02, " + fnMessageTimeText(4000) +
                                                     ", 2 connected, 0 failed; PC01, " + fnMessageTimeText(2000) +
                                                     ", 1 connected, 1 failed");
  // A logon without drives is still a logon, so it is named with zero counts; a user without a
  // report gets an empty text instead.
  EXPECT_EQ(fnUserLogonSummary(kReports, "dora"), "Last logon: PC04, " + fnMessageTimeText(1000) + ", 0 connected, 0 failed");
  EXPECT_EQ(fnUserLogonSummary(kReports, "nobody"), "");

  // Built oldest first, PC1 at 100 up to PC5 at 500, so the summary has to find the newest by time
  // and not by place in the list.
  std::vector<StoredLogonReport> many;
  for (int machine = 1; machine <= 5; ++machine) {
    many.push_back(Report("eve", "PC" + std::to_string(machine), 100 * machine, {Drive("K", R::kConnected)}));
  }
  const std::string summary = fnUserLogonSummary(many, "eve");
  // A position equal to the prefix's length means that PC5 is the first machine named.
  EXPECT_EQ(summary.find("PC5, "), std::string("Last logon: ").size()) << summary;
  EXPECT_NE(summary.find("PC3, "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("PC2, "), std::string::npos) << summary;
  // Three machines are named, PC5, PC4 and PC3, which leaves 5 - 3 = 2 for the closing count.
  EXPECT_TRUE(summary.ends_with(" (+2 more)")) << summary;
}

// One assignment, for ana: after a synchronisation she has a node with one drive, while bob has
// none. The tests that open a user depend on this.
constexpr const char* kRows = "1;0;ana;ana;K;\\\\fs\\k;0;;;1;0|";

// The console over scripted answers: the server's list, then its logon reports.
class ConsoleLogonResultsTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before the move, because the API object owns the transport from then
  // on and the tests still have to queue answers on it. The console is built last, since it refers
  // to the API object.
  ConsoleLogonResultsTest() {
    auto transport = std::make_unique<TScriptedTransport>();
    transport_ = transport.get();
    api_ = std::make_unique<TServerApi>([] { return std::string("srv"); }, std::move(transport));
    console_ = std::make_unique<TConsole>(*api_);
  }

  // Copies the texts, so a result is a snapshot that later commands do not change.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const MessageEntry& entry : console_->Messages()) texts.push_back(entry.text);
    return texts;
  }

  // Not owned: valid as long as `api_` lives. Members are destroyed in reverse order, so the
  // console goes before the API object it refers to.
  TScriptedTransport* transport_ = nullptr;
  std::unique_ptr<TServerApi> api_;
  std::unique_ptr<TConsole> console_;
};

// Each successful synchronisation makes two requests, so two answers are queued before it, first
// the assignment list and then the reports. Swapping them would hand the reports to the wrong
// reader.
TEST_F(ConsoleLogonResultsTest, ASynchronisationNotesTheUsersNewlyFailingAndNothingWhenNoneAre) {
  std::vector<StoredLogonReport> reports = {Report("bob", "PC03", 3000, {Drive("K", R::kServerUnreachable)}),
                                            Report("ana", "PC01", 2000, {Drive("K", R::kRefused, 67)})};
  transport_->fnAnswer(200, kRows);
  transport_->fnAnswer(200, fnLogonReportListText(reports));
  console_->fnSynchronize();
  // The first look has nothing to compare with, so the note speaks of the last logon; later notes
  // say "since the last synchronisation".
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Synchronize with server: OK",
                                               "Logon results: 2 user(s) had a failed drive at their last logon"}));
  EXPECT_EQ(console_->Messages().back().kind, EntryKind::kWarning);
  ASSERT_EQ(console_->LogonResults().size(), 2u);
  EXPECT_EQ(console_->LogonResults()[0].user, "bob");
  EXPECT_EQ(transport_->Urls().back(), "http://srv:2560/logonreports.html");

  // Nothing new: no note. Then ana logs on again and fails again, bob succeeds, carl fails.
  transport_->fnAnswer(200, kRows);
  // The very same reports again, with the same times: both users still fail, but neither is new.
  transport_->fnAnswer(200, fnLogonReportListText(reports));
  console_->fnSynchronize();
  EXPECT_EQ(Texts().back(), "Synchronize with server: OK");
  // Ana counts again although she failed before, because her report is a newer one (3500 after
  // 2000). Carl is new and bob now connects, which makes two.
  reports = {Report("carl", "PC07", 3600, {Drive("M", R::kOutOfTime)}),
             Report("ana", "PC01", 3500, {Drive("K", R::kRefused, 67)}),
             Report("bob", "PC03", 3400, {Drive("K", R::kConnected)})};
  transport_->fnAnswer(200, kRows);
  transport_->fnAnswer(200, fnLogonReportListText(reports));
  console_->fnSynchronize();
  EXPECT_EQ(Texts().back(), "Logon results: 2 user(s) had a failed drive since the last synchronisation");
  ASSERT_EQ(console_->LogonResults().size(), 2u);
  EXPECT_EQ(console_->LogonResults()[0].user, "carl");
  EXPECT_EQ(console_->LogonResults()[1].user, "ana");

  // The info panel of a user carries the last logon per machine.
  console_->fnOpenNode(NodeRef{NodeKind::kUser, "ana"});
  // Ana's report from 2000 is not named any more: the second list holds one report per user, and
  // the text follows the latest list.
  EXPECT_EQ(console_->Info().desc03, "Last logon: PC01, " + fnMessageTimeText(3500) + ", 0 connected, 1 failed");
}

// A server without reports (an older one answers an empty body, another an error status, a third
// something unreadable, or it is gone by then): the synchronisation reports only itself, and the
// connection flag stays as the list's answer set it.
TEST_F(ConsoleLogonResultsTest, AServerWithoutReportsAddsNoNoteAndNoError) {
  const HttpGetResult answers[] = {
      {HttpGetResult::Outcome::kAnswered, 200, "", ""},
      {HttpGetResult::Outcome::kAnswered, 404, "", ""},
      {HttpGetResult::Outcome::kAnswered, 200, "<html>not found</html>", ""},
      {HttpGetResult::Outcome::kUnreachable, 0, "", "Connection refused"},
  };
  for (const HttpGetResult& answer : answers) {
    // The assignment list succeeds in each round, so only the answer to the report request
    // differs.
    transport_->fnAnswer(200, kRows);
    transport_->fnAnswer(answer);
    // Counted before the synchronisation, so that an extra note or error entry would show as more
    // than one new message.
    const std::size_t before = console_->Messages().size();
    console_->fnSynchronize();
    ASSERT_EQ(console_->Messages().size(), before + 1) << answer.status << answer.body;
    EXPECT_EQ(Texts().back(), "Synchronize with server: OK");
    EXPECT_TRUE(console_->bServerConnected());
    EXPECT_TRUE(console_->LogonResults().empty());
  }
  // A failed synchronisation asks for no reports at all.
  transport_->fnAnswer(500, "");
  console_->fnSynchronize();
  // Four rounds of two requests make 8, and the failed synchronisation adds only the one for the
  // list: 9.
  EXPECT_EQ(transport_->Urls().size(), 2 * std::size(answers) + 1);
}

// Unlike a synchronisation, which keeps silent when the reports cannot be had, this command logs a
// failure together with its reason.
TEST_F(ConsoleLogonResultsTest, TheViewsCommandReportsItsOutcomeAndKeepsTheRowsItHadOnFailure) {
  transport_->fnAnswer(200, fnLogonReportListText({Report("bob", "PC03", 3000, {Drive("K", R::kServerUnreachable)})}));
  EXPECT_TRUE(console_->fnLoadLogonResults());
  EXPECT_EQ(Texts().back(), "Logon results: OK");
  ASSERT_EQ(console_->LogonResults().size(), 1u);

  transport_->fnAnswer(404, "");
  EXPECT_FALSE(console_->fnLoadLogonResults());
  // The third field should hold the report's time; "x" is not a number, so the whole list is
  // refused.
  transport_->fnAnswer(200, "bob;PC03;x;K;unreachable;0;p|");
  EXPECT_FALSE(console_->fnLoadLogonResults());
  // Kept in a variable because the two iterators below must come from the same vector, and each
  // call of Texts() returns a new one.
  const std::vector<std::string> texts = Texts();
  // Each failure adds two entries, the outcome and the reason, so the last four cover both
  // failures.
  EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
            (std::vector<std::string>{
                "Logon results: ERROR", "The server answered HTTP 404: is a Tessary server listening there on port 2560?",
                "Logon results: ERROR",
                "The server's list of logon results cannot be read: A report's time is not a number of seconds"}));
  // The row loaded by the first call is still there: a failed load does not empty the view.
  EXPECT_EQ(console_->LogonResults().size(), 1u);
}

TEST_F(ConsoleLogonResultsTest, OpeningAUserOfTheViewAddsItWhenNoNodeHasIt) {
  transport_->fnAnswer(200, kRows);
  transport_->fnAnswer(200, fnLogonReportListText({Report("bob", "PC03", 3000, {Drive("K", R::kServerUnreachable)})}));
  console_->fnSynchronize();

  // Bob is known only from his report. Opening him adds a user without drives, so the panel can
  // show his logon next to a count of 0.
  console_->fnOpenLogonUser("bob");
  ASSERT_TRUE(console_->Shown().has_value());
  EXPECT_EQ(console_->Shown()->text, "bob");
  EXPECT_TRUE(console_->fniExisteUserGroup("bob"));
  EXPECT_EQ(console_->Info().desc02, "Network Drives : 0");
  EXPECT_EQ(console_->Info().desc03, "Last logon: PC03, " + fnMessageTimeText(3000) + ", 0 connected, 1 failed");

  console_->fnOpenLogonUser("ana");  // in the tree already: shown, not added twice
  EXPECT_EQ(console_->Shown()->text, "ana");
  EXPECT_EQ(console_->Info().desc02, "Network Drives : 1");
}

// Reports handed to the real server as logon clients send them, read back by the console.
TEST_F(ConsoleTest, TheReportsTheServerKeepsReachTheViewAndTheInfoPanel) {
  ASSERT_EQ(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), "OKRWBGU9497|JTI-PJ");
  const std::string done = "OKRWBGU9497|JTI-PJ";
  // The four fields letra, ruta, result and code repeat for each drive, and %5C is an encoded
  // backslash: %5C%5Cfs%5Cana is \\fs\ana.
  ASSERT_EQ(fnServerGet("/logonreport.html?username=ana&machine=PC01&letra=K&ruta=%5C%5Cfs%5Cana&result=connected&code=0"
                        "&letra=L&ruta=%5C%5Cdead%5Cl&result=unreachable&code=0"),
            done);
  // Sent as "Bob" and expected back as "bob". Code 53 is shown without a name of its own.
  ASSERT_EQ(fnServerGet("/logonreport.html?username=Bob&machine=PC02&letra=M&ruta=%5C%5Cfs%5Cm&result=refused&code=53"),
            done);

  console_->fnSynchronize();

  EXPECT_EQ(LastMessage(), "Logon results: 2 user(s) had a failed drive at their last logon");
  std::vector<std::string> seen;
  for (const LogonResultRow& row : console_->LogonResults()) {
    seen.push_back(row.user + " " + row.cells[static_cast<int>(LogonResultColumn::kMachine)] + " " +
                   row.cells[static_cast<int>(LogonResultColumn::kDrive)] + " " +
                   row.cells[static_cast<int>(LogonResultColumn::kPath)] + " " +
                   row.cells[static_cast<int>(LogonResultColumn::kReason)]);
  }
  // Both arrive within the same second or so: the order of equals is the server's.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"ana PC01 L: \\\\dead\\l Server unreachable",
                                            "bob PC02 M: \\\\fs\\m Refused by the server: ERROR-DESCONOCIDO (53)"}));
  console_->fnOpenNode(NodeRef{NodeKind::kUser, "ana"});
  // The server sets the report's time, so the text is checked only before and after it.
  EXPECT_TRUE(console_->Info().desc03.starts_with("Last logon: PC01, ")) << console_->Info().desc03;
  EXPECT_TRUE(console_->Info().desc03.ends_with(", 1 connected, 1 failed")) << console_->Info().desc03;
}

}  // namespace
}  // namespace tessary::console_testing
