/*
 * Pins down how INI text is searched, parsed and rewritten, first through free functions on plain
 * strings, then through TIniFile on files in a temporary folder. Three tables feed the
 * parameterized tests, one row per run, so a new rule usually means a new row. Edited text is
 * compared byte for byte, because line endings and foreign content count as part of the result.
 * The file tests add what strings can't show: defaults for a missing file, values read back by a
 * second object, and the exceptions.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "system/errors.h"
#include "tests/file_bytes.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

struct LookupCase {
  const char* what;
  const char* content;
  const char* section;
  const char* key;
  // nullopt means the key was not found, while "" means it is there with an empty value. The rows
  // "comment is no key" and "empty value" keep the two apart.
  std::optional<std::string> expected;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// LookupCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.what; }

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsTheValue) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(fnIniLookup(c.content, c.section, c.key), c.expected) << c.what;
}

// Rows with a decoy put a wrong value where a careless search would land, such as data01=x under
// [other]. The split is at the first equals sign, so data01=a=b ; c gives "a=b ; c", and a
// semicolon inside a value starts no comment. Blanks around a value go, but those inside quotes
// stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookup,
    ::testing::Values(
        LookupCase{"plain", "[sumary]\ndata01=srv01\n", "sumary", "data01", "srv01"},
        LookupCase{"CR LF and blanks around =", "[sumary]\r\ndata01 = srv01 \r\n", "sumary", "data01", "srv01"},
        LookupCase{"case of section and key", "[SUMARY]\r\nDATA01=Srv01\r\n", "sumary", "data01", "Srv01"},
        LookupCase{"no section", "data01=srv01\n", "sumary", "data01", std::nullopt},
        LookupCase{"other section", "[other]\ndata01=srv01\n", "sumary", "data01", std::nullopt},
        LookupCase{"key of the next section", "[sumary]\ndata03=2\n[other]\ndata01=x\n", "sumary", "data01",
                   std::nullopt},
        LookupCase{"section found after another", "[other]\ndata01=x\n[sumary]\ndata01=y", "sumary", "data01", "y"},
        LookupCase{"first of two keys", "[sumary]\ndata01=a\ndata01=b\n", "sumary", "data01", "a"},
        LookupCase{"value runs to the end of the line", "[sumary]\ndata01=a=b ; c\n", "sumary", "data01", "a=b ; c"},
        LookupCase{"empty value", "[sumary]\ndata01=\n", "sumary", "data01", ""},
        LookupCase{"quotes taken off", "[sumary]\ndata01=\" srv \"\n", "sumary", "data01", " srv "},
        LookupCase{"comment is no key", "[sumary]\n;data01=old\n", "sumary", "data01", std::nullopt},
        LookupCase{"blank section header", "  [ sumary ]  \ndata01=x\n", "sumary", "data01", "x"},
        LookupCase{"empty content", "", "sumary", "data01", std::nullopt}));

struct IntegerCase {
  const char* text;
  std::optional<int> expected;
};
void PrintTo(const IntegerCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class IniInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniInteger, ParsesDecimalAndHexadecimal) {
  EXPECT_EQ(fnParseIniInteger(GetParam().text), GetParam().expected) << GetParam().text;
}

// The whole text has to be a number: "12abc" gives nothing rather than 12, and "0x" lacks a digit.
// 2147483647 is the largest 32-bit int, so one more must be refused, not wrapped. The sign comes
// before the prefix: "-0x10" is -(1*16+0) = -16.
INSTANTIATE_TEST_SUITE_P(Cases, IniInteger,
                         ::testing::Values(IntegerCase{"0", 0}, IntegerCase{"42", 42}, IntegerCase{"-7", -7},
                                           IntegerCase{" 3 ", 3}, IntegerCase{"0x2", 2}, IntegerCase{"0X1f", 31},
                                           IntegerCase{"-0x10", -16}, IntegerCase{"2147483647", 2147483647},
                                           IntegerCase{"2147483648", std::nullopt}, IntegerCase{"abc", std::nullopt},
                                           IntegerCase{"", std::nullopt}, IntegerCase{"0x", std::nullopt},
                                           IntegerCase{"12abc", std::nullopt}, IntegerCase{"--1", std::nullopt},
                                           IntegerCase{"0xg", std::nullopt}, IntegerCase{"1.5", std::nullopt}));

struct AssignCase {
  const char* what;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};
void PrintTo(const AssignCase& c, std::ostream* out) { *out << c.what; }

class IniAssign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(IniAssign, ChangesOnlyWhatIsWritten) {
  const AssignCase& c = GetParam();
  EXPECT_EQ(fnIniAssign(c.before, c.section, c.key, c.value), c.after) << c.what;
}

// Added lines take the line ending the text already uses, and CR LF if it is empty. Replacing
// "old" keeps the blanks around the equals sign but drops the two after the value. A key added
// after an unterminated last line gets a break before it and none after it, whereas a new section
// ends with one. A lone CR is no line ending, so it stays and a full CR LF follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniAssign,
    ::testing::Values(
        AssignCase{"empty file gets section and key with CR LF", "", "sumary", "data01", "srv",
                   "[sumary]\r\ndata01=srv\r\n"},
        AssignCase{"value replaced, its spacing and every other byte kept",
                   "; top\r\n[Sumary]\r\nDATA01 = old  \r\ndata03=2\r\n\r\n[x]\r\nk=v", "sumary", "data01", "new",
                   "; top\r\n[Sumary]\r\nDATA01 = new\r\ndata03=2\r\n\r\n[x]\r\nk=v"},
        AssignCase{"new key after the section's last line, before the blank line",
                   "[sumary]\ndata03=2\n\n[x]\nk=v\n", "sumary", "data01", "srv",
                   "[sumary]\ndata03=2\ndata01=srv\n\n[x]\nk=v\n"},
        AssignCase{"new key into a section without keys at the end of the file", "[x]\nk=v\n[sumary]", "sumary",
                   "data01", "srv", "[x]\nk=v\n[sumary]\ndata01=srv"},
        AssignCase{"new section after a last line without ending", "[x]\r\nk=v", "sumary", "data03", "1",
                   "[x]\r\nk=v\r\n[sumary]\r\ndata03=1\r\n"},
        AssignCase{"new key after a last line that ends in a lone CR", "[sumary]\r\nk=v\r", "sumary", "data01",
                   "srv", "[sumary]\r\nk=v\r\r\ndata01=srv"},
        AssignCase{"empty value", "[sumary]\ndata01=srv\n", "sumary", "data01", "", "[sumary]\ndata01=\n"},
        AssignCase{"commented-out key stays", "[sumary]\n;data01=old\n", "sumary", "data01", "srv",
                   "[sumary]\n;data01=old\ndata01=srv\n"}));

// The table's suite runs as Cases/IniAssign, so this plain TEST can share the name without mixing
// fixture classes in one suite.
TEST(IniAssign, RefusesWhatCannotBeOneLine) {
  // Written as it stands, this value would add a second line that reads as data03=9.
  EXPECT_THROW(fnIniAssign("", "sumary", "data01", "a\r\ndata03=9"), std::invalid_argument);
  EXPECT_THROW(fnIniAssign("", "sumary", "data01", "a\nb"), std::invalid_argument);
  // A bracket in the section would close the header early, and an equals sign in the key would
  // move the split, leaving "da" as the key.
  EXPECT_THROW(fnIniAssign("", "sum]ary", "data01", "a"), std::invalid_argument);
  EXPECT_THROW(fnIniAssign("", "sumary", "da=ta", "a"), std::invalid_argument);
  EXPECT_THROW(fnIniAssign("", "sumary", " ", "a"), std::invalid_argument);
}

TEST(IniFile, WrittenValuesReadBackFromAFreshObject) {
  TempDir folder;
  const std::string path = (folder.path() / "settings.ini").string();
  {
    TIniFile ini(path);
    // Creating the object makes no file, and the reads below fall back to their defaults.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ini.ReadString("sumary", "data01", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("sumary", "data03", 1), 1);
    ini.WriteString("sumary", "data01", "srv01.example.org");
    ini.WriteInteger("sumary", "data03", -3);
  }
  // The first object is gone by now, so these values have to come from the file.
  const TIniFile reread(path);
  EXPECT_EQ(reread.ReadString("SUMARY", "Data01", ""), "srv01.example.org");
  EXPECT_EQ(reread.ReadInteger("sumary", "data03", 1), -3);
  EXPECT_EQ(ReadFileBytes(path), "[sumary]\r\ndata01=srv01.example.org\r\ndata03=-3\r\n");
}

TEST(IniFile, ForeignFileKeepsEveryOtherByte) {
  TempDir folder;
  const std::string path = (folder.path() / "settings.ini").string();
  // The first three bytes are a UTF-8 byte order mark. The semicolon also ends the last hex
  // escape; a hex digit there would be taken into it.
  const std::string before = "\xEF\xBB\xBF; written elsewhere\r\n[other]\r\nk = v\r\n\r\n[sumary]\r\ndata03 = 4\r\n";
  WriteFileBytes(path, before);
  TIniFile ini(path);
  ini.WriteString("sumary", "data03", "5");
  // Read while the object still exists, so the write must reach the file during WriteString and
  // not wait for the destructor.
  EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF; written elsewhere\r\n[other]\r\nk = v\r\n\r\n[sumary]\r\ndata03 = 5\r\n");
  EXPECT_EQ(ini.ReadString("other", "k", ""), "v");
}

TEST(IniFile, UnwritableFileRaisesAndChangesNothing) {
  TempDir folder;
  const std::string missing_folder_path = (folder.path() / "no-such-folder/settings.ini").string();
  TIniFile ini(missing_folder_path);
  try {
    ini.WriteString("sumary", "data01", "srv");
    // FAIL returns from the test function, so the checks further down don't run if nothing is
    // thrown.
    FAIL() << "the write should fail";
  } catch (const EInOutError& error) {
    // The tail is the POSIX text for a missing path, so the system's reason has to be passed on in
    // the message.
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + missing_folder_path + ": No such file or directory");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "no-such-folder"));

  // A refused value leaves an existing file alone.
  const std::string path = (folder.path() / "settings.ini").string();
  WriteFileBytes(path, "[sumary]\ndata01=srv\n");
  TIniFile existing(path);
  EXPECT_THROW(existing.WriteString("sumary", "data01", "a\nb=c"), std::invalid_argument);
  EXPECT_EQ(ReadFileBytes(path), "[sumary]\ndata01=srv\n");
}

TEST(IniFile, UnreadableFileRaisesOnRead) {
  TempDir folder;
  const std::string path = (folder.path() / "settings.ini").string();
  // The object must come before the folder, since the constructor refuses a path that is already a
  // folder. A missing file yields the default on reading, but something unreadable at that path
  // must raise.
  TIniFile ini(path);
  std::filesystem::create_directory(path);  // something is there that is no file
  EXPECT_THROW(ini.ReadString("sumary", "data01", ""), EInOutError);
  EXPECT_THROW(ini.WriteString("sumary", "data01", "x"), EInOutError);
}

TEST(IniFile, NoObjectForAFolderOrEmptyName) {
  TempDir folder;
  EXPECT_THROW(TIniFile(folder.path().string()), EInOutError);
  EXPECT_THROW(TIniFile(""), EInOutError);
}

}  // namespace
}  // namespace tessary
