// The Windows side of the server's platform parts, run as a Windows program (under Wine in CI):
// the Windows folder, DPAPI sealing, the store on the system's winsqlite3.dll, whichever way the
// machine has it, and ADSI on a machine in no domain.

#include <windows.h>
// wincrypt.h and dpapi.h need the types of windows.h first.
#include <wincrypt.h>
#include <dpapi.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "directory/host_info.h"
#include "directory/ntads2.h"
#include "server/http/admin_allow_list.h"
#include "server/store/assignment_store.h"
#include "server/store/password_cipher.h"
#include "server/service/server_settings.h"
#include "server/store/sqlite_api.h"
#include "server/store/sqlite_database.h"
#include "system/archivo_log.h"
#include "system/errors.h"
#include "system/private_file.h"
#include "system/windows_dir.h"
#include "tests/file_bytes.h"
#include "tests/prerequisite.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

TEST(WindowsFolder, IsTheSystemsFolderWithATrailingBackslash) {
  const std::string dir = fnGetWindowsDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_NE(dir.substr(0, dir.size() - 1).back(), '\\');
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(dir) / "system32")) << dir;
}

// The bytes behind the "enc1:" prefix, decoded with the system's own base64.
std::string SealedBytes(const std::string& sealed) {
  const std::string body = sealed.substr(5);
  DWORD size = 0;
  EXPECT_TRUE(CryptStringToBinaryA(body.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr));
  std::string bytes(size, '\0');
  EXPECT_TRUE(CryptStringToBinaryA(body.c_str(), 0, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(bytes.data()),
                                   &size, nullptr, nullptr));
  bytes.resize(size);
  return bytes;
}

TEST(DpapiPasswordCipher, SealedValuesOpenToTheSamePassword) {
  const PasswordCipher cipher("C:\\nowhere\\");  // DPAPI keeps its key: the folder is not used
  const std::vector<std::string> passwords = {"", "a", "clave", "p'a;s|s\"w ord", "ñandú€", std::string("a\0b", 3),
                                              std::string(300, 'x')};
  for (const auto& password : passwords) {
    const std::string sealed = cipher.fnSeal(password);
    ASSERT_TRUE(sealed.starts_with("enc1:")) << sealed;
    EXPECT_NE(cipher.fnSeal(password), sealed) << "DPAPI salts every value";
    EXPECT_EQ(cipher.fnUnseal(sealed), password);
    if (password.size() >= 5) {  // shorter text may turn up in the bytes by chance
      EXPECT_EQ(SealedBytes(sealed).find(password), std::string::npos);
    }
  }
}

TEST(DpapiPasswordCipher, SealedBytesAreADpapiBlob) {
  const PasswordCipher cipher("C:\\nowhere\\");
  std::string bytes = SealedBytes(cipher.fnSeal("secreto"));
  DATA_BLOB input{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB output{};
  ASSERT_TRUE(CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(output.pbData), output.cbData), "secreto");
  LocalFree(output.pbData);
}

TEST(DpapiPasswordCipher, PlainAndDamagedValues) {
  const PasswordCipher cipher("C:\\nowhere\\");
  for (const std::string stored : {"", "clave antigua", "enc1", "ENC1:abc", " enc1:abc"}) {
    EXPECT_EQ(cipher.fnUnseal(stored), stored);
  }
  const std::string sealed = cipher.fnSeal("secreto");
  // A changed character anywhere never opens to another password; in the closing signature it
  // does not open at all.
  const auto flipped = [&](std::size_t at) {
    std::string changed = sealed;
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    return changed;
  };
  for (std::size_t at = 5; at < sealed.size() && sealed[at] != '='; ++at) {
    try {
      EXPECT_EQ(cipher.fnUnseal(flipped(at)), "secreto") << "changed at " << at;
    } catch (const EPasswordError&) {
    }
  }
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"signature changed", flipped(sealed.find_last_not_of('=') - 4)},
      {"truncated", sealed.substr(0, sealed.size() - 8)},
      {"prefix only", "enc1:"},
      {"not base64", "enc1:" + std::string(sealed.size() - 5, '*')},
      {"too short for a blob", "enc1:AAAA"},
  };
  for (const auto& [name, stored] : damaged) {
    EXPECT_THROW(cipher.fnUnseal(stored), EPasswordError) << name;
  }
}

