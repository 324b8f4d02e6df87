// The export file's lines: written percent-encoded, read back in both forms, faults found before
// anything is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/export_file.h"

namespace tessary {
namespace {

// Assignments built here are written by fnExportText and read back by fnReadExportFile, which
// gives each line its number, its key and value pairs, and a fault if it has one. The other tests
// hand the reader bytes written by hand, to cover unescaped lines, faulty lines and the encodings
// of the file. fnAssignmentKey links both sides, since it takes a row or the pairs of a line and
// must give equal keys for the same assignment. Row puts one name into both name fields and sets
// ndcususr to 1 only when a user is given.
DriveAssignment Row(std::int64_t type, std::string name, std::string letter, std::string path, std::string user = "",
                    std::string password = "") {
  DriveAssignment row;
  row.ndtype = type;
  row.ndusername = name;
  row.ndgroupname = name;
  row.ndletter = std::move(letter);
  row.ndpath = std::move(path);
  row.ndcususr = user.empty() ? 0 : 1;
  row.ndcususer = std::move(user);
  row.ndcuspass = std::move(password);
  return row;
}

// The pairs are compared in order, so this list has to follow the order of the written line; the
// path, for example, is the fifth pair, index 4.
QueryPairs PairsOf(const DriveAssignment& row) {
  return {{"tipo", std::to_string(row.ndtype)}, {"username", row.ndusername}, {"groupname", row.ndgroupname},
          {"letra", row.ndletter},           {"ruta", row.ndpath},         {"ouser", std::to_string(row.ndcususr)},
          {"ousername", row.ndcususer},      {"ouserpass", row.ndcuspass}};
}

TEST(ExportFile, OddValuesComeBackWhole) {
  // The values hold the characters that would split or alter a line if left unescaped: "&", "=",
  // "#", "%" and "+". The blanks and tabs around the passwords must survive too, as must the case
  // of letters and text that already looks escaped, such as "%41".
  const std::vector<DriveAssignment> rows = {
      Row(0, "ana", "K", "\\\\fs\\Ana & Co\\a=b#c%d+e"),
      Row(1, "ventas é", "z", "\\\\Srv\\Dept Ventas", "DOM\\Admin Ventas", "  P@ss w0rd&=#%+  "),
      Row(0, "x", "J", "", "u", "\tTab\t"),
      Row(0, "percent", "L", "%41%uD83D+", "", ""),
  };
  const std::string text = fnExportText(rows);
  // Each line is plain ASCII: its values are escaped, its pairs are the add request's.
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs%5CAna%20%26%20Co%5Ca%3Db%23c%25d%2Be&ouser=0"
            "&ousername=&ouserpass=");
  // The last CR LF starts two bytes before the end, so nothing follows it.
  EXPECT_EQ(text.size() - text.rfind("\r\n"), 2u) << "the last line ends with CR LF too";

