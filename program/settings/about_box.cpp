// The About box: the saver's name, icon and notices, and an OK button.
#include "settings/settings.h"

BOOL AboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG)
        return TRUE;
    // Only OK (or Enter) closes it; the Cancel that Escape sends is left to the platform,
    // which does nothing with it.
    if (message == WM_COMMAND && wParam == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}