bool WinSqliteIsThere() {
  const HMODULE library = LoadLibraryExW(L"winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return false;
  FreeLibrary(library);
  return true;
}

// TessarySvr.exe carries its schema script as the raw-data resource "SQLDATA01", byte for byte. The
// test script names both files.
// The administrators' addresses come from the value AdminAllow under the service's own key: absent,
// one string, or one string per entry.
TEST(AdminAllowSetting, ReadsTheServicesRegistryValue) {
  const wchar_t kKey[] = L"SYSTEM\\CurrentControlSet\\Services\\SrvTessarySrv\\Parameters";
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"AdminAllow");
  const AdminAllowSetting absent = fnReadAdminAllowSetting();
  EXPECT_EQ(absent.entries, "");
  EXPECT_EQ(absent.source,
            "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\SrvTessarySrv\\Parameters\\AdminAllow");

  const wchar_t one[] = L"192.0.2.0/24, fd00::/64";
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"AdminAllow", REG_SZ, one, sizeof one), ERROR_SUCCESS);
  EXPECT_EQ(fnReadAdminAllowSetting().entries, "192.0.2.0/24, fd00::/64");

  const wchar_t several[] = L"198.51.100.7\0fd00:1::7\0";  // and the list's closing NUL
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"AdminAllow", REG_MULTI_SZ, several, sizeof several),
            ERROR_SUCCESS);
  AdminAllowList allowed;
  allowed.fnAddEntries(fnReadAdminAllowSetting().entries);
  EXPECT_TRUE(allowed.fniAllows("198.51.100.7"));
  EXPECT_TRUE(allowed.fniAllows("fd00:1::7"));
  EXPECT_FALSE(allowed.fniAllows("198.51.100.8"));
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"AdminAllow");
}

TEST(PrivateFileOnWindows, IsMadeOnceAndNeverReplaced) {
  TempDir folder;
  const std::string path = folder.dir() + "netdrivebd.log";
  EXPECT_TRUE(fnCreatePrivateFile(path));
  WriteFileBytes(path, "kept");
  EXPECT_FALSE(fnCreatePrivateFile(path));
  EXPECT_EQ(ReadFileBytes(path), "kept");
  EXPECT_THROW(fnCreatePrivateFile(folder.dir() + "no-such-folder\\x.log"), EInOutError);
}

TEST(ServerProgram, CarriesTheSchemaScript) {
  const char* program = std::getenv("TESSARY_SERVER_PROGRAM");
  const char* script = std::getenv("TESSARY_SCHEMA_SCRIPT");
  if (program == nullptr || script == nullptr) {
    TESSARY_PREREQUISITE_MISSING("TESSARY_SERVER_PROGRAM and TESSARY_SCHEMA_SCRIPT unset");
  }
  const HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << program;
  const HRSRC found = FindResourceA(module, "SQLDATA01", MAKEINTRESOURCEA(10));
  ASSERT_NE(found, nullptr);
  const HGLOBAL loaded = LoadResource(module, found);
  ASSERT_NE(loaded, nullptr);
  const std::string carried(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  EXPECT_EQ(carried, ReadFileBytes(script));
  EXPECT_FALSE(carried.empty());
  FreeLibrary(module);
}

// The library check before the store's first call, and the delay-loaded binding after it: a call
// through the import library reaches the winsqlite3.dll of the system folder.
TEST(SqliteApi, BindsTheSystemsLibraryOrSaysWhatIsMissing) {
  if (!WinSqliteIsThere()) {
    try {
      fnLoadSqliteApi();
      FAIL() << "winsqlite3.dll is missing, yet the check passed";
    } catch (const ESqliteError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("winsqlite3.dll cannot be loaded (error ", 0), 0u) << error.what();
    }
    return;
  }
  ASSERT_NO_THROW(fnLoadSqliteApi());
  const HMODULE library = GetModuleHandleW(L"winsqlite3.dll");
  ASSERT_NE(library, nullptr);
  const auto direct = reinterpret_cast<const char* (*)(int)>(
      reinterpret_cast<void*>(GetProcAddress(library, "sqlite3_errstr")));
  ASSERT_NE(direct, nullptr);
  EXPECT_STREQ(sqlite3_errstr(SQLITE_OK), direct(SQLITE_OK));
}

