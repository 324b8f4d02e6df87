// SetupTessary.exe: the wizard that installs the console, its help and settings, and the server.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "setup/core/setup_platform.h"
#include "setup/win32/setup_wizard.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/, int show) {
  const tessary::SetupPlaces places = tessary::fnSetupPlaces();  // remembered before anything else
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LINK_CLASS | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  // The folder chooser's new-style dialog needs COM in a single-threaded apartment.
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));

  tessary::TfrmMainSetup window(places);
  if (!tessary::TfrmMainSetup::RegisterWindowClass(instance) || !window.Create(instance, show)) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window.Handle(), &message)) continue;  // Tab between the controls
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (com) CoUninitialize();
  return 0;
}
