/*
 * Runs small system programs through fnRunProgram and checks the exit code, the captured output
 * and the exception for a program that cannot start.
 */
#include "system/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

TEST(RunProgram, HandsOverEveryArgumentAsItIs) {
  // The first argument is printf's format, reused for the other seven, so each comes out followed
  // by a bar. A shell in between would expand $HOME and *; the empty argument shows as two bars in
  // a row.
  const std::vector<std::string> arguments = {"%s|", "a b", "$HOME", "; rm -rf x", "\"q\"", "back\\slash\\", "", "*"};
  const ProcessResult result = fnRunProgram("/usr/bin/printf", arguments);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "a b|$HOME|; rm -rf x|\"q\"|back\\slash\\||*|");
}

TEST(RunProgram, GivesExitCodeAndBothOutputs) {
  const ProcessResult result = fnRunProgram("/bin/sh", {"-c", "printf out; printf err >&2; read x; exit 7"});
  EXPECT_EQ(result.exit_code, 7) << "standard input is empty, so read ends at once";
  EXPECT_EQ(result.output, "outerr");
}

TEST(RunProgram, ProgramEndedBySignalGives128PlusTheSignal) {
  // $$ is the shell's own process id, so it ends itself by SIGTERM: 128 + 15 = 143.
  EXPECT_EQ(fnRunProgram("/bin/sh", {"-c", "kill -TERM $$"}).exit_code, 128 + 15);
}

TEST(RunProgram, ProgramThatCannotStartThrows) {
  EXPECT_THROW(fnRunProgram("/nonexistent/TessarySvr", {"/install", "/silent"}), EProcessError);
  EXPECT_THROW(fnRunProgram("printf", {"x"}), EProcessError) << "no search of PATH";
  EXPECT_THROW(fnRunProgram("/dev/null", {}), EProcessError) << "not executable";
}

}  // namespace
}  // namespace tessary
