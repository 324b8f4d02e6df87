// The dialogs that only show: a user's effective drives, and About.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "console/win32/dialogs.h"
#include "console/win32/resource.h"
#include "console/win32/win_ui.h"

namespace tessary::win {
namespace {

constexpr int kEffectiveColumnWidths[kEffectiveColumnCount] = {50, 250, 130, 50, 230};
// The values are positions in the image list, so they must follow the order in which
// FillEffectiveDrives adds the icons: drive 0, warning 1.
enum EffectiveImage { kConnectsImage, kSkippedImage };

// A letter that stays free: no picture, greyed text.
bool FreeLetter(const EffectiveDriveRow& row) {
  // Both tests are needed: a row that does not connect but has an id is a skipped drive, which
  // keeps its warning picture and normal text.
  return !row.connects && row.cells[static_cast<int>(EffectiveColumn::kId)].empty();
}

void FillEffectiveDrives(HWND dialog, const EffectiveDrives& drives) {
  SetControlText(dialog, "Effective drives of " + drives.user);
  SetControlText(GetDlgItem(dialog, IDC_EFFECTIVE_SUMMARY), drives.summary);
  HWND list = GetDlgItem(dialog, IDC_EFFECTIVE_LIST);
  std::vector<std::pair<std::string, int>> columns;
  for (int column = 0; column < kEffectiveColumnCount; ++column) {
    columns.emplace_back(kEffectiveColumns[column], kEffectiveColumnWidths[column]);
  }
  const UINT dpi = WindowDpi(dialog);
  SetUpReportList(list, columns, dpi);
  SetAccessibleName(list, L"Effective drives");
  const int size = Scale(16, dpi);
  HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 2, 0);
  HICON drive = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_DRIVE), IMAGE_ICON, size, size, 0));
  ImageList_AddIcon(images, drive);
  // The image list keeps its own copy of the picture, so this icon can go at once. The warning
  // icon below is loaded with LR_SHARED and must not be destroyed.
  DestroyIcon(drive);
  ImageList_AddIcon(images, static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, size, size, LR_SHARED)));
  ListView_SetImageList(list, images, LVSIL_SMALL);  // the list destroys it (no LVS_SHAREIMAGELISTS)
  int index = 0;
  for (const EffectiveDriveRow& row : drives.rows) {
    const int image = FreeLetter(row) ? -1 : row.connects ? kConnectsImage : kSkippedImage;
    InsertListRow(list, index, std::vector<std::string>(std::begin(row.cells), std::end(row.cells)), image);
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index++;
    // Marks free letters with 1 for the drawing code in EffectiveProc, which sees only this value
    // and not the row itself. It is set on the item just inserted, and index moves on only after
    // that.
    item.lParam = FreeLetter(row) ? 1 : 0;
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

INT_PTR CALLBACK EffectiveProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      FillEffectiveDrives(dialog, *reinterpret_cast<const EffectiveDrives*>(lparam));
      return TRUE;
    case WM_NOTIFY: {
      auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(lparam);
      // Each notification begins with the NMHDR part, but the drawing fields exist only for a
      // list's NM_CUSTOMDRAW, so they are read after this check.
      if (draw.nmcd.hdr.idFrom != IDC_EFFECTIVE_LIST || draw.nmcd.hdr.code != NM_CUSTOMDRAW) return FALSE;
      LRESULT result = CDRF_DODEFAULT;
      // The list reports single rows only when asked to at this first stage; without it the
      // CDDS_ITEMPREPAINT case below would not be reached.
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) result = CDRF_NOTIFYITEMDRAW;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw.nmcd.lItemlParam == 1) {
        draw.clrText = GetSysColor(COLOR_GRAYTEXT);
      }
      // The return value of a dialog procedure only says that the message was handled; the answer
      // the list reads has to be stored here.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
      return TRUE;
    }
    case WM_COMMAND:
      // Esc and the close box arrive as IDCANCEL. Both ways end alike, since the caller takes no
      // result.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, IDOK);
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_NOTIFY: {
      const auto& link = *reinterpret_cast<const NMLINK*>(lparam);
      // A link sends NM_CLICK for the mouse and NM_RETURN for Enter, so the keyboard opens it too.
      if (link.hdr.code == NM_CLICK || link.hdr.code == NM_RETURN) {
        ShellExecuteW(dialog, L"open", link.item.szUrl, nullptr, nullptr, SW_SHOWNORMAL);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, IDOK);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void ShowEffectiveDrivesDialog(HWND owner, const EffectiveDrives& drives) {
  // The procedure gets the address of the caller's drives, which stays valid because this call
  // returns only once the dialog is closed.
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EFFECTIVE), owner, EffectiveProc,
                  reinterpret_cast<LPARAM>(&drives));
}

void ShowAboutDialog(HWND owner) {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutProc, 0);
}

}  // namespace tessary::win
