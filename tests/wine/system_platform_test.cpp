// The Windows side of the system wing, run as a Windows program (under Wine in CI): HTTP GET through
// WinInet against the server's own listener on loopback, and process start through CreateProcessW.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "server/http/http_server.h"
#include "system/archivo_log.h"
#include "system/http_get.h"
#include "system/process.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

TEST(HttpGetOnWinInet, GivesStatusAndBodyOrSaysWhyNot) {
  TempDir dir;
  TArchivoLog log(dir.dir() + "http.log");
  HttpServer server(
      [](const HttpRequest& request, const RequestClass&) {
        // A 404 that carries a body shows that an error status still counts as an answer, and
        // echoing the path shows what the client asked for.
        return HttpAnswer{404, "text", "utf-8", "no " + request.path};
      },
      log);
  // Port 0 lets the system pick a free port, so the URL can be built only after the start, from
  // Port().
  server.fnStart(0, "127.0.0.1");
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/x.html";

  const HttpGetResult answered = fnHttpGet(url, {"TessaryTest", 2s, 5s});
  EXPECT_EQ(answered.outcome, HttpGetResult::Outcome::kAnswered) << answered.error;
  EXPECT_EQ(answered.status, 404u);
  EXPECT_EQ(answered.body, "no /x.html");

  // The same URL is asked again with nobody listening, which must give no status and a reason in
  // `error`.
  server.fnStop();
  const HttpGetResult refused = fnHttpGet(url, {"TessaryTest", 2s, 5s});
  EXPECT_NE(refused.outcome, HttpGetResult::Outcome::kAnswered);
  EXPECT_EQ(refused.status, 0u);
  EXPECT_NE(refused.error, "");
}

TEST(HttpGetOnWinInet, ServerThatHoldsTheAnswerEndsAtTheWholeRequestLimit) {
  TempDir dir;
  TArchivoLog log(dir.dir() + "http.log");
  std::promise<void> release;
  // A shared_future can be copied into the handler's lambda, which a plain future cannot.
  const std::shared_future<void> released = release.get_future().share();
  HttpServer server(
      [released](const HttpRequest&, const RequestClass&) {
        // Capped at 20 s so that the handler ends even if the test never releases it.
        released.wait_for(20s);
        return HttpAnswer{200, "text", "utf-8", "too late"};
      },
      log);
  server.fnStart(0, "127.0.0.1");
  const auto started = std::chrono::steady_clock::now();

  const HttpGetResult held = fnHttpGet("http://127.0.0.1:" + std::to_string(server.Port()) + "/x.html",
                                       {"TessaryTest", 2s, 1s});

  const auto waited = std::chrono::steady_clock::now() - started;
  // Released before the checks and before the server is destroyed, so the handler need not sit out
  // its 20 s.
  release.set_value();
  EXPECT_EQ(held.outcome, HttpGetResult::Outcome::kTimedOut) << held.error;
  EXPECT_EQ(held.body, "");
  EXPECT_NE(held.error, "");
  EXPECT_GE(waited, 1s);
  // Well under the handler's 20 s: a client that waited for the answer instead of its own 1 s
  // limit would fail here.
  EXPECT_LT(waited, 10s) << "the whole-request limit did not end the wait";
}

const std::string kShell = "C:\\windows\\system32\\cmd.exe";

TEST(RunProgramOnWindows, GivesExitCodeAndOutput) {
  const ProcessResult result = fnRunProgram(kShell, {"/c", "echo out& echo err 1>&2& exit 7"});
  EXPECT_EQ(result.exit_code, 7);
  // Standard error is captured along with standard output. The blank after "err" is the one before
  // 1>&2, which echo prints; "out" has none because & follows it directly.
  EXPECT_EQ(result.output, "out\r\nerr \r\n");
}

TEST(RunProgramOnWindows, QuotesArgumentsWithBlanks) {
  // cmd's echo prints its command line as it came: the argument with blanks arrives quoted, whole.
  EXPECT_EQ(fnRunProgram(kShell, {"/c", "echo", "a b", "c"}).output, "\"a b\" c\r\n");
}

TEST(RunProgramOnWindows, ProgramThatCannotStartThrows) {
  EXPECT_THROW(fnRunProgram("C:\\nonexistent\\TessarySvr.exe", {"/install", "/silent"}), EProcessError);
}

}  // namespace
}  // namespace tessary