// A library that lacks a function the store calls is refused up front, naming the function. Run by
// the test script with a stand-in that leaves out the function it names.
TEST(SqliteApi, NamesAMissingFunction) {
  const char* left_out = std::getenv("TESSARY_WINSQLITE3_LEFT_OUT");
  if (left_out == nullptr) TESSARY_PREREQUISITE_MISSING("TESSARY_WINSQLITE3_LEFT_OUT unset");
  try {
    fnLoadSqliteApi();
    FAIL() << "the check passed without " << left_out;
  } catch (const ESqliteError& error) {
    EXPECT_EQ(std::string(error.what()), std::string("winsqlite3.dll has no function ") + left_out);
  }
}

// Windows 10 and later: the store works on the system's SQLite, passwords sealed at rest. Where
// winsqlite3.dll is missing (older Windows, Wine): the opening fails with a log line naming the
// library, no file is left, and every operation fails instead of the program ending.
TEST(StoreOnWinSqlite, OpensOrFailsCleanly) {
  TempDir folder;
  const std::string dir = folder.dir();
  TArchivoLog log(dir + "netdrivebd.log");
  AssignmentStore store(dir, log);
  store.fnActivarAlmacenamiento();
  const std::string logged = ReadFileBytes(dir + "netdrivebd.log");

  if (WinSqliteIsThere()) {
    EXPECT_NE(logged.find("Base de datos local abierto: " + store.DatabasePath()), std::string::npos) << logged;
    AssignmentValues values{"0", "ana", "ana", "K", "\\\\files\\k", "1", "svc", "p'a|ss;", "1", "0"};
    store.fnAddAssignment(values);
    const std::vector<DriveAssignment> rows = store.fnListActive();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ndpath, "\\\\files\\k");
    EXPECT_EQ(rows[0].ndcuspass, "p'a|ss;");
    EXPECT_EQ(ReadFileBytes(store.DatabasePath()).find("p'a|ss;"), std::string::npos);
  } else {
    EXPECT_NE(logged.find("ESqliteError error raised, con mensaje : winsqlite3.dll cannot be loaded"),
              std::string::npos)
        << logged;
    EXPECT_FALSE(std::filesystem::exists(store.DatabasePath()));
    EXPECT_THROW(store.fnListActive(), EStoreError);
    EXPECT_THROW(store.fnAddAssignment(AssignmentValues{"0", "ana", "ana", "K", "\\\\f\\k", "0", "", "", "1", "0"}),
                 EStoreError);
  }
}

// A machine in no domain, as under Wine (whose ADSI answers E_NOTIMPL or E_FAIL): the domain facts
// stay empty without an error escaping, a user has no groups, and listing a domain is an error. A
// domain member is checked by hand instead (see docs/windows.md).
class DirectoryOutsideADomain : public testing::Test {
 protected:
  void SetUp() override {
    if (!fnGetDomainName().empty()) TESSARY_PREREQUISITE_MISSING("this machine is a domain member");
    fnInitDirectoryThread();
    directory_ = fnOpenMachineDirectory();
  }
  std::unique_ptr<Directory> directory_;
};

TEST_F(DirectoryOutsideADomain, DomainFactsStayEmpty) {
  const TNTADS2 ntads(*directory_);
  EXPECT_EQ(ntads.Info.SDomain, "");
  EXPECT_EQ(ntads.Info.Domain, "");
  EXPECT_EQ(ntads.Lasterror, TNTADS2::kInfoFailed);
  EXPECT_NE(ntads.LasterrorS, "");
}

TEST_F(DirectoryOutsideADomain, UsersHaveNoGroups) {
  for (const auto& [domain, user] : std::vector<std::pair<std::string, std::string>>{
           {"", "ana"}, {"workgroup", "ana"}, {"nodomain", "Administrator"}, {"nodomain", "ana/other"}}) {
    EXPECT_TRUE(directory_->ListUserGroups(domain, user).empty()) << domain << "/" << user;
  }
}

TEST_F(DirectoryOutsideADomain, ListingADomainIsAnError) {
  EXPECT_THROW(directory_->ListDomainObjects("nodomain", DirectoryClass::User), EDirectoryError);
  EXPECT_THROW(directory_->ListDomainObjects("nodomain", DirectoryClass::Group), EDirectoryError);
}

}  // namespace
}  // namespace tessary
