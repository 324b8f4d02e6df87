// The assignment dialog's checks and the directory picker's filter, without a window.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "console/core/assignment_form.h"
#include "console/core/directory_picker.h"

namespace tessary {
namespace {

// J to Z inclusive makes 17 letters, each offered with its colon; the accepted form below carries
// the letter without it.
TEST(AssignmentForm, OffersJToZ) {
  const std::vector<std::string> items = fnDriveLetterItems();
  ASSERT_EQ(items.size(), 17u);
  EXPECT_EQ(items.front(), "J:");
  EXPECT_EQ(items.back(), "Z:");
}

// Path, user name and password lose their surrounding blanks, and a password of blanks alone
// becomes empty. A password without a user name is dropped, not refused. The path must start with
// two backslashes and have at least two more characters here: \\ab passes, \\a does not.
TEST(AssignmentForm, ChecksAndReadsTheValues) {
  const struct {
    AssignmentFormInput input;
    const char* refusal;  // empty: accepted
    NewAssignment sent;
  } cases[] = {
      {{"M:", "  \\\\fs\\a  ", " dom\\ana ", "  pw "}, "", {false, "", "M", "\\\\fs\\a", "dom\\ana", "pw"}},
      {{"J:", "\\\\ab", "", ""}, "", {false, "", "J", "\\\\ab", "", ""}},
      {{"J:", "\\\\a", "", ""}, "Path dont valid", {}},
      {{"J:", "C:\\share", "", ""}, "Path dont valid", {}},
      {{"K:", "\\\\fs\\a", "", "dropped"}, "", {false, "", "K", "\\\\fs\\a", "", ""}},
      {{"K:", "\\\\fs\\a", "ana", "    "}, "", {false, "", "K", "\\\\fs\\a", "ana", ""}},
      {{"K:", "\\\\fs\\a;b", "", ""},
       "The character \";\" cannot be used in \"Network location\": the server's records have no way to carry it.", {}},
      {{"K:", "\\\\fs\\a", "an|a", ""},
       "The character \"|\" cannot be used in \"User name\": the server's records have no way to carry it.", {}},
      {{"K:", "\\\\fs\\a", "ana", "p;w"},
       "The character \";\" cannot be used in \"Password\": the server's records have no way to carry it.", {}},
      // Checked before the path, so a refused character is named even in a path refused anyway.
      {{"K:", "x|", "", ""},
       "The character \"|\" cannot be used in \"Network location\": the server's records have no way to carry it.", {}},
  };
  for (const auto& c : cases) {
    const auto checked = fnCheckAssignmentForm(c.input);
    // An empty refusal string begins with its terminating zero, so this test is false for the rows
    // that must be accepted.
    if (*c.refusal) {
      ASSERT_TRUE(std::holds_alternative<Refusal>(checked)) << c.input.path;
      EXPECT_EQ(std::get<Refusal>(checked).text, c.refusal);
      EXPECT_EQ(std::get<Refusal>(checked).caption, "");
      continue;
    }
    // ASSERT ends the test on the wrong alternative, so the std::get below can't throw.
    ASSERT_TRUE(std::holds_alternative<NewAssignment>(checked)) << c.input.path;
    const NewAssignment& sent = std::get<NewAssignment>(checked);
    EXPECT_EQ(sent.letter, c.sent.letter);
    EXPECT_EQ(sent.path, c.sent.path);
    EXPECT_EQ(sent.own_user_name, c.sent.own_user_name);
    EXPECT_EQ(sent.own_password, c.sent.own_password);
  }
}

// Names are trimmed and lowercased before use, and the length is measured after trimming: " ab "
// has four characters but counts as two, below the minimum of three.
TEST(DirectoryPicker, PickedNames) {
  EXPECT_EQ(std::get<std::string>(fnCheckPickedName("  Ana  ")), "ana");
  const auto refused = fnCheckPickedName(" ab ");
  ASSERT_TRUE(std::holds_alternative<Refusal>(refused));
  EXPECT_EQ(std::get<Refusal>(refused).text, "The length of user o group name is 3");
  EXPECT_EQ(std::get<Refusal>(refused).caption, "Orlenta");
}

// Results are positions in the original list, in its order, not the names themselves. Matching
// ignores case and finds the text anywhere, blanks included: "n u" hits Domain Users across the
// space. One filter object serves all the calls, so going from "ali" to "o" must bring back names
// the narrower text had excluded, and empty text brings back all five.
TEST(DirectoryPicker, TypeAheadNarrowsAndWidens) {
  TNameFilter filter({"Alice", "bob", "ALBERT", "carol", "Domain Users"});
  EXPECT_EQ(filter.fnFilter("al"), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(filter.fnFilter("ali"), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(filter.fnFilter("o"), (std::vector<std::uint32_t>{1, 3, 4}));
  EXPECT_EQ(filter.fnFilter("n u"), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(filter.fnFilter("").size(), 5u);
  EXPECT_TRUE(filter.fnFilter("zz").empty());
}

}  // namespace
}  // namespace tessary
