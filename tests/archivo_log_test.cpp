/*
 * Drives TArchivoLog against real files in a temporary folder and reads the bytes back. The tests
 * cover the layout of header and lines, moving a grown file aside, removing old moved files,
 * counting equal folded lines and what happens when nothing can be written. A message goes in
 * through fnAddToLog, which throws on failure, or fnTryAddToLog, which returns false and feeds the
 * failure report. Stamps are checked by noting the clock before and after a write and accepting
 * every second between. Each test has its own log object, so they do not depend on each other.
 */
#include "system/archivo_log.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "system/errors.h"
#include "tests/log_messages.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// Two slashes, 76 hyphens and two slashes make 80 characters. The text also goes into regular
// expressions unescaped, which works because neither character is special there.
const std::string kSeparator = "//" + std::string(76, '-') + "//";
// It holds no capture group of its own, so the tests that put parentheses around it can count
// their groups without an offset.
const std::string kStamp = R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)";

// Binary mode keeps the \r\n endings that the tests compare. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every "dd/mm/yy hh:nn:ss" a clock between `from` and `to` can show, formatted independently.
std::set<std::string> StampsBetween(std::time_t from, std::time_t to, const char* format) {
  std::set<std::string> stamps;
  // Both ends are included, so a write that crosses a second still matches: from 10:00:00 to
  // 10:00:01 gives two accepted stamps.
  for (std::time_t t = from; t <= to; ++t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[64];
    // The format must take exactly six integers in this order. tm_mon counts from 0 and tm_year
    // from 1900, so January 2026 (0 and 126) becomes 01 and 26.
    std::snprintf(text, sizeof text, format, local.tm_mday, local.tm_mon + 1, local.tm_year % 100,
                  local.tm_hour, local.tm_min, local.tm_sec);
    stamps.insert(text);
  }
  return stamps;
}

// Directory order is unspecified, so callers may rely only on the count and the contents, not on
// which file comes first.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  return files;
}

TEST(ArchivoLog, FirstMessageWritesHeaderThenLine) {
  TempDir dir;
  const auto path = dir.path() / "netdrivebd.log";
  TArchivoLog log(path.string());
  EXPECT_FALSE(std::filesystem::exists(path)) << "creating the object touches no file";

  const std::time_t before = std::time(nullptr);
  log.fnAddToLog("Servicio iniciado");
  const std::time_t after = std::time(nullptr);

  const std::string text = ReadFile(path);
  // Group 1 is the stamp in the header and group 2 the stamp of the message line; both are checked
  // against the clock below.
  const std::regex layout("^" + kSeparator + "\r\nArchivo log creado (" + kStamp + ")\r\n" + kSeparator +
                          "\r\n\r\n(" + kStamp + ") - Servicio iniciado\r\n$");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match, layout)) << text;
  const auto stamps = StampsBetween(before, after, "%02d/%02d/%02d %02d:%02d:%02d");
  EXPECT_TRUE(stamps.contains(match[1].str())) << match[1];
  EXPECT_TRUE(stamps.contains(match[2].str())) << match[2];
}

TEST(ArchivoLog, LaterMessagesAppendWithoutHeader) {
  TempDir dir;
  const auto path = dir.path() / "netdrivebd.log";
  TArchivoLog log(path.string());
  log.fnAddToLog("uno");
  // What the file holds now must stay the exact beginning of the later text, which shows that
  // writes append and do not rewrite.
  const std::string first = ReadFile(path);
  log.fnAddToLog("dos; \"tres\" | 'cuatro'");
  log.fnAddToLog("");

  const std::string text = ReadFile(path);
  ASSERT_EQ(text.substr(0, first.size()), first);
  // The empty message still produces a complete line: stamp, " - " and the line ending.
  const std::regex rest("^(" + kStamp + ") - dos; \"tres\" \\| 'cuatro'\r\n(" + kStamp + ") - \r\n$");
  EXPECT_TRUE(std::regex_match(text.substr(first.size()), rest)) << text;
}

