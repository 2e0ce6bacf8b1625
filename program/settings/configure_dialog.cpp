// The configuration dialog: the minutes between effect changes, the reset and password
// options, and the buttons that open the Change Password dialog and the About box.
#include "password/password.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"

HWND setPasswordButton = 0;
HWND okButton = 0;

namespace {

// Runs a dialog of the program owned by the configuration dialog, then gives OK the focus.
// A procedure that cannot be made callable leaves the dialog as it was.
void RunSubDialog(HWND dialog, UINT templateId, FARPROC procedure) {
    FARPROC callable = MakeProcInstance(procedure, saverInstance);
    if (!callable)
        return;
    DialogBox(saverInstance, MAKEINTRESOURCE(static_cast<WORD>(templateId)), dialog, callable);
    FreeProcInstance(callable);
    // wParam is a handle (lParam 1): the focus goes to OK, whichever control had it before.
    SendMessage(dialog, WM_NEXTDLGCTL, okButton, 1);
}

}  // namespace

WORD RegisterConfigControls(HINSTANCE /*instance*/) {
    return 1;
}

BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            LoadSaverStrings();
            LoadSaverOptions();
            SendDlgItemMessage(dialog, IDC_PW_PROTECTED, BM_SETCHECK,
                               static_cast<WPARAM>(PWProtected), 0);
            SetDlgItemInt(dialog, IDC_RESTART_MINUTES, static_cast<UINT>(Restart), FALSE);
            CheckDlgButton(dialog, IDC_RESET_SCREEN, static_cast<UINT>(Reset));
            setPasswordButton = GetDlgItem(dialog, IDC_SET_PASSWORD);
            EnableWindow(setPasswordButton, PWProtected);
            okButton = GetDlgItem(dialog, IDOK);
            // The platform gives the focus to the first tab stop, OK.
            return TRUE;

        case WM_COMMAND:
            switch (wParam) {
                case IDOK:
                    PWProtected =
                        static_cast<int16_t>(IsDlgButtonChecked(dialog, IDC_PW_PROTECTED));
                    Reset = static_cast<int16_t>(IsDlgButtonChecked(dialog, IDC_RESET_SCREEN));
                    // Text that is no unsigned 16-bit number, the empty field among it, gives 0,
                    // and 0 is stored: the saver then never changes its effect.
                    Restart = static_cast<int16_t>(
                        GetDlgItemInt(dialog, IDC_RESTART_MINUTES, nullptr, FALSE));
                    // The first write that fails is reported, and the dialog stays for another
                    // try or Cancel.
                    if (!StoreSaverOption(saverSection, pwProtectedKey,
                                          static_cast<WORD>(PWProtected)) ||
                        !StoreSaverOption(saverSection, kResetKey, static_cast<WORD>(Reset)) ||
                        !StoreSaverOption(saverSection, kRestartKey, static_cast<WORD>(Restart))) {
                        ReportSaveFailure(dialog, optionsNotSavedText, saverName);
                        return TRUE;
                    }
                    EndDialog(dialog, 1);
                    return TRUE;

                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return TRUE;

                case IDC_PW_PROTECTED:
                    // The box checks itself; the option follows it by flipping, not by reading.
                    PWProtected = static_cast<int16_t>(PWProtected ^ 1);
                    CheckDlgButton(dialog, IDC_PW_PROTECTED, static_cast<UINT>(PWProtected));
                    EnableWindow(setPasswordButton, PWProtected);
                    return FALSE;

                case IDC_SET_PASSWORD:
                    RunSubDialog(dialog, IDD_CHANGE_PASSWORD,
                                 reinterpret_cast<FARPROC>(DLGCHANGEPASSWORD));
                    return FALSE;

                case IDC_ABOUT:
                    RunSubDialog(dialog, IDD_ABOUT, reinterpret_cast<FARPROC>(AboutBoxProc));
                    return FALSE;

                default:
                    return FALSE;
            }

        default:
            return FALSE;
    }
}
