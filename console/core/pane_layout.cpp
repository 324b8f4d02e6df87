/*
 * Computes the pane rectangles from an area and two wanted sizes, keeping no state. fnPaneLayout
 * limits the sizes and derives the boxes from them; fnDragPaneBorder runs its sizes through the
 * same function, so dragging and resizing obey the same limits.
 */
#include "console/core/pane_layout.h"

#include <algorithm>

namespace tessary {
namespace {

// `wanted` within [lowest, highest - room_for_the_other], the lower limit first; never beyond
// `highest` nor below zero.
int KeepWithin(int wanted, int lowest, int highest, int room_for_the_other) {
  // With lowest 100, highest 250 and 200 for the other pane, a wanted 180 is cut to 50 and then
  // raised to 100.
  const int size = std::max(std::min(wanted, highest - room_for_the_other), lowest);
  // `highest` is negative when the area is thinner than the border, and std::clamp needs an upper
  // bound not below its lower one.
  return std::clamp(size, 0, std::max(0, highest));
}

}  // namespace

PaneLayout fnPaneLayout(PaneBox area, PaneSizes wanted, const PaneMetrics& metrics) {
  area.right = std::max(area.right, area.left);
  area.bottom = std::max(area.bottom, area.top);
  PaneLayout layout;
  const int tree = KeepWithin(wanted.tree_width, metrics.min_tree_width, area.Width() - metrics.border,
                                metrics.min_list_width);
  const int messages = KeepWithin(wanted.messages_height, metrics.min_messages_height,
                                    area.Height() - metrics.border, metrics.min_views_height);
  layout.sizes = {tree, messages};

  const int messages_top = area.bottom - messages;
  const int views_bottom = std::max(area.top, messages_top - metrics.border);
  const int tree_right = area.left + tree;
  const int list_left = std::min(area.right, tree_right + metrics.border);
  layout.messages = {area.left, messages_top, area.right, area.bottom};
  layout.messages_border = {area.left, views_bottom, area.right, messages_top};
  const int search_bottom = std::min(area.top + metrics.search_height, views_bottom);
  layout.search = {area.left, area.top, tree_right, search_bottom};
  layout.tree = {area.left, std::min(search_bottom + metrics.search_gap, views_bottom), tree_right, views_bottom};
  layout.tree_border = {tree_right, area.top, list_left, views_bottom};
  layout.list = {list_left, area.top, area.right, views_bottom};
  return layout;
}

PaneBorder fnPaneBorderAt(const PaneLayout& layout, PanePoint point) {
  if (layout.tree_border.fniContains(point.x, point.y)) return PaneBorder::kTree;
  if (layout.messages_border.fniContains(point.x, point.y)) return PaneBorder::kMessages;
  return PaneBorder::kNone;
}

PaneSizes fnDragPaneBorder(PaneBox area, const PaneMetrics& metrics, PaneSizes at_press, PaneBorder border,
                           PanePoint pressed, PanePoint now) {
  // Starts from the sizes at the press, not the last ones shown, so a pointer that overshoots a
  // limit and returns finds the border under it again.
  PaneSizes wanted = at_press;
  if (border == PaneBorder::kTree) wanted.tree_width += now.x - pressed.x;
  // The message list lies below its border, so moving down from y 400 to 430 takes 30 off its
  // height.
  if (border == PaneBorder::kMessages) wanted.messages_height -= now.y - pressed.y;
  return fnPaneLayout(area, wanted, metrics).sizes;
}

}  // namespace tessary
