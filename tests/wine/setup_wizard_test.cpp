// SetupTessary.exe in its own process, driven by window messages, installing into this (Wine)
// machine: the program-files folder and the Windows folder, the service manager's registration.
// Each test starts from a machine without the setup's files and service.
//
// Environment: TESSARY_SETUP_PROGRAM, TESSARY_SERVER_PROGRAM, TESSARY_HELP_FILE and, when the
// build has the console, TESSARY_MANAGER_PROGRAM: Windows paths of the setup and of the files it
// must write byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "setup/win32/wizard_ids.h"
#include "tests/wine/setup_driver.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
namespace ids = wizard_ids;
using setup_driver::TSetupProcess;
using setup_driver::WaitUntil;

// Held without a trailing backslash so that file names can be joined to it; the wizard's folder
// box shows the same path with one.
const fs::path kManagerFolder = L"C:\\Program Files\\QEL_Tessary\\Manager";
constexpr const wchar_t* kServiceName = L"SrvTessarySrv";

// An unset variable gives an empty path instead of a failure, and ConsoleBuilt() takes that empty
// path as its sign that the build has no console.
fs::path FromEnvironment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? fs::path(value) : fs::path();
}

// Binary mode keeps each "\r\n" as it lies on disk, which the comparisons of settings files count
// on. A file that cannot be opened reads as an empty string.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the file or replaces its whole contents, but does not make its folder. The stream is a
// temporary, so the file is closed before the function returns.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

fs::path WindowsFolder() {
  wchar_t folder[MAX_PATH];
  GetWindowsDirectoryW(folder, MAX_PATH);
  return folder;
}

fs::path InstalledServer() { return WindowsFolder() / L"TessarySvr.exe"; }

// The registration of the service, as the service manager holds it.
struct Registration {
  DWORD start_type = 0;
  std::wstring image_path;
};
// Asks only for the rights to connect and to read the configuration. The result is empty when the
// service manager cannot be opened, when no service has this name, or when the query fails.
std::optional<Registration> ServiceRegistration() {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  const SC_HANDLE service = manager != nullptr ? OpenServiceW(manager, kServiceName, SERVICE_QUERY_CONFIG) : nullptr;
  std::optional<Registration> registration;
  if (service != nullptr) {
    DWORD needed = 0;
    // With no buffer this call fails by design and only reports the size needed, which covers the
    // structure and the strings stored behind it.
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::string buffer(needed, '\0');
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (QueryServiceConfigW(service, config, needed, &needed)) {
      // lpBinaryPathName points into `buffer`, so the path is copied into the wstring before the
      // buffer goes out of scope.
      registration = Registration{config->dwStartType, config->lpBinaryPathName};
    }
    CloseServiceHandle(service);
  }
  if (manager != nullptr) CloseServiceHandle(manager);
  return registration;
}

// Having nothing to remove is no error here: each handle is used and closed only if it was opened,
// so SetUp can call this on a machine without the service.
void RemoveService() {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  const SC_HANDLE service = manager != nullptr ? OpenServiceW(manager, kServiceName, DELETE) : nullptr;
  if (service != nullptr) {
    // DeleteService only marks the service; the service manager drops the entry once the last
    // handle to it is closed, so the close that follows is part of the removal.
    DeleteService(service);
    CloseServiceHandle(service);
  }
  if (manager != nullptr) CloseServiceHandle(manager);
}

