// TessaryManager.exe: reads its settings beside the program, opens the main window and synchronises
// with the server at once. With --export, --import or --clear it runs that command without a
// window and writes to the console it was started from (command_line.h).
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "console/core/command_line.h"
#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/data_folder.h"
#include "console/core/server_api.h"
#include "console/core/settings_location.h"
#include "console/win32/main_window.h"
#include "console/win32/parent_console.h"
#include "console/win32/shell.h"
#include "console/win32/win_ui.h"

namespace {

std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) result.push_back(tessary::win::Utf8(arguments[i]));
  LocalFree(arguments);
  return result;
}

int RunWithoutWindow(const tessary::CommandLine& command) {
  tessary::win::TParentConsole console;
  if (!command.error.empty()) {
    console.Err("TessaryManager: " + command.error + "\n\n" + tessary::fnUsageText());
    return tessary::kExitUsage;
  }
  if (command.mode == tessary::CommandLine::Mode::kHelp) {
    console.Out(tessary::fnUsageText());
    return tessary::kExitDone;
  }
  tessary::TConsoleSettings settings(tessary::fnConsoleSettingsLocation(tessary::win::ProgramFolder()));
  if (settings.Error() && !command.server) {
    console.Err("TessaryManager: the settings file cannot be read\n");
    return tessary::kExitFailed;
  }
  return tessary::fnRunCommandLine(
      command, settings.Servidor(), tessary::fnConsoleDataFolder,
      [&console](std::string_view text) { console.Out(text); }, [&console](std::string_view text) { console.Err(text); });
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  const tessary::CommandLine command = tessary::fnParseCommandLine(Arguments());
  if (!command.error.empty() || command.mode != tessary::CommandLine::Mode::kWindow) return RunWithoutWindow(command);

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the shell's dialogs and HTML Help
  tessary::TConsoleSettings settings(tessary::fnConsoleSettingsLocation(tessary::win::ProgramFolder()));
  // Start-up goes on without settings: every request then fails and says so.
  if (settings.Error()) MessageBoxW(nullptr, L"Dont open INI file", L"Error", MB_OK | MB_ICONERROR);
  tessary::TServerApi api([&settings] { return settings.Servidor(); });
  tessary::TConsole console(api);
  tessary::win::TMainWindow window(console, settings);
  if (!window.fnCreate()) return tessary::kExitFailed;
  ShowWindow(window.Handle(), show);
  UpdateWindow(window.Handle());
  window.fnSynchronize();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window.fnTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CoUninitialize();
  return static_cast<int>(message.wParam);
}
