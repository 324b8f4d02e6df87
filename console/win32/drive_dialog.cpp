// The assignment dialog ("Network drive properties").
#include <windows.h>
#include <commctrl.h>

#include <variant>

#include "console/win32/dialogs.h"
#include "console/win32/resource.h"
#include "console/win32/win_ui.h"

namespace tessary::win {
namespace {

// Lives on the stack of ShowDriveDialog while the modal call runs. The prefill pointer is always
// set, but the optional behind it may be empty; result stays empty unless Accept fills it.
struct DriveDialog {
  LetterConflict conflict;
  const std::optional<AssignmentFormInput>* prefill;
  std::optional<NewAssignment> result;
};

// The letter is the first character of the chosen item's text; with an empty text the result is
// empty too.
std::string ChosenLetter(HWND dialog) {
  const std::string item = ControlText(GetDlgItem(dialog, IDC_DRIVE_LETTER));
  return item.substr(0, 1);
}

void ShowConflict(HWND dialog, const DriveDialog& state) {
  // Without a conflict the text becomes empty, which clears the warning left by the letter chosen
  // before.
  const std::optional<std::string> conflict = state.conflict ? state.conflict(ChosenLetter(dialog)) : std::nullopt;
  SetControlText(GetDlgItem(dialog, IDC_DRIVE_CONFLICT), conflict.value_or(""));
}

void Initialise(HWND dialog, DriveDialog& state) {
  HWND letters = GetDlgItem(dialog, IDC_DRIVE_LETTER);
  for (const std::string& item : fnDriveLetterItems()) {
    SendMessageW(letters, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  }
  SendMessageW(letters, CB_SETCURSEL, 0, 0);
  if (*state.prefill) {
    const AssignmentFormInput& values = **state.prefill;
    // Starting at -1 searches the list from its first item, and the whole item text has to match,
    // not just its beginning. A letter that is not in the list falls back to the first item.
    const LRESULT found = SendMessageW(letters, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(Wide(values.letter_item).c_str()));
    SendMessageW(letters, CB_SETCURSEL, found == CB_ERR ? 0 : static_cast<WPARAM>(found), 0);
    SetControlText(GetDlgItem(dialog, IDC_DRIVE_PATH), values.path);
    SetControlText(GetDlgItem(dialog, IDC_DRIVE_USER), values.user_name);
    SetControlText(GetDlgItem(dialog, IDC_DRIVE_PASSWORD), values.password);
  }
  // Setting the selection from code sends no CBN_SELCHANGE, so the starting letter's conflict must
  // be shown here, after the prefill has settled which letter that is.
  ShowConflict(dialog, state);
  SetFocus(GetDlgItem(dialog, IDC_DRIVE_PATH));
}

void Accept(HWND dialog, DriveDialog& state) {
  const AssignmentFormInput input{ControlText(GetDlgItem(dialog, IDC_DRIVE_LETTER)),
                                  ControlText(GetDlgItem(dialog, IDC_DRIVE_PATH)),
                                  ControlText(GetDlgItem(dialog, IDC_DRIVE_USER)),
                                  ControlText(GetDlgItem(dialog, IDC_DRIVE_PASSWORD))};
  auto checked = fnCheckAssignmentForm(input);
  // A refusal leaves the dialog open with everything as typed; only input that passes the check
  // reaches result and closes it.
  if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
    MessageBoxW(dialog, Wide(refusal->text).c_str(), Wide(refusal->caption).c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  state.result = std::get<NewAssignment>(std::move(checked));
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK DriveProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<DriveDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Some messages, WM_SETFONT for one, arrive before WM_INITDIALOG has stored the state, and the
  // cases below dereference it.
  if (message != WM_INITDIALOG && !state) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      Initialise(dialog, *reinterpret_cast<DriveDialog*>(lparam));
      return FALSE;  // the focus is set
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, IDC_DRIVE_CONFLICT)) {
        // The letter warning in the dark orange of a caution, on the dialog's own colour.
        SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0x9c, 0x57, 0x00));
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        // For this message the brush is the procedure's direct return value, not one set through
        // DWLP_MSGRESULT. It is a system brush, so nobody deletes it.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_DRIVE_LETTER:
          if (HIWORD(wparam) == CBN_SELCHANGE) ShowConflict(dialog, *state);
          return TRUE;
        case IDOK: Accept(dialog, *state); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

std::optional<NewAssignment> ShowDriveDialog(HWND owner, LetterConflict conflict,
                                             const std::optional<AssignmentFormInput>& prefill) {
  DriveDialog state{std::move(conflict), &prefill, std::nullopt};
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_DRIVE), owner, DriveProc,
                  reinterpret_cast<LPARAM>(&state));
  // Empty after Cancel, and also when the dialog could not be created.
  return state.result;
}

}  // namespace tessary::win
