#pragma once
// Small helpers every window of the Win32 console uses: UTF-8 and UTF-16 text, resource strings,
// the system's message font at a window's DPI, and report list views.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessary::win {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// A string of the program's string table.
std::wstring ResourceString(UINT id);
// A control's text, as UTF-8.
std::string ControlText(HWND control);
void SetControlText(HWND control, std::string_view utf8);

// The DPI of `window`'s monitor (96 before Windows 10, where the system scales for us).
UINT WindowDpi(HWND window);
int Scale(int pixels, UINT dpi);
// The system's message font at `dpi`, bold when asked; the caller deletes it.
HFONT MessageFont(UINT dpi, bool bold = false);

// Sets a name screen readers announce for `control`, where it has no label of its own to take it
// from: the accessibility name where the system keeps one, and the window text of a control that
// does not show it (a tree, list or toolbar; never an edit box, whose text is its content).
void SetAccessibleName(HWND control, const std::wstring& name);

// A report list view: full-row selection, the given columns.
void SetUpReportList(HWND list, const std::vector<std::pair<std::string, int>>& columns, UINT dpi);
// Replaces every row; `cells` of one row are its columns' texts, `image` its image-list index (-1:
// none).
void InsertListRow(HWND list, int row, const std::vector<std::string>& cells, int image);
std::string ListCell(HWND list, int row, int column);
// The selected row, or -1.
int SelectedListRow(HWND list);

}  // namespace tessary::win
