// "Logon results": the users whose last logon had a failed drive, one row per drive, from the core.
// A double click or Enter on a row closes it and names the row's user.
#include <windows.h>
#include <commctrl.h>

#include "console/win32/dialogs.h"
#include "console/win32/resource.h"
#include "console/win32/win_ui.h"

namespace tessary::win {
namespace {

constexpr int kColumnWidths[kLogonResultColumnCount] = {145, 70, 80, 45, 130, 305};

struct LogonResultsState {
  const std::vector<LogonResultRow>* rows;
  std::optional<std::string> opened_user;
};

void FillLogonResults(HWND dialog, const std::vector<LogonResultRow>& rows) {
  SetControlText(GetDlgItem(dialog, IDC_LOGON_RESULTS_SUMMARY), fnLogonResultsSummary(rows));
  HWND list = GetDlgItem(dialog, IDC_LOGON_RESULTS_LIST);
  std::vector<std::pair<std::string, int>> columns;
  for (int column = 0; column < kLogonResultColumnCount; ++column) {
    columns.emplace_back(kLogonResultColumns[column], kColumnWidths[column]);
  }
  const UINT dpi = WindowDpi(dialog);
  SetUpReportList(list, columns, dpi);
  SetAccessibleName(list, L"Logon results");
  const int size = Scale(16, dpi);
  HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0);
  ImageList_AddIcon(images, static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, size, size, LR_SHARED)));
  ListView_SetImageList(list, images, LVSIL_SMALL);  // the list destroys it (no LVS_SHAREIMAGELISTS)
  int index = 0;
  for (const LogonResultRow& row : rows) {
    InsertListRow(list, index++, std::vector<std::string>(std::begin(row.cells), std::end(row.cells)), 0);
  }
}

// The row a double click or Enter chose: its user is opened.
bool OpenRow(HWND dialog, LogonResultsState& state) {
  const int row = SelectedListRow(GetDlgItem(dialog, IDC_LOGON_RESULTS_LIST));
  if (row < 0 || static_cast<std::size_t>(row) >= state.rows->size()) return false;
  state.opened_user = (*state.rows)[static_cast<std::size_t>(row)].user;
  EndDialog(dialog, IDOK);
  return true;
}

INT_PTR CALLBACK LogonResultsProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<LogonResultsState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      FillLogonResults(dialog, *reinterpret_cast<LogonResultsState*>(lparam)->rows);
      return TRUE;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      if (header.idFrom == IDC_LOGON_RESULTS_LIST && (header.code == NM_DBLCLK || header.code == NM_RETURN)) {
        OpenRow(dialog, *state);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      // Enter on the list comes as IDOK from the dialog manager.
      if (LOWORD(wparam) == IDOK && GetFocus() == GetDlgItem(dialog, IDC_LOGON_RESULTS_LIST) && OpenRow(dialog, *state)) {
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

std::optional<std::string> ShowLogonResultsDialog(HWND owner, const std::vector<LogonResultRow>& rows) {
  LogonResultsState state{&rows, std::nullopt};
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_LOGON_RESULTS), owner, LogonResultsProc,
                  reinterpret_cast<LPARAM>(&state));
  return state.opened_user;
}

}  // namespace tessary::win