TEST(ArchivoLog, DeletedFileGetsNewHeader) {
  TempDir dir;
  const auto path = dir.path() / "netdrivebd.log";
  TArchivoLog log(path.string());
  log.fnAddToLog("antes");
  // The same log object goes on after the removal, so the header must depend on whether the file
  // exists at the write, not on a memory of having written it.
  std::filesystem::remove(path);
  log.fnAddToLog("despues");

  const std::regex layout("^" + kSeparator + "\r\nArchivo log creado " + kStamp + "\r\n" + kSeparator +
                          "\r\n\r\n" + kStamp + " - despues\r\n$");
  EXPECT_TRUE(std::regex_match(ReadFile(path), layout)) << ReadFile(path);
}

TEST(ArchivoLog, MessagesFromSeveralThreadsStayWholeLines) {
  TempDir dir;
  const auto path = dir.path() / "netdrivebd.log";
  TArchivoLog log(path.string());
  constexpr int kThreads = 4;
  constexpr int kMessages = 150;
  {
    // The vector's destructor joins the threads at the end of this block, so the file is read only
    // after all 600 messages are written.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, t] {
        for (int m = 0; m < kMessages; ++m) {
          log.fnAddToLog("hilo " + std::to_string(t) + " mensaje " + std::to_string(m) + " " + std::string(40, 'x'));
        }
      });
    }
  }

  std::istringstream lines(ReadFile(path));
  std::string line;
  // The header takes four lines: separator, creation line, separator and an empty one. getline
  // removes only the \n, which is why the pattern below still ends in \r.
  for (int i = 0; i < 4; ++i) std::getline(lines, line);  // the header
  const std::regex whole("^" + kStamp + R"( - hilo (\d) mensaje (\d+) x{40}\r$)");
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    // A second insert of the same thread and message number fails here, so a doubled line is
    // caught; the loops after this one catch a lost line.
    EXPECT_TRUE(seen.insert(match[1].str() + "/" + match[2].str()).second) << line;
  }
  for (int t = 0; t < kThreads; ++t) {
    for (int m = 0; m < kMessages; ++m) {
      EXPECT_TRUE(seen.contains(std::to_string(t) + "/" + std::to_string(m))) << t << "/" << m;
    }
  }
}

TEST(ArchivoLog, GrownFileIsRenamedInItsOwnFolder) {
  TempDir dir;
  const auto path = dir.path() / "netdrivebd.log";
  TArchivoLog log(path.string(), 300);
  log.fnAddToLog("corto");
  ASSERT_TRUE(std::filesystem::exists(path)) << "still below the limit";

  const std::time_t before = std::time(nullptr);
  log.fnAddToLog(std::string(200, 'z'));
  const std::time_t after = std::time(nullptr);

  // The move follows the write that passed the limit: the long line is already in the moved file,
  // and the live name stays free until the next message.
  EXPECT_FALSE(std::filesystem::exists(path));
  const auto files = FilesIn(dir.path());
  ASSERT_EQ(files.size(), 1u);
  const auto names = StampsBetween(before, after, "netdrivebd.log_%02d-%02d-%02d %02d-%02d-%02d.log");
  EXPECT_TRUE(names.contains(files[0].filename().string())) << files[0];
  const std::string moved = ReadFile(files[0]);
  EXPECT_EQ(moved.find(kSeparator), 0u);
  EXPECT_NE(moved.find(" - corto\r\n"), std::string::npos);
  EXPECT_NE(moved.find(" - " + std::string(200, 'z') + "\r\n"), std::string::npos);

  // The next message finds no live file and therefore starts one with a header of its own.
  log.fnAddToLog("nuevo");
  EXPECT_EQ(ReadFile(path).find(kSeparator + "\r\nArchivo log creado "), 0u);
}

TEST(ArchivoLog, TakenRenameTargetKeepsFileGrowingAndLosesNothing) {
  TempDir dir;
  const auto path = dir.path() / "netdrivebd.log";
  TArchivoLog log(path.string(), 1);  // every message is beyond the limit
  // Six quick messages normally share a second, and the moved file's name is only precise to the
  // second, so later renames meet a name already in use.
  for (int m = 0; m < 6; ++m) log.fnAddToLog("mensaje " + std::to_string(m));

  // Renames within one second find their target taken; those messages stay in the live file.
  std::string all;
  // How the messages spread over live and moved files depends on timing, so all files are joined
  // and each message must occur exactly once in the whole.
  for (const auto& file : FilesIn(dir.path())) all += ReadFile(file);
  for (int m = 0; m < 6; ++m) {
    const std::string line = " - mensaje " + std::to_string(m) + "\r\n";
    const auto at = all.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(all.find(line, at + 1), std::string::npos) << line;
  }
}