  const std::vector<ImportLine> lines = fnReadExportFile(text);
  ASSERT_EQ(lines.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(lines[i].number, i + 1);
    EXPECT_FALSE(lines[i].fault) << *lines[i].fault;
    EXPECT_EQ(lines[i].pairs, PairsOf(rows[i])) << "row " << i;
    EXPECT_EQ(fnAssignmentKey(lines[i].pairs), fnAssignmentKey(rows[i]));
  }
}

TEST(ExportFile, RawOldLinesAreTakenAsTheyStand) {
  // As the older console wrote them: values unescaped and lower-cased but the password.
  const std::string file =
      "tipo=0&username=ana&groupname=ana&letra=k&ruta=\\\\fs\\ana%20docs&ouser=1&ousername=dom\\ana&ouserpass=Pa+ss%41\r\n"
      "tipo=1&username=ventas&groupname=ventas&letra=s&ruta=\\\\fs\\ventas&ouser=0&ousername=&ouserpass=\r\n";
  const std::vector<ImportLine> lines = fnReadExportFile(file);
  ASSERT_EQ(lines.size(), 2u);
  // In a raw line nothing is decoded: "%20" in the path and "+" and "%41" in the password stay as
  // they are.
  EXPECT_EQ(lines[0].pairs,
            (QueryPairs{{"tipo", "0"}, {"username", "ana"}, {"groupname", "ana"}, {"letra", "k"},
                        {"ruta", "\\\\fs\\ana%20docs"}, {"ouser", "1"}, {"ousername", "dom\\ana"},
                        {"ouserpass", "Pa+ss%41"}}));
  EXPECT_EQ(lines[1].pairs[4].second, "\\\\fs\\ventas");
}

TEST(ExportFile, FaultyLinesAreMarkedAndEmptyLinesPassedOver) {
  const std::string file =
      "\r\n"
      "tipo=0&username=a&groupname=a&letra=K&ruta=p&ouser=0&ousername=&ouserpass=\n"
      "   \n"
      "tipo=0&username=a&junk&letra=K\r"
      "tipo=0&colour=blue\r\n"
      "tipo=0&tipo=1\r\n"
      "tipo=0&username=\r\n";
  const std::vector<ImportLine> lines = fnReadExportFile(file);
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::size_t> numbers = {lines[0].number, lines[1].number, lines[2].number, lines[3].number,
                                            lines[4].number};
  EXPECT_EQ(numbers, (std::vector<std::size_t>{2, 4, 5, 6, 7}));
  EXPECT_FALSE(lines[0].fault);
  EXPECT_EQ(lines[1].fault, "a piece without \"=\"");
  EXPECT_EQ(lines[2].fault, "an unknown key");
  EXPECT_EQ(lines[3].fault, "a key given twice");
  // An empty value is no fault, and neither are the missing keys.
  EXPECT_FALSE(lines[4].fault);
}

TEST(ExportFile, EncodingsOfTheFileAreRead) {
  const std::string line = "tipo=0&username=jos\xC3\xA9&ruta=\\\\fs\\x";
  const std::string expected_name = "jos\xC3\xA9";
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  // Each ASCII character becomes two bytes, with the zero byte second in little endian and first
  // in big endian.
  for (const char c : std::string("tipo=0&username=jos")) {
    utf16le += c, utf16le += '\0';
    utf16be += '\0', utf16be += c;
  }
  // The é is code unit 00E9, so it is written E9 00 here and 00 E9 in the big endian text.
  utf16le += "\xE9";
  utf16le += '\0';
  utf16be += '\0';
  utf16be += "\xE9";
  for (const char c : std::string("&ruta=\\\\fs\\x\r\n")) {
    utf16le += c, utf16le += '\0';
    utf16be += '\0', utf16be += c;
  }
  const std::vector<Case> cases = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + line + "\r\n"},
      {"UTF-8 without", line + "\r\n"},
      {"Windows-1252", "tipo=0&username=jos\xE9&ruta=\\\\fs\\x\r\n"},
      {"UTF-16 LE", utf16le},
      {"UTF-16 BE", utf16be},
  };
  for (const Case& each : cases) {
    const std::vector<ImportLine> lines = fnReadExportFile(each.bytes);
    ASSERT_EQ(lines.size(), 1u) << each.name;
    EXPECT_FALSE(lines[0].fault) << each.name;
    // Whatever the encoding, the name must come out as UTF-8. In the Windows-1252 case the single
    // byte E9 is followed by "&", which is not valid UTF-8.
    EXPECT_EQ(lines[0].pairs[1].second, expected_name) << each.name;
  }
}

TEST(ExportFile, BytesThatBreakAMarkedUtf8FileReadAsReplacementCharacters) {
  // A raw line takes its values as they stand: without the replacement, its path would hold bytes
  // that are no text, and never equal the path the server stores for it.
  const std::vector<ImportLine> lines =
      fnReadExportFile("\xEF\xBB\xBFtipo=0&username=jos\xC3\xA9&ruta=\\\\fs\\\xFF\xFEx\r\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].fault);
  // The bytes FF and FE each become one replacement character, EF BF BD, while the valid é before
  // them is untouched.
  EXPECT_EQ(lines[0].pairs,
            (QueryPairs{{"tipo", "0"}, {"username", "jos\xC3\xA9"}, {"ruta", "\\\\fs\\\xEF\xBF\xBD\xEF\xBF\xBDx"}}));
}

TEST(ExportFile, TheSameAssignmentIsKindNameLetterAndPath) {
  const AssignmentKey user = fnAssignmentKey(Row(0, "ana", "k", "\\\\fs\\a", "dom\\ana", "one"));
  // Letter case, user and password do not count: "k" with one login equals "K" with another. The
  // case of the path does count, as "a" and "A" below show.
  EXPECT_EQ(user, fnAssignmentKey(Row(0, "ana", "K", "\\\\fs\\a", "other", "two")));
  EXPECT_NE(user, fnAssignmentKey(Row(1, "ana", "K", "\\\\fs\\a")));
  EXPECT_NE(user, fnAssignmentKey(Row(0, "ana", "K", "\\\\fs\\A")));
  EXPECT_NE(user, fnAssignmentKey(Row(0, "ana", "L", "\\\\fs\\a")));
  EXPECT_NE(user, fnAssignmentKey(Row(0, "bob", "K", "\\\\fs\\a")));
}

}  // namespace
}  // namespace tessary