// A service of that name registered by someone else: the setup's registration must fail.
void RegisterAnotherService() {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  // The name is the setup's own, which is what makes the two collide. Demand start means that
  // registering the service does not run the program given as its image.
  const SC_HANDLE service = CreateServiceW(manager, kServiceName, L"Another", SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                           L"C:\\windows\\notepad.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(service, nullptr);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

class SetupWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The overloads that take an error code do not throw, so a leftover that cannot be removed
    // does not stop SetUp here. fs::remove also takes an empty folder, such as the one
    // AFileThatCannotBeWrittenShowsTheErrorPage puts in the server program's place.
    std::error_code ignored;
    fs::remove_all(L"C:\\Program Files\\QEL_Tessary", ignored);
    fs::remove(InstalledServer(), ignored);
    RemoveService();
    // The setup is started only after the files and the service are gone, so nothing it finds at
    // its start comes from an earlier test.
    setup_.emplace(FromEnvironment(L"TESSARY_SETUP_PROGRAM").wstring());
    ASSERT_TRUE(setup_->Running()) << "SetupTessary.exe did not show its window";
  }
  void TearDown() override { setup_.reset(); }

  bool ConsoleBuilt() const { return !FromEnvironment(L"TESSARY_MANAGER_PROGRAM").empty(); }

  // Next, then the choices as given.
  void Choose(bool manager, bool server, const std::wstring& folder = L"", const std::wstring& name = L"") {
    setup_->Click(ids::kNext);
    ASSERT_TRUE(WaitUntil([this] { return setup_->IsShown(ids::kInstall); }, 10));
    if (manager) setup_->Click(ids::kInstallManager);
    if (server) setup_->Click(ids::kInstallServer);
    // The window belongs to another process, so the ticks are polled. Waiting here also puts the
    // typing after the manager tick, which is what enables the folder and server name boxes.
    ASSERT_TRUE(WaitUntil([&] {
      return setup_->IsTicked(ids::kInstallManager) == manager && setup_->IsTicked(ids::kInstallServer) == server;
    }, 10));
    // An empty folder leaves the wizard's proposal in place, while the name is typed whenever the
    // manager is chosen, so an empty name would replace the proposed 127.0.0.1.
    if (!folder.empty()) setup_->SetText(ids::kFolder, folder);
    if (manager) setup_->SetText(ids::kServer, name);
  }
  // "Install", then the finish page (true) or the error page (false).
  std::optional<bool> InstallAndWait(double seconds = 60) {
    setup_->Click(ids::kInstall);
    // Watching both pages lets a failed installation end the wait at once instead of using up the
    // whole time.
    if (!WaitUntil([this] { return setup_->IsShown(ids::kCompleted) || setup_->IsShown(ids::kReport); }, seconds)) {
      return std::nullopt;
    }
    return setup_->IsShown(ids::kCompleted);
  }
  void ExpectConsoleFiles() {
    EXPECT_EQ(Bytes(kManagerFolder / L"help.chm"), Bytes(FromEnvironment(L"TESSARY_HELP_FILE")));
    EXPECT_EQ(Bytes(kManagerFolder / L"TessaryManager.exe"), Bytes(FromEnvironment(L"TESSARY_MANAGER_PROGRAM")));
  }
  void ExpectServerRegistered() {
    EXPECT_EQ(Bytes(InstalledServer()), Bytes(FromEnvironment(L"TESSARY_SERVER_PROGRAM")));
    const std::optional<Registration> registration = ServiceRegistration();
    // Stops this helper before the optional is read below; without a registration there would be
    // nothing to dereference.
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->start_type, static_cast<DWORD>(SERVICE_AUTO_START));
    // The quotes are part of the registered path. They keep it one program name even if the
    // Windows folder contains a blank.
    EXPECT_EQ(registration->image_path, L"\"" + InstalledServer().wstring() + L"\"");
  }

  // Optional because constructing it starts the setup, which must wait for the clean-up in SetUp;
  // TearDown empties it again.
  std::optional<TSetupProcess> setup_;
};

