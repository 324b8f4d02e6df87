#pragma once
// The setup's one window on Windows: the pages welcome, choices, progress, finish and the error page
// of a failed installation, one shown at a time. Every control is a child of the window with an id of
// wizard_ids.h.
//
// "Install" checks the choices on the window thread (a refusal is a message box and leaves the
// choices page as it was), then runs the installation on a thread of its own while the progress page
// shows, and ends on the finish page, or on the error page when a step failed.

#include <windows.h>

#include <array>
#include <thread>
#include <vector>

#include "setup/core/installation.h"
#include "setup/win32/metro_blue.h"

namespace tessary {

class TfrmMainSetup {
 public:
  enum Page { kBienvenida, kRuta, kInstalar, kFinalizar, kError, kPageCount };

  // Registers the window class once per process.
  static bool RegisterWindowClass(HINSTANCE instance);

  explicit TfrmMainSetup(SetupPlaces places);
  ~TfrmMainSetup();
  TfrmMainSetup(const TfrmMainSetup&) = delete;
  TfrmMainSetup& operator=(const TfrmMainSetup&) = delete;

  // Creates the window, centred on the screen, on its welcome page; false when it cannot be made.
  bool Create(HINSTANCE instance, int show);
  HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void CreateControls();
  HWND AddControl(Page page, const wchar_t* window_class, const char* text, DWORD style, int id, RECT box,
                  HFONT font, DWORD ex_style = 0);
  void ShowPage(Page page);
  void OnCommand(int id, int code);

  void chkInstallManagerClick();
  void btnSelectPathInstallClick();
  void BitBtn2Click();
  void ShowOutcome();

  std::string ControlText(int id) const;
  bool IsTicked(int id) const;

  SetupPlaces places_;
  TMetroBlue look_;
  HWND window_ = nullptr;
  Page page_ = kBienvenida;
  std::array<std::vector<HWND>, kPageCount> pages_;
  std::thread installing_;
  InstallationReport report_;
};

}  // namespace tessary
