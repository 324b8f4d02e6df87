/*
 * Wraps the window calls that the console's windows share, keeping UTF-8 on the callers' side and
 * UTF-16 on the system's. Sizes are given for 96 DPI: WindowDpi finds the actual value, and Scale
 * and MessageFont apply it. The list helpers expect SetUpReportList to run first, so that the
 * columns exist before InsertListRow fills them and ListCell reads them.
 */
#include "console/win32/win_ui.h"

#include <commctrl.h>
#include <initguid.h>
#include <oleacc.h>

#include "system/wide_text_win32.h"

namespace tessary::win {

std::wstring Wide(std::string_view utf8) { return fnWideFromUtf8(utf8); }
std::string Utf8(std::wstring_view wide) { return fnUtf8FromWide(wide); }

std::wstring ResourceString(UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself instead of
  // copying it. That text need not end in a null, so the returned length must bound the copy.
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

std::string ControlText(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  // The announced length can exceed the real one, so the text is cut to the count actually copied,
  // which also drops the terminator.
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

void SetControlText(HWND control, std::string_view utf8) { SetWindowTextW(control, Wide(utf8).c_str()); }

UINT WindowDpi(HWND window) {
  // GetDpiForWindow exists from Windows 10 1607 on; older systems scale the window for us.
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Looked up at run time, once, because linking to the function directly would keep the program
  // from starting on systems that lack it.
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi && window) {
    if (const UINT dpi = get_dpi(window)) return dpi;
  }
  // Reached without the function, with a null window or when it returns 0; the screen's DPI then
  // stands in.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// MulDiv rounds to the nearest pixel: 7 at 120 DPI is 8.75 and becomes 9.
int Scale(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

HFONT MessageFont(UINT dpi, bool bold) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW font = metrics.lfMessageFont;
  // The system gives the font at the system's DPI; this window's monitor may differ.
  HDC screen = GetDC(nullptr);
  const int system_dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A height of -12 at a system DPI of 96 becomes -18 for 144. The sign survives, and with it the
  // meaning of a negative height as character height.
  font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), system_dpi > 0 ? system_dpi : 96);
  if (bold) font.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&font);
}

void SetAccessibleName(HWND control, const std::wstring& name) {
  wchar_t type[32] = {};
  GetClassNameW(control, type, 32);
  if (lstrcmpiW(type, WC_EDITW) != 0) SetWindowTextW(control, name.c_str());
  IAccPropServices* services = nullptr;
  // Needs COM initialised on the calling thread; if creation fails, the window text set above is
  // the only name given.
  if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                 reinterpret_cast<void**>(&services)))) {
    services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name.c_str());
    services->Release();
  }
}

void SetUpReportList(HWND list, const std::vector<std::pair<std::string, int>>& columns, UINT dpi) {
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
  int index = 0;
  for (const auto& [title, width] : columns) {
    std::wstring text = Wide(title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = text.data();
    // Widths are passed in for 96 DPI and scaled here, so callers must not scale them first.
    column.cx = Scale(width, dpi);
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
    ++index;
  }
}

// Adds a single row at `row`, pushing later ones down, and leaves the others in place. `row` must
// not exceed the current row count, since the remaining cells are addressed by that same index.
// Empty `cells` adds nothing.
void InsertListRow(HWND list, int row, const std::vector<std::string>& cells, int image) {
  for (std::size_t column = 0; column < cells.size(); ++column) {
    std::wstring text = Wide(cells[column]);
    LVITEMW item{};
    item.iItem = row;
    item.iSubItem = static_cast<int>(column);
    item.pszText = text.data();
    // Column 0 creates the item, so it has to come first; the other columns only set text on an
    // existing item.
    if (column == 0) {
      item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
      item.iImage = image;
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    } else {
      item.mask = LVIF_TEXT;
      SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
  }
}

std::string ListCell(HWND list, int row, int column) {
  // Cells longer than 1023 characters are cut to fit, as one place goes to the null.
  std::wstring text(1024, L'\0');
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  const auto length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  text.resize(static_cast<std::size_t>(length));
  return Utf8(text);
}

int SelectedListRow(HWND list) {
  // Starting from -1 includes row 0 in the search; with several rows selected the topmost is
  // returned.
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

}  // namespace tessary::win
