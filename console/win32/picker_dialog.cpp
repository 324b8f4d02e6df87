// The directory picker ("Add user", "Add group"): the domain's accounts, read off the window thread,
// narrowed as the administrator types.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "console/win32/dialogs.h"
#include "console/win32/resource.h"
#include "console/win32/win_ui.h"

namespace tessary::win {
namespace {

// Carries no data: the thread leaves the listing in Reading, and the message only says that it is
// there.
constexpr UINT kListedMessage = WM_APP + 10;

// What the reading thread and the dialog share; the thread may outlive the dialog.
struct Reading {
  // Guards both fields below once the thread runs.
  std::mutex mutex;
  HWND dialog = nullptr;  // null once the dialog is gone
  std::optional<DirectoryListing> listing;
};

struct PickerDialog {
  DirectoryClass kind = DirectoryClass::User;
  DirectoryLister lister;
  // Shared with the thread, because this structure lives on the stack of ShowPickerDialog and is
  // gone when the dialog closes. The thread must not touch anything else in here.
  std::shared_ptr<Reading> reading = std::make_shared<Reading>();
  // Null until the listing arrives, which the methods below take as the sign that reading is still
  // going on.
  std::unique_ptr<TNameFilter> filter;
  std::wstring shown_cell;  // the text of the row last asked for, kept while the list reads it
  bool setting_text = false;
  HICON hint_icon = nullptr;
  std::optional<std::string> result;
};

// Valid only after WM_INITDIALOG has stored the pointer; PickerProc turns away what comes earlier.
PickerDialog& State(HWND dialog) { return *reinterpret_cast<PickerDialog*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void SetHint(HWND dialog, PickerDialog& state, bool warning, const std::string& text) {
  const int size = GetSystemMetrics(SM_CXSMICON);
  if (state.hint_icon) DestroyIcon(state.hint_icon);
  state.hint_icon = static_cast<HICON>(
      LoadImageW(nullptr, warning ? IDI_WARNING : IDI_INFORMATION, IMAGE_ICON, size, size, 0));
  SendDlgItemMessageW(dialog, IDC_PICKER_HINT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(state.hint_icon), 0);
  SetControlText(GetDlgItem(dialog, IDC_PICKER_HINT), text);
}

void ShowFiltered(HWND dialog, PickerDialog& state) {
  if (!state.filter) return;  // still reading: filtered when the listing arrives
  state.filter->fnFilter(ControlText(GetDlgItem(dialog, IDC_PICKER_NAME)));
  // The list gets only the number of rows and asks for each text through LVN_GETDISPINFOW. The
  // repaint below makes it ask again even when the count stays the same but the names differ.
  ListView_SetItemCountEx(GetDlgItem(dialog, IDC_PICKER_LIST), static_cast<int>(state.filter->Shown().size()), 0);
  InvalidateRect(GetDlgItem(dialog, IDC_PICKER_LIST), nullptr, TRUE);
}

void ShowListing(HWND dialog, PickerDialog& state) {
  std::optional<DirectoryListing> listing;
  {
    const std::lock_guard lock(state.reading->mutex);
    // Taken out under the lock and used after it, so the lock is not held while the controls are
    // updated.
    listing = std::move(state.reading->listing);
  }
  if (!listing) return;
  const PickerHint hint = fnPickerHint(*listing);
  SetHint(dialog, state, hint.warning, hint.text);
  // An empty domain leaves the list disabled and grey, but a name can still be typed and accepted.
  const bool usable = !listing->domain.empty();
  state.filter = std::make_unique<TNameFilter>(std::move(listing->names));
  HWND list = GetDlgItem(dialog, IDC_PICKER_LIST);
  EnableWindow(list, usable);
  ListView_SetBkColor(list, GetSysColor(usable ? COLOR_WINDOW : COLOR_BTNFACE));
  // Applies what was typed while the listing was being read.
  ShowFiltered(dialog, state);
}

void Initialise(HWND dialog, PickerDialog& state) {
  const PickerTexts texts = fnPickerTexts(state.kind);
  SetControlText(dialog, texts.caption);
  SetControlText(GetDlgItem(dialog, IDC_PICKER_LABEL), texts.label);
  HWND list = GetDlgItem(dialog, IDC_PICKER_LIST);
  SetUpReportList(list, {{"Username", 280}}, WindowDpi(dialog));
  SetAccessibleName(list, state.kind == DirectoryClass::User ? L"Users of the domain" : L"Groups of the domain");
  EnableWindow(list, FALSE);
  SetHint(dialog, state, false, kLoadingHint);
  // Set before the thread starts, so it needs no lock here. The thread gets copies of the lister
  // and the kind.
  state.reading->dialog = dialog;
  std::thread([reading = state.reading, lister = state.lister, kind = state.kind] {
    // Runs without the lock; holding it would make WM_DESTROY wait for the directory.
    DirectoryListing listing = lister(kind);
    const std::lock_guard lock(reading->mutex);
    if (!reading->dialog) return;
    reading->listing = std::move(listing);
    // Posted, not sent: a sent message would wait, with the lock held, for the window thread,
    // which takes the same lock in ShowListing and WM_DESTROY. Holding the lock while posting
    // keeps the dialog from being destroyed between the test and the call.
    PostMessageW(reading->dialog, kListedMessage, 0, 0);
  }).detach();
}

// Takes the name from the box, whether typed or picked, and does not look for it in the listing.
// The result is the checked form of the name; a refused one leaves the dialog open with the focus
// in the box.
void Accept(HWND dialog, PickerDialog& state) {
  auto checked = fnCheckPickedName(ControlText(GetDlgItem(dialog, IDC_PICKER_NAME)));
  if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
    MessageBoxW(dialog, Wide(refusal->text).c_str(), Wide(refusal->caption).c_str(), MB_OK | MB_ICONERROR);
    SetFocus(GetDlgItem(dialog, IDC_PICKER_NAME));
    return;
  }
  state.result = std::get<std::string>(std::move(checked));
  EndDialog(dialog, IDOK);
}

INT_PTR OnNotify(HWND dialog, PickerDialog& state, const NMHDR& header) {
  if (header.idFrom != IDC_PICKER_LIST || !state.filter) return FALSE;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
      const auto row = static_cast<std::size_t>(info.item.iItem);
      if ((info.item.mask & LVIF_TEXT) && row < state.filter->Shown().size()) {
        // Shown() holds positions in Names(): with the names ana, bob and carl and a filter that
        // leaves 0 and 2, row 1 is carl.
        state.shown_cell = Wide(state.filter->Names()[state.filter->Shown()[row]]);
        info.item.pszText = state.shown_cell.data();
      }
      return TRUE;
    }
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // An index of -1, which stands for all rows at once, becomes a huge number here and fails
      // the range test below.
      const auto row = static_cast<std::size_t>(change.iItem);
      if ((change.uNewState & LVIS_SELECTED) && row < state.filter->Shown().size()) {
        // A picked row's name goes into the box, lower-cased, without narrowing the list.
        auto picked = fnCheckPickedName(state.filter->Names()[state.filter->Shown()[row]]);
        const std::string* name = std::get_if<std::string>(&picked);
        // Setting the text raises EN_CHANGE before the call returns; PickerProc sees the flag and
        // does not filter.
        state.setting_text = true;
        SetControlText(GetDlgItem(dialog, IDC_PICKER_NAME), name ? *name : state.filter->Names()[state.filter->Shown()[row]]);
        state.setting_text = false;
      }
      return TRUE;
    }
    case NM_DBLCLK: Accept(dialog, state); return TRUE;
    default: return FALSE;
  }
}

