#pragma once
// SetupTessary.exe in a process of its own, driven as a person drives it: the window messages of
// clicks and typing, its message boxes found and answered, its controls read back. Windows only.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace tessary::setup_driver {

// One of the setup's message boxes, or another program's box with that caption.
struct MessageBoxSeen {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
};

class TSetupProcess {
 public:
  // Starts the program and waits for its window; Running() tells whether that worked.
  explicit TSetupProcess(const std::wstring& program);
  // Closes the window and waits for the process; ends it when it does not go.
  ~TSetupProcess();
  TSetupProcess(const TSetupProcess&) = delete;
  TSetupProcess& operator=(const TSetupProcess&) = delete;

  bool Running() const { return window_ != nullptr; }
  HWND Window() const { return window_; }
  HWND Control(int id) const;

  // A click (posted, so a modal box it opens does not hold the caller) and typing.
  void Click(int id) const;
  void SetText(int id, const std::wstring& text) const;
  std::wstring Text(int id) const;
  bool IsShown(int id) const;
  bool IsEnabled(int id) const;
  bool IsTicked(int id) const;

  // The message box that `owner_caption`'s window owns (the setup's) or, with a caption given, any
  // box of that caption; waits up to `seconds`.
  std::optional<MessageBoxSeen> WaitForMessageBox(double seconds, const std::wstring& caption = L"") const;
  static void Answer(const MessageBoxSeen& box);

  // Waits until the process ends; its exit code, or nullopt after `seconds`.
  std::optional<DWORD> WaitForExit(double seconds) const;

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// Calls `condition` every 50 ms until it holds or `seconds` have passed.
bool WaitUntil(const std::function<bool()>& condition, double seconds);

}  // namespace tessary::setup_driver
