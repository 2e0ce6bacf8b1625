// Whether the saver may close: the unlock prompt (dialog 2001) and its incorrect-password
// notice (dialog 2002). Both keep the activation while they are up and swallow the system
// commands that would close them or switch away, so nothing but the right password ends a
// protected saver.
#include "password/password.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"

int16_t noticeShowing = 0;
int16_t noticeDismissed = 0;

namespace {

// Runs the notice over the prompt; its result means nothing.
void ShowInvalidPasswordNotice(HWND prompt) {
    HINSTANCE instance = GetWindowWord(prompt, GWW_HINSTANCE);
    noticeShowing = 1;
    FARPROC procedure = MakeProcInstance(reinterpret_cast<FARPROC>(DLGINVALIDPASSWORD), instance);
    // Without a procedure instance there is no notice; the prompt still ends as refused.
    if (procedure) {
        DialogBox(instance, MAKEINTRESOURCE(IDD_INVALID_PASSWORD), prompt, procedure);
        FreeProcInstance(procedure);
    }
    noticeShowing = 0;
}

// Places the dialog in the middle of the primary monitor (the whole screen where there is one),
// each half truncated, keeping its size: a prompt across the seam of two monitors is unreadable.
void CentreOnScreen(HWND dialog) {
    RECT rect;
    GetWindowRect(dialog, &rect);
    RECT monitor;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &monitor, 0);
    const int16_t screenWidth = static_cast<int16_t>(monitor.right - monitor.left);
    const int16_t screenHeight = static_cast<int16_t>(monitor.bottom - monitor.top);
    // Signed 16-bit divisions, which truncate toward zero as C++ division does.
    const int16_t x = static_cast<int16_t>(monitor.left + screenWidth / 2 +
                                           static_cast<int16_t>(rect.left - rect.right) / 2);
    const int16_t y = static_cast<int16_t>(monitor.top + screenHeight / 2 +
                                           static_cast<int16_t>(rect.top - rect.bottom) / 2);
    MoveWindow(dialog, x, y, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

void InitPrompt(HWND dialog) {
    SendDlgItemMessage(dialog, IDC_PASSWORD_ICON, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
    SetWindowText(dialog, saverName);
    CentreOnScreen(dialog);
    // Posted, so the field takes it before the user can type into it.
    PostMessage(GetDlgItem(dialog, IDC_PASSWORD), EM_LIMITTEXT, kPasswordMaxLength, 0);
    ShowWindow(dialog, SW_SHOWNORMAL);
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
}

// One try: the prompt ends after it, with 1 for the right password and 0 for any other.
BOOL CheckTypedPassword(HWND dialog) {
    char typed[kPasswordBufferSize];
    char stored[kPasswordBufferSize];
    GetDlgItemText(dialog, IDC_PASSWORD, typed, kPasswordBufferSize);
    // Read at every try, so a password changed meanwhile is the one compared.
    GetPrivateProfileString(sharedSection, passwordKey, "", stored, kPasswordBufferSize,
                            iniFileName);
    EncodePassword(typed);
    if (PasswordMatches(typed, stored)) {
        EndDialog(dialog, 1);
        return 1;
    }
    ShowInvalidPasswordNotice(dialog);
    EndDialog(dialog, 0);
    return 0;
}

}  // namespace

WORD VerifySaverPassword(HWND window) {
    HINSTANCE instance = GetWindowWord(window, GWW_HINSTANCE);
    // The option is read from the file at every attempt, not from the options in memory.
    if (GetPrivateProfileInt(saverSection, pwProtectedKey, 0, iniFileName) == 0)
        return 1;
    FARPROC procedure = MakeProcInstance(reinterpret_cast<FARPROC>(DLGGETPASSWORD), instance);
    if (!procedure)
        return 0;
    int result = DialogBox(instance, MAKEINTRESOURCE(IDD_GET_PASSWORD), window, procedure);
    FreeProcInstance(procedure);
    // A prompt that could not be made (-1) refuses, as Cancel does.
    return result == 1 ? 1 : 0;
}

BOOL DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            InitPrompt(dialog);
            return 1;
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
        case WM_NCACTIVATE:
            // The prompt keeps the activation, except to its own notice.
            return wParam == 0 && noticeShowing == 0 ? 1 : 0;
        case WM_COMMAND:
            if (wParam == IDOK)
                return CheckTypedPassword(dialog);
            if (wParam == IDCANCEL)
                EndDialog(dialog, 0);
            return 0;
        case WM_SYSCOMMAND:
            // The codes are compared whole: their low four bits are not masked off.
            if (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW)
                return noticeShowing == 0 ? static_cast<BOOL>(dialog) : 0;
            if (wParam == SC_CLOSE || wParam == SC_TASKLIST || wParam == SC_HOTKEY)
                return 1;
            return 0;
        default:
            return 0;
    }
}

BOOL DLGINVALIDPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            noticeDismissed = 0;
            SendDlgItemMessage(dialog, IDC_PASSWORD_ICON, STM_SETICON, LoadIcon(0, IDI_HAND), 0);
            ShowWindow(dialog, SW_SHOWNORMAL);
            SetWindowText(dialog, saverName);
            return 1;
        case WM_NCACTIVATE:
            return wParam == 0 && noticeDismissed == 0 ? 1 : 0;
        case WM_COMMAND:
            // OK, Enter, Esc, and Close from the system menu, which arrives as IDCANCEL.
            noticeDismissed = 1;
            EndDialog(dialog, 1);
            return 1;
        case WM_SYSCOMMAND:
            if (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW)
                return static_cast<BOOL>(dialog);
            if (wParam == SC_TASKLIST || wParam == SC_HOTKEY)
                return 1;
            return 0;
        default:
            return 0;
    }
}
