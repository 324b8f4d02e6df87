#pragma once
// Where a main window that places its panes itself puts them: the search box over the tree on the
// left, the assignment list on the right, the message list below both, with a border between the
// tree and the list and one above the message list that a person drags. As with a toolkit's
// splitters, the tree keeps its width and the message list its height while the window changes
// size; the list (and the views above the messages) take what is left. Plain arithmetic in pixels,
// so that it is checked without a window.

namespace tessary {

// A rectangle: left and top inside, right and bottom just outside.
struct PaneBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool fniContains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const PaneBox&) const = default;
};

struct PanePoint {
  int x = 0;
  int y = 0;
};

// What the person chose by dragging (or the window's defaults).
struct PaneSizes {
  int tree_width = 0;
  int messages_height = 0;
  bool operator==(const PaneSizes&) const = default;
};

// The fixed measures, in pixels at the window's DPI.
struct PaneMetrics {
  int border = 0;         // thickness of a border that is dragged
  int search_height = 0;  // the search box over the tree
  int search_gap = 0;     // between the search box and the tree
  int min_tree_width = 0;
  int min_list_width = 0;
  int min_views_height = 0;  // the tree (with its search box) and the list, above the messages
  int min_messages_height = 0;
};

struct PaneLayout {
  PaneSizes sizes;  // the sizes shown
  PaneBox search;
  PaneBox tree;
  PaneBox list;
  PaneBox messages;
  PaneBox tree_border;      // between the tree and the list: dragged sideways
  PaneBox messages_border;  // over the message list, the window's whole width: dragged up and down
};

enum class PaneBorder { kNone, kTree, kMessages };

// The panes in `area` (the window's client area between the info panel and the status bar).
// `wanted` is kept within the minimums: the tree is at least `min_tree_width` wide and at most as
// wide as leaves the list `min_list_width`; likewise the message list's height against the views'.
// Where the area cannot hold both minimums the tree and the message list keep theirs and the others
// get what is left; no pane ever reaches outside the area. An area turned inside out counts as
// empty.
PaneLayout fnPaneLayout(PaneBox area, PaneSizes wanted, const PaneMetrics& metrics);

// The border under the point, if any.
PaneBorder fnPaneBorderAt(const PaneLayout& layout, PanePoint point);

// The sizes while `border` is dragged: the pointer was pressed at `pressed`, when the panes had the
// sizes `at_press` (as shown), and is now at `now`. Kept within the minimums as fnPaneLayout keeps
// them, so that the border stops where a pane reaches its minimum.
PaneSizes fnDragPaneBorder(PaneBox area, const PaneMetrics& metrics, PaneSizes at_press, PaneBorder border,
                           PanePoint pressed, PanePoint now);

}  // namespace tessary
