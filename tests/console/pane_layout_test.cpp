// Where the main window's panes go, where their borders are, and what dragging a border does.
#include "console/core/pane_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace tessary {

// Tests how the window's area is shared out among its panes, as plain arithmetic on boxes with no
// window open. fnPaneLayout turns an area, the wanted sizes and the metrics into boxes plus the
// sizes that really fit; fnPaneBorderAt looks up a point in that result, and fnDragPaneBorder
// turns a pointer move into new sizes. The tests share kMetrics and kArea, and many expected
// numbers are worked out from them by hand. The two printers give readable boxes and sizes in
// failure messages; they stand in the types' own namespace so that argument-dependent lookup finds
// them from inside GoogleTest.
std::ostream& operator<<(std::ostream& out, const PaneBox& box) {
  return out << "{" << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom << "}";
}
std::ostream& operator<<(std::ostream& out, const PaneSizes& sizes) {
  return out << "{tree " << sizes.tree_width << ", messages " << sizes.messages_height << "}";
}

namespace {

// With these metrics kArea lets the tree be 100 to 900 - 4 - 150 = 746 wide and the messages 40 to
// 400 - 4 - 80 = 316 high. Changing a metric moves these limits, and with them the literal numbers
// in the tables below.
const PaneMetrics kMetrics{.border = 4,
                           .search_height = 22,
                           .search_gap = 2,
                           .min_tree_width = 100,
                           .min_list_width = 150,
                           .min_views_height = 80,
                           .min_messages_height = 40};
// 900 by 400 pixels, below an info panel.
const PaneBox kArea{0, 100, 900, 500};

// Edges may touch and a box may be empty, which the layouts of empty areas need. A box turned
// inside out fails even when its edges lie within the outer one.
bool fniInside(const PaneBox& inner, const PaneBox& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom && inner.left <= inner.right && inner.top <= inner.bottom;
}

// What holds for every layout: the panes and borders tile the area without overlapping, in the
// sizes the layout reports.
void ExpectTiles(const PaneLayout& layout, const PaneBox& area) {
  for (const PaneBox* box : {&layout.search, &layout.tree, &layout.list, &layout.messages, &layout.tree_border,
                             &layout.messages_border}) {
    EXPECT_TRUE(fniInside(*box, area)) << *box << " outside " << area;
  }
  EXPECT_EQ(layout.search.Width(), layout.sizes.tree_width);
  EXPECT_EQ(layout.tree.Width(), layout.sizes.tree_width);
  EXPECT_EQ(layout.tree.left, area.left);
  // A right or bottom edge is the first pixel outside its box, so neighbours share one number: a
  // tree ending at 211 meets a border that starts at 211.
  EXPECT_EQ(layout.tree_border.left, layout.tree.right);
  EXPECT_EQ(layout.list.left, layout.tree_border.right);
  EXPECT_EQ(layout.list.right, area.right);
  EXPECT_EQ(layout.search.top, area.top);
  EXPECT_EQ(layout.list.top, area.top);
  // Tree, list and tree border all stop at the top of the messages border, which therefore runs
  // the full width and owns the corner where the two borders would cross.
  EXPECT_EQ(layout.tree.bottom, layout.messages_border.top);
  EXPECT_EQ(layout.list.bottom, layout.messages_border.top);
  EXPECT_EQ(layout.tree_border.bottom, layout.messages_border.top);
  EXPECT_EQ(layout.messages_border.bottom, layout.messages.top);
  EXPECT_EQ(layout.messages.bottom, area.bottom);
  EXPECT_EQ(layout.messages.Height(), layout.sizes.messages_height);
  EXPECT_EQ(layout.messages.Width(), area.Width());
  EXPECT_EQ(layout.messages_border.Width(), area.Width());
}

TEST(PaneLayoutTest, PanesWithinTheirMinimumsAndTheArea) {
  struct Case {
    const char* what;
    PaneBox area;
    PaneSizes wanted;
    PaneSizes shown;
  };
  // The expected sizes fit limits taken in this order: leave the other side its minimum, then
  // raise to the pane's own minimum, then cut to what the area holds beside the border. At width
  // 200 the list would leave the tree 200 - 4 - 150 = 46, so the tree goes back up to 100; at
  // width 60 even that is too much and it gets 60 - 4 = 56.
  const Case cases[] = {
      {"room for what is wanted", kArea, {211, 113}, {211, 113}},
      {"a tree below its minimum", kArea, {50, 113}, {100, 113}},
      {"a tree that leaves the list less than its minimum", kArea, {800, 113}, {900 - 4 - 150, 113}},
      {"messages below their minimum", kArea, {211, 10}, {211, 40}},
      {"messages that leave the views less than their minimum", kArea, {211, 400}, {211, 400 - 4 - 80}},
      {"sizes below zero", kArea, {-20, -5}, {100, 40}},
      {"exactly the minimums", {0, 0, 100 + 4 + 150, 40 + 4 + 80}, {100, 40}, {100, 40}},
      {"too narrow for both minimums: the tree keeps its own", {0, 0, 200, 400}, {211, 113}, {100, 113}},
      {"too low for both minimums: the messages keep theirs", {0, 0, 900, 100}, {211, 113}, {211, 40}},
      {"narrower than the tree's minimum", {0, 0, 60, 400}, {211, 113}, {56, 113}},
      {"lower than the messages' minimum", {0, 0, 900, 30}, {211, 113}, {211, 26}},
      {"an empty area", {10, 10, 10, 10}, {211, 113}, {0, 0}},
      {"an area inside out", {10, 10, 5, 2}, {211, 113}, {0, 0}},
      {"an area away from the corner", {30, 200, 930, 600}, {211, 113}, {211, 113}},
  };
  for (const Case& c : cases) {
    // Failures inside ExpectTiles are reported at the helper's own lines, so the trace is what
    // tells which case they belong to.
    SCOPED_TRACE(c.what);
    const PaneLayout layout = fnPaneLayout(c.area, c.wanted, kMetrics);
    EXPECT_EQ(layout.sizes, c.shown);
    // The layout gets the area as written, but the tiling is checked against one with its far
    // edges pulled up to the near ones. So {10, 10, 5, 2} must be laid out like the empty area
    // {10, 10, 10, 10}.
    PaneBox area = c.area;
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    ExpectTiles(layout, area);
  }
}

TEST(PaneLayoutTest, PanesOfTheDefaultSizes) {
  const PaneLayout layout = fnPaneLayout(kArea, {211, 113}, kMetrics);
  // The views end at 500 - 113 - 4 = 383. The tree starts below the search box and its gap, at 100
  // + 22 + 2 = 124, and the list starts after the border, at 211 + 4 = 215.
  EXPECT_EQ(layout.search, (PaneBox{0, 100, 211, 122}));
  EXPECT_EQ(layout.tree, (PaneBox{0, 124, 211, 383}));
  EXPECT_EQ(layout.tree_border, (PaneBox{211, 100, 215, 383}));
  EXPECT_EQ(layout.list, (PaneBox{215, 100, 900, 383}));
  EXPECT_EQ(layout.messages_border, (PaneBox{0, 383, 900, 387}));
  EXPECT_EQ(layout.messages, (PaneBox{0, 387, 900, 500}));
  // Views too low for the search box: the search box takes them all, the tree none.
  const PaneLayout low = fnPaneLayout({0, 0, 900, 60}, {211, 40}, kMetrics);
  // The views get 60 - 40 - 4 = 16 pixels, less than the search height of 22. The gap is dropped
  // too, so the tree is an empty box at 16 rather than one that starts below its own end.
  EXPECT_EQ(low.search, (PaneBox{0, 0, 211, 16}));
  EXPECT_EQ(low.tree, (PaneBox{0, 16, 211, 16}));
}

// Each layout starts from the same wanted sizes, not from those shown before. Feeding the shown
// sizes back in would lose the choice: after the 400 by 200 area the panes would stay at 246 and
// 116, and after the minimised one at their minimums.
TEST(PaneLayoutTest, ChosenSizesComeBackWhenTheWindowGrowsAgain) {
  const PaneSizes wanted{300, 150};
  struct Case {
    PaneBox area;
    PaneSizes shown;
  };
  const Case cases[] = {
      {kArea, {300, 150}},
      {{0, 100, 400, 300}, {400 - 4 - 150, 200 - 4 - 80}},
      {{0, 100, 0, 100}, {0, 0}},  // minimised
      {{0, 100, 1600, 1100}, {300, 150}},
      {kArea, {300, 150}},
  };
  for (const Case& c : cases) EXPECT_EQ(fnPaneLayout(c.area, wanted, kMetrics).sizes, c.shown) << c.area;
}

TEST(PaneLayoutTest, BordersUnderThePointer) {
  const PaneLayout layout = fnPaneLayout(kArea, {211, 113}, kMetrics);
  struct Case {
    PanePoint point;
    PaneBorder border;
  };
  // The points lie on either side of each edge: the tree border takes x from 211 to 214 and y from
  // 100 to 382, the messages border y from 383 to 386 and x from 0 to 899. At (213, 385) the
  // pointer is in line with the tree border but already on the messages border.
  const Case cases[] = {
      {{211, 200}, PaneBorder::kTree},      {{214, 100}, PaneBorder::kTree},     {{214, 382}, PaneBorder::kTree},
      {{210, 200}, PaneBorder::kNone},      {{215, 200}, PaneBorder::kNone},     {{213, 99}, PaneBorder::kNone},
      {{0, 383}, PaneBorder::kMessages},    {{899, 386}, PaneBorder::kMessages}, {{213, 385}, PaneBorder::kMessages},
      {{500, 382}, PaneBorder::kNone},      {{500, 387}, PaneBorder::kNone},     {{900, 385}, PaneBorder::kNone},
      {{-1, 385}, PaneBorder::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fnPaneBorderAt(layout, c.point), c.border) << c.point.x << ", " << c.point.y;
  }
}

TEST(PaneLayoutTest, DraggingABorderFollowsThePointerUpToTheMinimums) {
  const PaneSizes at_press{211, 113};
  // Both presses are two pixels into their border, so a size taken straight from the pointer's
  // position would come out wrong by that offset.
  const PanePoint on_tree_border{213, 200};
  const PanePoint on_messages_border{500, 385};
  struct Case {
    const char* what;
    PaneBorder border;
    PanePoint pressed;
    PanePoint now;
    PaneSizes sizes;
  };
  // The new size is the size at the press plus the whole move since then: 211 + (273 - 213) = 271.
  // The messages grow as the pointer goes up, 113 + (385 - 335) = 163. The limits are those of the
  // layout, and movement along a border changes nothing.
  const Case cases[] = {
      {"the tree wider", PaneBorder::kTree, on_tree_border, {273, 200}, {271, 113}},
      {"the tree narrower", PaneBorder::kTree, on_tree_border, {163, 200}, {161, 113}},
      {"only across", PaneBorder::kTree, on_tree_border, {213, 450}, {211, 113}},
      {"the tree to its minimum", PaneBorder::kTree, on_tree_border, {-500, 200}, {100, 113}},
      {"the list to its minimum", PaneBorder::kTree, on_tree_border, {5000, 200}, {900 - 4 - 150, 113}},
      {"the messages higher", PaneBorder::kMessages, on_messages_border, {500, 335}, {211, 163}},
      {"the messages lower", PaneBorder::kMessages, on_messages_border, {500, 415}, {211, 83}},
      {"only up and down", PaneBorder::kMessages, on_messages_border, {0, 385}, {211, 113}},
      {"the messages to their minimum", PaneBorder::kMessages, on_messages_border, {500, 5000}, {211, 40}},
      {"the views to their minimum", PaneBorder::kMessages, on_messages_border, {500, -1000}, {211, 400 - 4 - 80}},
      {"no border", PaneBorder::kNone, on_tree_border, {400, 100}, {211, 113}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fnDragPaneBorder(kArea, kMetrics, at_press, c.border, c.pressed, c.now), c.sizes) << c.what;
  }
}

}  // namespace
}  // namespace tessary
