/*
 * Turns arguments into a CommandLine and runs one against a console built for that run alone.
 * Parsing stops at the first mistake and hands it back in the error field, which the caller has to
 * check before running. A run goes through fixed stages: read the import file, synchronise, ask
 * for a refusal, execute the command, print the collected messages. The exit status combines the
 * command's own result with a search for error entries.
 */
#include "console/core/command_line.h"

#include "console/core/console.h"
#include "console/core/database_commands.h"
#include "console/core/server_api.h"
#include "protocol/server_list.h"
#include "system/errors.h"

namespace tessary {
namespace {

// Starts from a fresh CommandLine, so a mode, file or server parsed before the mistake is dropped
// and the mode is kWindow again. Only the error text tells this result from that of an empty
// command line.
CommandLine Usage(std::string error) {
  CommandLine command;
  command.error = std::move(error);
  return command;
}

bool AnyError(const TConsole& console, std::size_t from) {
  for (std::size_t i = from; i < console.Messages().size(); ++i) {
    if (console.Messages()[i].kind == EntryKind::kError) return true;
  }
  return false;
}

}  // namespace

CommandLine fnParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    // kWindow doubles as "no mode yet", so a second mode is turned down even when it repeats the
    // first: "--clear --clear" is an error.
    const auto set_mode = [&command](CommandLine::Mode mode) {
      if (command.mode != CommandLine::Mode::kWindow) return false;
      command.mode = mode;
      return true;
    };
    if (argument == "--help" || argument == "-h") {
      if (!set_mode(CommandLine::Mode::kHelp)) return Usage("--help goes alone");
    } else if (argument == "--clear") {
      if (!set_mode(CommandLine::Mode::kClear)) return Usage("give one of --export, --import and --clear");
    } else if (argument == "--export" || argument == "--import") {
      // Has to come before the ++i below, which would otherwise step past the last argument. The
      // value is taken as it stands: "--export --clear" names a file called "--clear".
      if (!has_value) return Usage(argument + " needs a file");
      if (!set_mode(argument == "--export" ? CommandLine::Mode::kExport : CommandLine::Mode::kImport)) {
        return Usage("give one of --export, --import and --clear");
      }
      command.file = arguments[++i];
    } else if (argument == "--server") {
      if (!has_value) return Usage("--server needs a host");
      if (command.server) return Usage("--server is given twice");
      const ServerList servers = fnReadServerList(arguments[++i]);
      if (!servers.error.empty()) return Usage("--server: " + servers.error);
      // Keeps the parsed list turned back into text, not the argument as it was typed.
      command.server = fnServerListText(servers.servers);
    } else {
      // Scheduled backups run this command line: a mistyped one must fail, never open a window.
      return Usage("unknown argument \"" + argument + "\"");
    }
  }
  // Waits for the end of the loop because --server may stand before or after its mode.
  if (command.server && (command.mode == CommandLine::Mode::kWindow || command.mode == CommandLine::Mode::kHelp)) {
    return Usage("--server goes with --export, --import or --clear");
  }
  return command;
}

std::string fnUsageText() {
  return "Usage: TessaryManager [--export FILE | --import FILE | --clear] [--server HOST]\n"
         "       TessaryManager --help\n"
         "\n"
         "Without arguments the console opens its window. With one of the commands below it opens no\n"
         "window and asks nothing: it synchronises with the server, runs the command, prints what the\n"
         "message list would say, one entry a line, and exits with 0 when all went well, 1 when\n"
         "anything failed and 2 when the arguments are not understood.\n"
         "\n"
         "  --export FILE   write every assignment to FILE (replaced; readable by you alone: it holds\n"
         "                  the connection passwords in clear)\n"
         "  --import FILE   add the assignments of an export file; lines equal to an assignment on the\n"
         "                  server are passed over\n"
         "  --clear         delete every assignment on the server\n"
         "  --server HOST   the server for this run (host name, IPv4 or IPv6 address) instead of the\n"
         "                  one in the settings file; nothing is stored. Several servers of one store,\n"
         "                  separated by commas (\"fs01,fs02\"), are tried in turn until one answers\n"
         "  --help          show this text\n"
         "\n"
         "Before --clear and --import the server's assignments are written to a timestamped backup\n"
         "file in the console's data folder ($XDG_DATA_HOME/tessary, else ~/.local/share/tessary);\n"
         "the output names it, and --import of that file undoes the command.\n";
}

int fnRunCommandLine(const CommandLine& command, const std::string& stored_server,
                     const std::function<std::string()>& backup_folder, const TextSink& out, const TextSink& err) {
  const std::string server = command.server.value_or(stored_server);
  TServerApi api([server] { return server; });
  // The console holds a reference to api, so api is declared first and destroyed after it.
  TConsole console(api);
  TDatabaseCommands commands(console, api, [server] { return server; }, backup_folder);
  std::size_t printed = 0;
  // `printed` remembers how far the output has got, so a repeated call prints only the entries
  // added since.
  const auto print_entries = [&] {
    for (; printed < console.Messages().size(); ++printed) out(console.Messages()[printed].text + '\n');
  };
  // The collected entries go out first, so the reasons of a failed synchronisation are printed
  // ahead of the refusal that follows from it.
  const auto refuse = [&](const std::string& text) {
    print_entries();
    err("TessaryManager: " + text + '\n');
    return kExitFailed;
  };

  // The file is read before anything is sent, so a wrong name changes nothing.
  std::optional<ImportPlan> plan;
  if (command.mode == CommandLine::Mode::kImport) {
    try {
      plan = TDatabaseCommands::fnReadImport(command.file);
    } catch (const EInOutError& error) {
      return refuse(error.what());
    }
  }
  console.fnLoadUsersAndGroups(true);
  // fnLoadUsersAndGroups returns nothing, so this is where the run learns whether it may go on.
  if (const std::optional<Refusal> refusal = commands.fnRefusal()) return refuse(refusal->text);

  bool done = false;
  switch (command.mode) {
    case CommandLine::Mode::kExport:
      if (const std::optional<Refusal> empty = commands.fnExportRefusal()) return refuse(empty->text);
      try {
        done = commands.fnExport(command.file);
      } catch (const EInOutError& error) {
        return refuse(error.what());
      }
      break;
    case CommandLine::Mode::kImport:
      // The plan is set here: in this mode the block above either filled it or returned.
      done = commands.fnImport(*plan);
      break;
    case CommandLine::Mode::kClear:
      done = commands.fnClear();
      break;
    case CommandLine::Mode::kWindow:
    case CommandLine::Mode::kHelp:
      return kExitUsage;
  }
  print_entries();
  // A true result is not enough. If the synchronisation left out an unreadable row, it added an
  // error entry, so the run ends with 1 even when the export itself succeeded.
  return done && !AnyError(console, 0) ? kExitDone : kExitFailed;
}

}  // namespace tessary
