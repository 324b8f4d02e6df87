/*
 * Checks how the settings object reads and writes its INI file, using real files in temporary
 * folders. Most tests write known bytes, construct a TConfiguracion on the path and compare
 * server, language and port. Others change the file behind a live object and reload it, or make
 * writing impossible. Together they pin down which situations fall back to defaults, which raise
 * an exception and which set the error flag.
 */
#include "settings/configuracion.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <string>

#include "system/errors.h"
#include "tests/file_bytes.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

struct FileCase {
  const char* what;
  const char* content;
  const char* servidor;
  int lenguaje;
};
// GoogleTest finds this overload by argument type and shows the case's name in place of the raw
// struct.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.what; }

class ConfiguracionRead : public ::testing::TestWithParam<FileCase> {};

// The port must be 2560 in each case, including the one whose file carries its own port lines.
TEST_P(ConfiguracionRead, ReadsBothSettings) {
  const FileCase& c = GetParam();
  TempDir folder;
  const std::string path = (folder.path() / kConfigFileName).string();
  WriteFileBytes(path, c.content);
  const TConfiguracion config(path);
  EXPECT_FALSE(config.Error()) << c.what;
  EXPECT_EQ(config.Servidor(), c.servidor) << c.what;
  EXPECT_EQ(config.Lenguaje(), c.lenguaje) << c.what;
  EXPECT_EQ(config.Puerto(), 2560) << c.what;
}

// Language falls back to 1 when data03 is missing or not a number, as with abc, while 0 is kept as
// a real value and 0x2 is read as 2. Section and key names match in any case, but the value keeps
// its own: Srv01 stays Srv01.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfiguracionRead,
    ::testing::Values(FileCase{"both keys", "[sumary]\r\ndata01=srv01\r\ndata03=0\r\n", "srv01", 0},
                      FileCase{"letters in data03", "[sumary]\ndata01=srv01\ndata03=abc\n", "srv01", 1},
                      FileCase{"hexadecimal data03", "[sumary]\ndata03=0x2\n", "", 2},
                      FileCase{"no section sumary", "[other]\ndata01=srv01\ndata03=3\n", "", 1},
                      FileCase{"case of section and keys", "[SuMaRy]\nDATA01 = Srv01\nData03 = 7\n", "Srv01", 7},
                      FileCase{"a port in the file is ignored", "[sumary]\ndata01=h\nPuerto=80\nport=80\n", "h", 1},
                      FileCase{"empty file", "", "", 1}));

TEST(Configuracion, MissingFileGivesDefaultsAndIsNotCreated) {
  TempDir folder;
  const std::string path = (folder.path() / kConfigFileName).string();
  const TConfiguracion config(path);
  EXPECT_FALSE(config.Error());
  EXPECT_EQ(config.Servidor(), "");
  EXPECT_EQ(config.Lenguaje(), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The port lives only in the object: 8080 is seen until it goes, and a new one reports 2560 with
// no port line in the file. Saving replaces data01 in place, appends the absent data03 at the end
// of the section, and leaves the comment, the unrelated key and the CRLF line ends as they were.
TEST(Configuracion, SettingsWrittenAreReadByANewObject) {
  TempDir folder;
  const std::string path = (folder.path() / kConfigFileName).string();
  WriteFileBytes(path, "; kept\r\n[sumary]\r\ndata01=old\r\nother=1\r\n");
  {
    TConfiguracion config(path);
    config.SetServidor("srv02.example.org");
    config.SetLenguaje(3);
    config.SetPuerto(8080);
    EXPECT_EQ(config.Puerto(), 8080);
  }
  const TConfiguracion reread(path);
  EXPECT_EQ(reread.Servidor(), "srv02.example.org");
  EXPECT_EQ(reread.Lenguaje(), 3);
  EXPECT_EQ(reread.Puerto(), 2560);
  EXPECT_EQ(ReadFileBytes(path), "; kept\r\n[sumary]\r\ndata01=srv02.example.org\r\nother=1\r\ndata03=3\r\n");
}

TEST(Configuracion, RereadSeesChangesByOthers) {
  TempDir folder;
  const std::string path = (folder.path() / kConfigFileName).string();
  TConfiguracion config(path);
  WriteFileBytes(path, "[sumary]\ndata01=later\ndata03=0x4\n");
  // The file did not exist at construction, and reading a setting does not go back to disk; only
  // the explicit reload picks up the new contents.
  EXPECT_EQ(config.Servidor(), "");
  config.fnLoadConfiguracion();
  EXPECT_EQ(config.Servidor(), "later");
  EXPECT_EQ(config.Lenguaje(), 4);
}

// Unlike a missing file, which gives language 1, a path that can't be read at reload gives 0 and
// drops the server loaded earlier, without raising the error flag.
TEST(Configuracion, UnreadableFileGivesEmptyServerAndLanguageZero) {
  TempDir folder;
  const std::string path = (folder.path() / kConfigFileName).string();
  WriteFileBytes(path, "[sumary]\ndata01=srv\ndata03=5\n");
  TConfiguracion config(path);
  ASSERT_EQ(config.Servidor(), "srv");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // no longer a readable file
  config.fnLoadConfiguracion();
  EXPECT_FALSE(config.Error());
  EXPECT_EQ(config.Servidor(), "");
  EXPECT_EQ(config.Lenguaje(), 0);
}

TEST(Configuracion, FailedWriteRaisesUnableToWrite) {
  TempDir folder;
  const std::string path = (folder.path() / "missing" / kConfigFileName).string();
  TConfiguracion config(path);
  // The unary plus turns each captureless lambda into a plain function pointer; without it the two
  // would have different types and could not share one initializer list.
  for (const auto& write : {+[](TConfiguracion& c) { c.SetServidor("srv"); },
                            +[](TConfiguracion& c) { c.SetLenguaje(2); }}) {
    try {
      write(config);
      ADD_FAILURE() << "the write should fail";
    } catch (const EInOutError& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + path + ": No such file or directory");
    }
  }
}

// Construction reports the problem on stderr and sets the flag rather than throwing, and the
// object still answers with defaults. Only a later write throws.
TEST(Configuracion, FileObjectThatCannotBeMadeShowsTheErrorBox) {
  TempDir folder;
  ::testing::internal::CaptureStderr();
  TConfiguracion config(folder.path().string());  // a folder, not a file
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Dont open INI file\n");
  EXPECT_TRUE(config.Error());
  EXPECT_EQ(config.Servidor(), "");
  EXPECT_EQ(config.Lenguaje(), 1);
  EXPECT_EQ(config.Puerto(), 2560);
  EXPECT_THROW(config.SetServidor("srv"), EInOutError);
}

}  // namespace
}  // namespace tessary
