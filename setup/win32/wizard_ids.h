#pragma once
// What identifies the Windows wizard's window and controls from outside: its window class and the
// control ids of the main window's children, shared with the tests that drive it by window messages.
// The pages are groups of these children; a page shows when its controls do.

namespace tessary::wizard_ids {

inline constexpr const wchar_t* kWindowClass = L"TfrmMainSetup";

enum ControlId : int {
  // "Bienvenida"
  kVersion = 100,
  kWelcome,
  kAllows,
  kRecommended,
  kWebSite,  // a SysLink
  kNeedsAdministrator,
  kNext,  // btnSiguiente01
  // "Ruta"
  kInstallManager = 200,  // chkInstallManager
  kFolderLabel,
  kFolder,        // txtRutaInstalacion
  kChooseFolder,  // btnSelectPathInstall
  kServerLabel,
  kServer,         // txtServer
  kInstallServer,  // chkInstallServerAgent
  kClickInstall,
  kBack,     // BitBtn1
  kInstall,  // BitBtn2
  // "Instalar"
  kInProgress = 300,
  kProgressBar,
  // "Finalizar"
  kCompleted = 400,
  kExit,  // BitBtn3
  // The error page
  kFailed = 500,
  kReport,  // read-only text: one line per step
  kErrorExit,
};

}  // namespace tessary::wizard_ids
