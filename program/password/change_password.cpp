// The Change Password dialog (dialog 2000): sets, changes or removes the saver password. In set
// mode no password is stored and the new one is typed twice; in change mode the old one must be
// typed first. The mode is fixed when the dialog starts, from what control.ini holds then.
#include "password/password.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "shell/shell.h"

char storedPassword[kPasswordBufferSize] = "";
BOOL helpStarted = 0;

namespace {

// The help topic of this dialog in the help file.
constexpr DWORD kPasswordHelpContext = 9000;

// Looked up at initialisation.
HWND oldPasswordField = 0;
HWND newPasswordField = 0;
HWND retypePasswordField = 0;
HWND passwordOkButton = 0;
HWND oldPasswordLabel = 0;
HWND newPasswordLabel = 0;
HWND retypePasswordLabel = 0;

BOOL InChangeMode() {
    return storedPassword[0] != '\0' ? TRUE : FALSE;
}

// Each label is enabled and disabled together with the field it names.
void EnableNewFields(BOOL enable) {
    EnableWindow(newPasswordField, enable);
    EnableWindow(newPasswordLabel, enable);
    EnableWindow(retypePasswordField, enable);
    EnableWindow(retypePasswordLabel, enable);
}

void InitChangePassword(HWND dialog) {
    oldPasswordField = GetDlgItem(dialog, IDC_OLD_PASSWORD);
    newPasswordField = GetDlgItem(dialog, IDC_NEW_PASSWORD);
    retypePasswordField = GetDlgItem(dialog, IDC_RETYPE_PASSWORD);
    passwordOkButton = GetDlgItem(dialog, IDOK);
    oldPasswordLabel = GetDlgItem(dialog, IDC_OLD_PASSWORD_LABEL);
    newPasswordLabel = GetDlgItem(dialog, IDC_NEW_PASSWORD_LABEL);
    retypePasswordLabel = GetDlgItem(dialog, IDC_RETYPE_PASSWORD_LABEL);

    PostMessage(oldPasswordField, EM_LIMITTEXT, kPasswordMaxLength, 0);
    PostMessage(newPasswordField, EM_LIMITTEXT, kPasswordMaxLength, 0);
    PostMessage(retypePasswordField, EM_LIMITTEXT, kPasswordMaxLength, 0);

    GetPrivateProfileString(sharedSection, passwordKey, "", storedPassword, kPasswordBufferSize,
                            iniFileName);
    if (InChangeMode()) {
        EnableNewFields(FALSE);
        SetFocus(oldPasswordField);
    } else {
        EnableWindow(oldPasswordField, FALSE);
        EnableWindow(oldPasswordLabel, FALSE);
        // Until a new password is typed, Enter cancels and OK cannot be pressed.
        SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
        EnableWindow(passwordOkButton, FALSE);
        SetFocus(newPasswordField);
    }
}

// Any notification of the Old Password field: the new fields are open once it holds a character.
void OldFieldRule(HWND dialog) {
    char text[kPasswordBufferSize];
    GetDlgItemText(dialog, IDC_OLD_PASSWORD, text, kPasswordBufferSize);
    EnableNewFields(text[0] != '\0' ? TRUE : FALSE);
}

// Any notification of the New Password field: in set mode OK can be pressed, and is the
// default, only while it holds a character.
void NewFieldRule(HWND dialog) {
    char text[kPasswordBufferSize];
    GetDlgItemText(dialog, IDC_NEW_PASSWORD, text, kPasswordBufferSize);
    if (InChangeMode()) {
        EnableWindow(passwordOkButton, TRUE);
        return;
    }
    const BOOL typed = text[0] != '\0' ? TRUE : FALSE;
    SendMessage(dialog, DM_SETDEFID, typed ? IDOK : IDCANCEL, 0);
    EnableWindow(passwordOkButton, typed);
}

void QuitHelpIfStarted(HWND dialog) {
    if (helpStarted)
        WinHelp(dialog, helpFileName, HELP_QUIT, 0);
}

void ShowHelp(HWND dialog) {
    helpStarted = WinHelp(dialog, helpFileName, HELP_CONTEXT, kPasswordHelpContext);
    if (!helpStarted)
        MessageBox(dialog, noHelpMemoryText, saverName, MB_OK);
}

// OK: 1 when the new password was stored and the dialog ends, 0 after an error is reported.
BOOL ConfirmPassword(HWND dialog) {
    char oldPassword[kPasswordBufferSize];
    char newPassword[kPasswordBufferSize];
    char retyped[kPasswordBufferSize];
    GetDlgItemText(dialog, IDC_OLD_PASSWORD, oldPassword, kPasswordBufferSize);
    EncodePassword(oldPassword);
    GetDlgItemText(dialog, IDC_NEW_PASSWORD, newPassword, kPasswordBufferSize);
    GetDlgItemText(dialog, IDC_RETYPE_PASSWORD, retyped, kPasswordBufferSize);

    if (InChangeMode() && !PasswordMatches(oldPassword, storedPassword)) {
        // Only this error is reported, even when the new entries differ too.
        MessageBox(dialog, oldPasswordWrongText, changePasswordCaption, MB_OK | MB_ICONHAND);
        SetDlgItemText(dialog, IDC_NEW_PASSWORD, "");
        SetDlgItemText(dialog, IDC_RETYPE_PASSWORD, "");
        SetDlgItemText(dialog, IDC_OLD_PASSWORD, "");
        SetFocus(oldPasswordField);
        return 0;
    }
    // The two entries are compared as typed, letter case ignored.
    if (lstrcmpi(newPassword, retyped) != 0) {
        MessageBox(dialog, mismatchText, changePasswordCaption, MB_OK | MB_ICONHAND);
        SetDlgItemText(dialog, IDC_NEW_PASSWORD, "");
        SetDlgItemText(dialog, IDC_RETYPE_PASSWORD, "");
        SetFocus(newPasswordField);
        return 0;
    }
    EncodePassword(newPassword);
    if (!StorePassword(newPassword)) {
        // The password is as it was, and so is the dialog, for another try or Cancel.
        ReportSaveFailure(dialog, passwordNotSavedText, changePasswordCaption);
        return 0;
    }
    EndDialog(dialog, 1);
    QuitHelpIfStarted(dialog);
    return 1;
}

}  // namespace

BOOL DLGCHANGEPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    // The message that the F1 hook posts in place of the key; no message matches when it
    // could not be registered.
    if (helpMessage != 0 && message == helpMessage) {
        ShowHelp(dialog);
        return 0;
    }
    switch (message) {
        case WM_INITDIALOG:
            InitChangePassword(dialog);
            return 0;  // the focus is set already
        case WM_COMMAND:
            // Every notification of a field runs its rule, whatever kind it is.
            switch (wParam) {
                case IDC_PASSWORD_HELP:
                    ShowHelp(dialog);
                    return 0;
                case IDOK:
                    return ConfirmPassword(dialog);
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    QuitHelpIfStarted(dialog);
                    return 0;
                case IDC_OLD_PASSWORD:
                    OldFieldRule(dialog);
                    return 0;
                case IDC_NEW_PASSWORD:
                    NewFieldRule(dialog);
                    return 0;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}
