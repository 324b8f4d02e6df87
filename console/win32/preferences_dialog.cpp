// The preferences: the server's name and the language, on the first two of three pages.
#include <windows.h>
#include <commctrl.h>

#include <exception>

#include "console/core/console_settings.h"
#include "console/core/window_rules.h"
#include "console/win32/dialogs.h"
#include "console/win32/resource.h"
#include "console/win32/win_ui.h"

namespace tessary::win {
namespace {

// The controls of each page, in the order of the tabs.
const std::vector<std::vector<int>> kPages = {
    {IDC_PREF_SERVER_LABEL, IDC_PREF_SERVER, IDC_PREF_ALERTS, IDC_PREF_TRAY, IDC_PREF_CONNECT, IDC_PREF_AUTOSTART},
    {IDC_PREF_LANGUAGE_LABEL, IDC_PREF_LANGUAGE},
    {IDC_PREF_DUPLICATES, IDC_PREF_FORCED, IDC_PREF_UNKNOWN, IDC_PREF_REMOVE}};

// The page is both the tab's position and the index into kPages, so the two must keep the same
// order. Controls of the other pages are hidden, since they all lie on the one dialog.
void ShowPage(HWND dialog, int page) {
  for (std::size_t index = 0; index < kPages.size(); ++index) {
    for (int control : kPages[index]) ShowWindow(GetDlgItem(dialog, control), static_cast<int>(index) == page ? SW_SHOW : SW_HIDE);
  }
}

void Initialise(HWND dialog, TConsoleSettings& settings) {
  HWND tabs = GetDlgItem(dialog, IDC_PREF_TABS);
  int index = 0;
  for (UINT title : {IDS_PREF_GENERAL, IDS_PREF_LANGUAGE, IDS_PREF_ADVANCED}) {
    std::wstring text = ResourceString(title);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
  }
  // The pages' controls lie over the tab control: they come after it in the tab order and on top.
  SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetControlText(GetDlgItem(dialog, IDC_PREF_SERVER), settings.Servidor());
  HWND languages = GetDlgItem(dialog, IDC_PREF_LANGUAGE);
  // The settings store the position in this list, 0 for English and 1 for Spanish, so a changed
  // order would give stored settings another meaning.
  SendMessageW(languages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"English"));
  SendMessageW(languages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Espa\u00F1ol"));
  // The stored position, so that OK keeps it unless the administrator picks another.
  const int stored = settings.Lenguaje();
  // A stored value outside the list, such as -1 or 2, selects the first language.
  SendMessageW(languages, CB_SETCURSEL, stored >= 0 && stored < 2 ? static_cast<WPARAM>(stored) : 0, 0);
  ShowPage(dialog, 0);
  SetFocus(GetDlgItem(dialog, IDC_PREF_SERVER));
}

// Nothing is stored until the server's name has passed the check, and what is stored is the
// checked form, not the typed text. The dialog closes only after the settings were applied; a
// refusal or a failure leaves it open with the entries as they are.
void Accept(HWND dialog, TConsoleSettings& settings) {
  const std::string typed = ControlText(GetDlgItem(dialog, IDC_PREF_SERVER));
  const std::optional<std::string> server = fnServerSettingToStore(typed);
  if (!server) {
    const Refusal refusal = fnBadServerNameRefusal(typed);
    MessageBoxW(dialog, Wide(refusal.text).c_str(), Wide(refusal.caption).c_str(), MB_OK | MB_ICONERROR);
    // The administrator may be on another page. Selecting a tab from code sends no TCN_SELCHANGE,
    // so the page is switched by hand, and before the focus goes to a control that may be hidden.
    TabCtrl_SetCurSel(GetDlgItem(dialog, IDC_PREF_TABS), 0);
    ShowPage(dialog, 0);
    SetFocus(GetDlgItem(dialog, IDC_PREF_SERVER));
    return;
  }
  try {
    settings.fnApply(*server, static_cast<int>(SendDlgItemMessageW(dialog, IDC_PREF_LANGUAGE, CB_GETCURSEL, 0, 0)));
  } catch (const std::exception& error) {
    MessageBoxW(dialog, Wide(error.what()).c_str(), L"Error", MB_OK | MB_ICONERROR);
    return;
  }
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK PreferencesProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* settings = reinterpret_cast<TConsoleSettings*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Some messages arrive before WM_INITDIALOG, when there are no settings to work on yet.
  if (message != WM_INITDIALOG && !settings) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      Initialise(dialog, *reinterpret_cast<TConsoleSettings*>(lparam));
      return FALSE;  // the focus is set
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (reinterpret_cast<HWND>(lparam) != GetDlgItem(dialog, IDC_PREF_TABS)) {
        // The pages' labels and boxes lie on the tab control's body: they show it through.
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        // For the colour messages the brush is returned directly, without DWLP_MSGRESULT. The
        // hollow one paints nothing, which leaves the tab's body visible.
        return reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      if (header.idFrom == IDC_PREF_TABS && header.code == TCN_SELCHANGE) {
        ShowPage(dialog, TabCtrl_GetCurSel(header.hwndFrom));
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: Accept(dialog, *settings); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

// True means that the settings have already been applied. Cancel gives false, and so does a dialog
// that could not be created, since DialogBoxParamW then returns something other than IDOK.
bool ShowPreferencesDialog(HWND owner, TConsoleSettings& settings) {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PREFERENCES), owner, PreferencesProc,
                         reinterpret_cast<LPARAM>(&settings)) == IDOK;
}

}  // namespace tessary::win