TEST(ArchivoLog, UnwritablePathRaisesInOutError) {
  TempDir dir;
  const std::vector<std::filesystem::path> paths = {
      dir.path() / "no-such-folder" / "netdrivebd.log",  // missing folder
      dir.path(),                                        // a folder, not a file
  };
  for (const auto& path : paths) {
    // Construction succeeds even for a hopeless path; the error comes with the first message.
    TArchivoLog log(path.string());
    EXPECT_THROW(log.fnAddToLog("perdido"), EInOutError) << path;
  }
  // The log does not create a missing parent folder for itself.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-such-folder"));
}

TEST(ArchivoLog, RenamingKeepsTheNewestTenMovedAsideLogs) {
  TempDir dir;
  const auto path = dir.path() / "netdrivebd.log";
  // Twelve logs moved aside earlier, a minute apart, the first the oldest; and files that only look
  // alike, which are not the log's to remove.
  std::vector<std::filesystem::path> earlier;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (int i = 0; i < 12; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "netdrivebd.log_01-%02d-26 10-00-00.log", i + 1);
    earlier.push_back(dir.path() / name);
    // The temporary stream is closed at the end of this statement. The write time has to be set
    // after that, or closing the stream would replace it with the present.
    std::ofstream(earlier.back()) << "old " << i;
    // File 0 is dated 60 minutes back and file 11 49 minutes back, so both the dates and the
    // months in the names rise with i.
    std::filesystem::last_write_time(earlier.back(), now - std::chrono::minutes(60 - i));
  }
  const std::vector<std::filesystem::path> others = {
      dir.path() / "netdrivebd.log_copia.log", dir.path() / "otro.log_01-01-26 10-00-00.log",
      dir.path() / "netdrivebd.log_01-01-26 10-00-00.txt"};
  for (const auto& other : others) {
    std::ofstream(other) << "other";
    // These are older than every real moved log, so a name match that is too wide would remove
    // them first.
    std::filesystem::last_write_time(other, now - std::chrono::hours(24));
  }

  TArchivoLog log(path.string(), 1);  // every message is beyond the limit
  log.fnAddToLog("rota");

  EXPECT_FALSE(std::filesystem::exists(path)) << "moved aside";
  // The new rename makes thirteen moved logs and ten are kept, so the three oldest, 0 to 2, have
  // to go.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(std::filesystem::exists(earlier[i]), i >= 3) << earlier[i];
  for (const auto& other : others) EXPECT_TRUE(std::filesystem::exists(other)) << other;
  EXPECT_EQ(FilesIn(dir.path()).size(), TArchivoLog::kKeptRenamedLogs + others.size());
}

TEST(ArchivoLog, EqualFoldedLinesInARowAreCounted) {
  using std::chrono::milliseconds;
  const std::string refused = "HTTP request refused: 408 Request Timeout (10.0.0.7)";
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, TLogRepeats>> messages;
    std::vector<std::string> lines;
  };
  const auto fold = TLogRepeats::kFold;
  const auto each = TLogRepeats::kWriteEach;
  // The first line of a folded run is written at once and only the later ones are counted: four
  // equal lines give the line and "repeated 3 times". In the third case the unfolded lines before
  // the run are not part of its count, although their text is equal.
  const std::vector<Case> cases = {
      {"a run ended by another line",
       {{refused, fold}, {refused, fold}, {refused, fold}, {refused, fold}, {"Parando servicio", each}},
       {refused, refused + " ... repeated 3 times", "Parando servicio"}},
      {"a run ended by another folded line",
       {{"a", fold}, {"a", fold}, {"b", fold}, {"b", fold}, {"b", fold}, {"c", each}},
       {"a", "a ... repeated 1 time", "b", "b ... repeated 2 times", "c"}},
      {"lines that are not folded", {{"a", each}, {"a", each}, {"a", fold}, {"a", fold}, {"b", each}},
       {"a", "a", "a", "a ... repeated 1 time", "b"}},
      {"a single line has no count", {{"a", fold}, {"b", fold}}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    TArchivoLog log((dir.path() / "netdrivebd.log").string());
    for (const auto& [message, repeats] : c.messages) log.fnAddToLog(message, repeats);
    // The log object is still alive here, so the count must have been written by the line that
    // ended the run and not by a destructor.
    EXPECT_EQ(fnLogMessages(dir.path() / "netdrivebd.log"), c.lines) << c.what;
  }
}