// Down in the name box goes to the list, on its first row.
LRESULT CALLBACK NameProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_KEYDOWN && wparam == VK_DOWN) {
    HWND list = GetDlgItem(GetParent(edit), IDC_PICKER_LIST);
    if (IsWindowEnabled(list) && ListView_GetItemCount(list) > 0) {
      SetFocus(list);
      // A row that already has the list's focus keeps it; only without one is the first row
      // selected, which also puts its name into the box.
      if (ListView_GetNextItem(list, -1, LVNI_FOCUSED) < 0) {
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      }
    }
    return 0;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_INITDIALOG && !GetWindowLongPtrW(dialog, DWLP_USER)) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetWindowSubclass(GetDlgItem(dialog, IDC_PICKER_NAME), NameProc, 1, 0);
      Initialise(dialog, State(dialog));
      return TRUE;
    case kListedMessage: ShowListing(dialog, State(dialog)); return TRUE;
    case WM_NOTIFY: {
      const INT_PTR result = OnNotify(dialog, State(dialog), *reinterpret_cast<const NMHDR*>(lparam));
      // A dialog procedure's return value only says whether the message was handled; the answer to
      // the notification itself goes here.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
      return result;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_PICKER_NAME:
          if (HIWORD(wparam) == EN_CHANGE && !State(dialog).setting_text) ShowFiltered(dialog, State(dialog));
          return TRUE;
        case IDOK: Accept(dialog, State(dialog)); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    case WM_DESTROY: {
      PickerDialog& state = State(dialog);
      // A listing still running is not waited for (it may take as long as the directory's
      // time-outs allow); its result is dropped.
      const std::lock_guard lock(state.reading->mutex);
      state.reading->dialog = nullptr;
      RemoveWindowSubclass(GetDlgItem(dialog, IDC_PICKER_NAME), NameProc, 1);
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

// The dialog is modal, so the local state lasts as long as the dialog uses it. The result stays
// empty unless Accept stored a name.
std::optional<std::string> ShowPickerDialog(HWND owner, DirectoryClass kind, DirectoryLister lister) {
  PickerDialog state;
  state.kind = kind;
  state.lister = std::move(lister);
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PICKER), owner, PickerProc,
                  reinterpret_cast<LPARAM>(&state));
  if (state.hint_icon) DestroyIcon(state.hint_icon);
  return state.result;
}

}  // namespace tessary::win
