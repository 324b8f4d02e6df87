#pragma once
// TessaryManager without a window, for scheduled backups and scripted moves between servers:
//   TessaryManager --export FILE | --import FILE | --clear  [--server HOST]
//   TessaryManager --help
// Each mode synchronises first, asks nothing, prints the entries that the message list would get
// (one per line on standard output) and ends with a non-zero status on any failure.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

struct CommandLine {
  enum class Mode { kWindow, kHelp, kExport, kImport, kClear };
  Mode mode = Mode::kWindow;
  std::string file;                  // of --export and --import
  std::optional<std::string> server;  // --server: this run's server or servers, instead of the settings' one
  std::string error;                 // set when the arguments are not understood
};

// Where printed text goes: called with whole lines, each ending in '\n'.
using TextSink = std::function<void(std::string_view text)>;

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the command ran and something failed
inline constexpr int kExitUsage = 2;   // the arguments are not understood

// `arguments` without the program's name. Every argument it does not know is an error, naming it,
// with or without a command: nothing is left to the window toolkit.
CommandLine fnParseCommandLine(const std::vector<std::string>& arguments);
std::string fnUsageText();

// Runs a mode other than kWindow against the server `stored_server` names (or --server's), writing
// the backups into the folder `backup_folder` gives. Entries go to `out`, refusals and errors to
// `err`. Returns the exit status.
int fnRunCommandLine(const CommandLine& command, const std::string& stored_server,
                     const std::function<std::string()>& backup_folder, const TextSink& out, const TextSink& err);

}  // namespace tessary