TEST(ArchivoLog, FoldedRunEndsWithItsWindow) {
  TempDir dir;
  const auto path = dir.path() / "netdrivebd.log";
  // The window is 300 ms and the pause below 400 ms, so the run has certainly expired when the
  // next "x" arrives.
  TArchivoLog log(path.string(), TArchivoLog::kDefaultSizeLimit, std::chrono::milliseconds(300));
  for (int i = 0; i < 3; ++i) log.fnAddToLog("x", TLogRepeats::kFold);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // The flood goes on: its count is written and the line starts a new run.
  for (int i = 0; i < 2; ++i) log.fnAddToLog("x", TLogRepeats::kFold);
  log.fnAddToLog("y");
  EXPECT_EQ(fnLogMessages(path),
            (std::vector<std::string>{"x", "x ... repeated 2 times", "x", "x ... repeated 1 time", "y"}));
}

TEST(ArchivoLog, FullDeviceLosesTheMessageQuietlyWhenAsked) {
  // /dev/full takes the open and refuses every byte, as a full disk does.
  TArchivoLog log("/dev/full");
  EXPECT_THROW(log.fnAddToLog("perdido"), EInOutError);
  // The same failure that throws from fnAddToLog becomes a plain false here, for folded lines too.
  EXPECT_FALSE(log.fnTryAddToLog("perdido"));
  EXPECT_FALSE(log.fnTryAddToLog("perdido", TLogRepeats::kFold));
}

}  // namespace
}  // namespace tessary

namespace tessary {
namespace {

// A log that cannot be written costs its lines and is reported once per outage, whatever failed:
// a missing folder (no file can be made) or a full disk (the close fails).
TEST(ArchivoLog, ALogThatCannotBeWrittenIsReportedOnceUntilItCanAgain) {
  TempDir dir;
  const auto folder = dir.path() / "gone";
  TArchivoLog log((folder / "netdrivebd.log").string());
  std::vector<std::string> reports;
  // The callback only collects the texts, so the size of the vector is the number of reports made.
  log.fnSetFailureReport([&](const std::string& line) { reports.push_back(line); });

  EXPECT_FALSE(log.fnTryAddToLog("one"));
  EXPECT_FALSE(log.fnTryAddToLog("two"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find((folder / "netdrivebd.log").string()), std::string::npos) << reports[0];

  std::filesystem::create_directory(folder);
  // A successful write ends the outage; without it the failure of "four" would count as part of
  // the first one and stay unreported.
  EXPECT_TRUE(log.fnTryAddToLog("three"));
  // This removes the log file together with its folder, so the next write fails as the first one
  // did.
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(log.fnTryAddToLog("four"));
  EXPECT_EQ(reports.size(), 2u) << "a new outage is reported again";

  TArchivoLog full("/dev/full");
  std::vector<std::string> full_reports;
  full.fnSetFailureReport([&](const std::string& line) { full_reports.push_back(line); });
  EXPECT_FALSE(full.fnTryAddToLog("Parando servicio"));
  EXPECT_FALSE(full.fnTryAddToLog("Parando servicio"));
  ASSERT_EQ(full_reports.size(), 1u);
  // This is the system's text for ENOSPC, so the report must carry the cause and not only the
  // path.
  EXPECT_NE(full_reports[0].find("No space left on device"), std::string::npos) << full_reports[0];
}

}  // namespace
}  // namespace tessary