TEST_F(SetupWizard, StartsOnTheWelcomePageAndMovesBetweenPages) {
  EXPECT_TRUE(setup_->IsShown(ids::kNext));
  EXPECT_FALSE(setup_->IsShown(ids::kInstall));
  wchar_t caption[64] = L"";
  GetWindowTextW(setup_->Window(), caption, 64);
  EXPECT_STREQ(caption, L"Setup - QEL Velmora v1.0");
  EXPECT_EQ(setup_->Text(ids::kNeedsAdministrator), L"This program need administrator rights.");
  // A client rectangle starts at 0,0, so its right and bottom are the width and height of the page
  // area.
  RECT client{};
  GetClientRect(setup_->Window(), &client);
  EXPECT_EQ(client.right, 496);
  EXPECT_EQ(client.bottom, 315);

  // With nothing chosen this only moves on to the choices page, leaving the boxes as the wizard
  // first shows them.
  Choose(false, false);
  EXPECT_FALSE(setup_->IsShown(ids::kNext));
  EXPECT_EQ(setup_->Text(ids::kFolder), kManagerFolder.wstring() + L"\\");
  EXPECT_EQ(setup_->Text(ids::kServer), L"127.0.0.1");
  for (const int id : {ids::kFolder, ids::kChooseFolder, ids::kServer}) EXPECT_FALSE(setup_->IsEnabled(id)) << id;
  setup_->Click(ids::kInstallManager);
  ASSERT_TRUE(WaitUntil([this] { return setup_->IsEnabled(ids::kFolder); }, 10));
  EXPECT_TRUE(setup_->IsEnabled(ids::kChooseFolder));
  EXPECT_TRUE(setup_->IsEnabled(ids::kServer));
  setup_->SetText(ids::kServer, L"srv02");
  setup_->Click(ids::kBack);
  ASSERT_TRUE(WaitUntil([this] { return setup_->IsShown(ids::kNext); }, 10));
  setup_->Click(ids::kNext);
  ASSERT_TRUE(WaitUntil([this] { return setup_->IsShown(ids::kInstall); }, 10));
  EXPECT_TRUE(setup_->IsTicked(ids::kInstallManager));
  EXPECT_EQ(setup_->Text(ids::kServer), L"srv02");
}

