// Screenshots of TessaryManager's windows under Wine (scripts/screenshots-console-windows.sh):
// the main window with a duplicate warning and after a failed synchronisation, the assignment
// dialog, the picker, the effective drives, the preferences, the logon results and a user opened from
// them, and a site of two servers whose first does not answer, as BMP files in the folder given
// as the only argument. Against the server on 127.0.0.1, emptied first.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/request_catalogue.h"
#include "console/core/server_api.h"
#include "console/core/window_rules.h"
#include "console/win32/main_window.h"
#include "console/win32/resource.h"
#include "system/http_get.h"
#include "tests/console/named_servers_transport.h"
#include "window_driver.h"

namespace {

using namespace tessary;
using namespace tessary::wine_test;

bool Server(const std::string& url) { return fniIsDoneAnswer(fnHttpGet(url, {}).body); }

struct Session {
  std::string folder;
  std::string settings_path;
  TModalAnswers modals;
  std::unique_ptr<TConsoleSettings> settings;
  std::unique_ptr<TServerApi> api;
  std::unique_ptr<TConsole> console;
  std::unique_ptr<win::TMainWindow> window;

  // Opens the window on settings that name `server`; requests to a name of `addresses` go to its
  // address.
  void Open(const std::string& server, std::map<std::string, std::string> addresses = {}) {
    window.reset();
    FILE* file = std::fopen(settings_path.c_str(), "wb");
    std::fprintf(file, "[sumary]\r\ndata01=%s\r\n", server.c_str());
    std::fclose(file);
    settings = std::make_unique<TConsoleSettings>(SettingsLocation{settings_path, settings_path});
    api = std::make_unique<TServerApi>([this] { return settings->Servidor(); },
                                       std::make_unique<console_testing::TNamedServersTransport>(std::move(addresses)));
    console = std::make_unique<TConsole>(*api);
    window = std::make_unique<win::TMainWindow>(*console, *settings);
    window->fnCreate();
    SetWindowPos(window->Handle(), nullptr, 20, 20, kMainWindowWidth, kMainWindowHeight, SWP_NOZORDER);
    ShowWindow(window->Handle(), SW_SHOW);
    window->fnSynchronize();
    Idle();
  }
  void Idle() {
    PumpUntil([this] { return !window->Busy() && modals.Waiting() == 0; }, 60s);
    PumpFor(300ms);
  }
  HWND Control(int id) { return GetDlgItem(window->Handle(), id); }
  void Shoot(HWND shown, const char* name) { SaveWindowBitmap(shown, folder + "\\windows-" + name + ".bmp"); }
  // A dialog opened by `command`, shot and then cancelled.
  void ShootDialog(int command, const char* name) {
    modals.Expect([this, name](HWND dialog) {
      PumpFor(800ms);  // the picker's directory reading, the list's first paint
      Shoot(dialog, name);
      ClickButton(dialog, IDCANCEL);
    });
    SendCommand(window->Handle(), command);
    Idle();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tessary_console_screenshots <folder>\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Session session;
  session.folder = argv[1];
  session.settings_path = session.folder + "\\qeltessary.conf";
  const char* server = "127.0.0.1";
  if (!Server(fnClearStoreUrl(server))) {
    std::fprintf(stderr, "the server on %s does not answer\n", server);
    return 1;
  }
  Server(fnAddDriveUrl(server, {false, "ana", "K", "\\\\files01\\ana", "", ""}));
  Server(fnAddDriveUrl(server, {false, "ana", "K", "\\\\files01\\projects", "example\\svc-projects", "secret"}));
  Server(fnAddDriveUrl(server, {false, "ana", "P", "\\\\files02\\public", "", ""}));
  Server(fnAddDriveUrl(server, {false, "bob", "H", "\\\\files01\\bob", "", ""}));
  Server(fnAddDriveUrl(server, {true, "sales", "S", "\\\\files02\\sales", "", ""}));

  session.Open(server);
  SelectTreeNode(session.Control(IDC_TREE), "ana");
  Notify(session.Control(IDC_TREE), NM_DBLCLK);
  SelectListRow(session.Control(IDC_LIST), 1);
  session.Idle();
  session.Shoot(session.window->Handle(), "duplicate");
  session.ShootDialog(ID_ADD_DRIVE, "drive-dialog");
  session.ShootDialog(ID_ADD_USER, "picker");
  session.ShootDialog(ID_PREFERENCES, "preferences");
  SelectTreeNode(session.Control(IDC_TREE), "ana");
  session.ShootDialog(ID_CONSOLIDATE, "effective-drives");

  // Logons as the clients report them, a second apart so that their times differ; the window opened
  // again notes them, and bob, opened from the logon results, shows his last logon.
  const char* reports[] = {
      "username=ana&machine=PC-0342&letra=K&ruta=%5C%5Cfiles01%5Cana&result=connected&code=0"
      "&letra=P&ruta=%5C%5Cfiles02%5Cpublic&result=unreachable&code=0",
      "username=bob&machine=LAPTOP-BS&letra=H&ruta=%5C%5Cfiles01%5Cbob&result=refused&code=5",
  };
  for (const char* report : reports) {
    Server(std::string("http://") + server + ":2560/logonreport.html?" + report);
    Sleep(1100);
  }
  session.Open(server);
  session.modals.Expect([&session](HWND dialog) {
    PumpFor(800ms);
    session.Shoot(dialog, "logon-results");
    HWND list = GetDlgItem(dialog, IDC_LOGON_RESULTS_LIST);
    const auto rows = ListRows(list);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].at(1) == "bob") SelectListRow(list, static_cast<int>(row));
    }
    Notify(list, NM_DBLCLK);
  });
  SendCommand(session.window->Handle(), ID_LOGON_RESULTS);
  session.Idle();
  session.Shoot(session.window->Handle(), "logon-user");

  session.Open("fs01.corp.example, fs02.corp.example", {{"fs01.corp.example", "192.0.2.1"}, {"fs02.corp.example", server}});
  SelectTreeNode(session.Control(IDC_TREE), "ana");
  Notify(session.Control(IDC_TREE), NM_DBLCLK);
  session.Idle();
  session.Shoot(session.window->Handle(), "two-servers");

  session.Open("192.0.2.1");
  session.Shoot(session.window->Handle(), "failed-sync");
  session.window.reset();
  CoUninitialize();
  return 0;
}
