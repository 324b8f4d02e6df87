#pragma once
// What the setup's wizard shows, the same in every front end: the window's caption and size, and the
// texts of its pages and buttons. The messages of the installation come from installation.h.

namespace tessary::wizard {

inline constexpr const char* kCaption = "Setup - QEL Velmora v1.0";
// The client area; the pages sit inside it with a margin.
inline constexpr int kClientWidth = 496;
inline constexpr int kClientHeight = 315;
inline constexpr int kPageMargin = 8;
inline constexpr const char* kWebSite = "https://velmora.example/";

// The welcome page.
inline constexpr const char* kVersion = "Client Version 1.0";
inline constexpr const char* kWelcome = "Welcome to QEL Velmora Install Program.";
inline constexpr const char* kAllows = "This  program allows you to install QEL Velmora on your hard drive.";
inline constexpr const char* kRecommended =
    "It is strongly recommended that before proceeding, you ensure that no other Windows programs are running.";
inline constexpr const char* kNeedsAdministrator = "This program need administrator rights.";
inline constexpr const char* kNext = "Next";

// The choices page.
inline constexpr const char* kInstallManager = "Install Management Console";
inline constexpr const char* kChooseFolder = "Choose an installation folder";
inline constexpr const char* kServerLabel = "Server Agent (IP address or hostname) :";
inline constexpr const char* kInstallServer = "Install Server Agent";
inline constexpr const char* kClickInstall = "Click 'Install' to continue.";
inline constexpr const char* kBack = "Back";
inline constexpr const char* kInstall = "Install";
inline constexpr const char* kChooserTitle = "Seleccionar Ruta";

// The progress, finish and error pages.
inline constexpr const char* kInProgress = "Installation in progress, please wait.";
inline constexpr const char* kCompleted = "Installation completed.";
inline constexpr const char* kFailed = "Installation failed.";
inline constexpr const char* kExit = "Exit";

}  // namespace tessary::wizard