// `what` becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores. `name` is typed only when `manager` is true.
struct RefusalCase {
  const char* what;
  bool manager;
  const wchar_t* name;
  const wchar_t* text;
  const wchar_t* caption;
};
class SetupWizardRefusal : public SetupWizard, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SetupWizardRefusal, IsABoxAndTheChoicesPageStays) {
  const RefusalCase& c = GetParam();
  Choose(c.manager, false, L"", c.name);
  // Clicked directly instead of through InstallAndWait: a refusal leads to neither the finish page
  // nor the error page, so that wait would run out.
  setup_->Click(ids::kInstall);
  const auto box = setup_->WaitForMessageBox(10);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, c.text);
  EXPECT_EQ(box->caption, c.caption);
  TSetupProcess::Answer(*box);
  ASSERT_TRUE(WaitUntil([&box] { return !IsWindow(box->window); }, 10));
  EXPECT_TRUE(setup_->IsShown(ids::kInstall));
  // A refusal comes before anything is made on disk. An accepted installation makes this folder
  // even for the server alone.
  EXPECT_FALSE(fs::exists(L"C:\\Program Files\\QEL_Tessary"));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SetupWizardRefusal,
    ::testing::Values(RefusalCase{"NothingChosen", false, L"", L"Nothing to install", L"Setup"},
                      RefusalCase{"BlankServerName", true, L"  ",
                                  L"Type the Server Agent's IP address or hostname.", L"Error"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SetupWizard, ServerAloneIsWrittenAndRegistered) {
  Choose(false, true);
  ASSERT_EQ(InstallAndWait(), std::optional<bool>(true)) << setup_->Text(ids::kReport).size();
  EXPECT_TRUE(fs::is_directory(kManagerFolder));  // made all the same, and left empty
  EXPECT_TRUE(fs::is_empty(kManagerFolder));
  ExpectServerRegistered();
  setup_->Click(ids::kExit);
  EXPECT_EQ(setup_->WaitForExit(20), std::optional<DWORD>(0));
}

// A service of that name is there already: the server program shows its failure box, and the
// setup its error page.
TEST_F(SetupWizard, FailedRegistrationShowsTheErrorPage) {
  RegisterAnotherService();
  Choose(false, true);
  // InstallAndWait would not do here: the error page comes only after the server program's box has
  // been answered, so the box is handled between the click and the wait.
  setup_->Click(ids::kInstall);
  const auto box = setup_->WaitForMessageBox(60, L"Tessary Srv");
  ASSERT_TRUE(box.has_value()) << "the server program's box";
  // rfind with position 0 matches only at the start of the text, so the error after the prefix may
  // be anything.
  EXPECT_EQ(box->text.rfind(L"Service \"Tessary Srv\" failed to install with error: ", 0), 0u);
  TSetupProcess::Answer(*box);
  ASSERT_TRUE(WaitUntil([this] { return setup_->IsShown(ids::kReport); }, 30));
  EXPECT_FALSE(setup_->IsShown(ids::kCompleted));
  const std::wstring server = InstalledServer().wstring();
  // The program file was written before the registration failed, and the report says so: earlier
  // steps are listed as done and are not taken back.
  EXPECT_EQ(setup_->Text(ids::kReport), L"Written: Server program " + server + L"\r\nFailed: Service registration (" +
                                            server + L" /install /silent) - the server program ended with exit "
                                                     L"code 1\r\n");
  EXPECT_EQ(setup_->Text(ids::kFailed), L"Installation failed.");
  setup_->Click(ids::kErrorExit);
  EXPECT_EQ(setup_->WaitForExit(20), std::optional<DWORD>(0));
}

// The server program's place is taken by a folder: the step fails with the system's reason and the
// registration is not done.
TEST_F(SetupWizard, AFileThatCannotBeWrittenShowsTheErrorPage) {
  // create_directories makes a folder whose own name is TessarySvr.exe, so the setup cannot open
  // that path as a file.
  fs::create_directories(InstalledServer());
  Choose(false, true);
  ASSERT_EQ(InstallAndWait(), std::optional<bool>(false));
  const std::wstring server = InstalledServer().wstring();
  EXPECT_EQ(setup_->Text(ids::kReport), L"Failed: Server program " + server + L" - Unable to write to " + server +
                                            L": Is a directory\r\nNot done: Service registration (" + server +
                                            L" /install /silent)\r\n");
  EXPECT_TRUE(fs::is_directory(InstalledServer()));
  EXPECT_FALSE(ServiceRegistration().has_value());
}

TEST_F(SetupWizard, BothPartsWithTheTrimmedFolderAndServerName) {
  if (!ConsoleBuilt()) GTEST_SKIP() << "this build has no console";
  // Blanks surround both values. The folder must still be the usual one, and "  srv01.example.org
  // " must reach the settings file as srv01.example.org.
  Choose(true, true, L"  " + kManagerFolder.wstring() + L"  ", L"  srv01.example.org ");
  ASSERT_EQ(InstallAndWait(), std::optional<bool>(true)) << setup_->Text(ids::kReport).size();
  EXPECT_EQ(setup_->Text(ids::kCompleted), L"Installation completed.");
  EXPECT_EQ(Bytes(kManagerFolder / L"qeltessary.conf"), "[sumary]\r\ndata01=srv01.example.org\r\n");
  ExpectConsoleFiles();
  ExpectServerRegistered();
}

// Installing over an earlier installation replaces the files and keeps every other settings key;
// nothing is written for the server.
TEST_F(SetupWizard, ConsoleAloneOverAnEarlierInstallationKeepsTheOtherSettings) {
  if (!ConsoleBuilt()) GTEST_SKIP() << "this build has no console";
  fs::create_directories(kManagerFolder);
  // Only data01 should change, from old to new-srv; data03 and extra must come through with their
  // values, order and line ends.
  Write(kManagerFolder / L"qeltessary.conf", "[sumary]\r\ndata01=old\r\ndata03=2\r\nextra=kept\r\n");
  Write(kManagerFolder / L"TessaryManager.exe", "an older console");
  Write(kManagerFolder / L"help.chm", "an older help");
  // The empty folder argument keeps the wizard's proposal, which is kManagerFolder, so the
  // installation lands on the files written above.
  Choose(true, false, L"", L"new-srv");
  ASSERT_EQ(InstallAndWait(), std::optional<bool>(true));
  EXPECT_EQ(Bytes(kManagerFolder / L"qeltessary.conf"), "[sumary]\r\ndata01=new-srv\r\ndata03=2\r\nextra=kept\r\n");
  ExpectConsoleFiles();
  EXPECT_FALSE(fs::exists(InstalledServer()));
  EXPECT_FALSE(ServiceRegistration().has_value());
}

}  // namespace
}  // namespace tessary
