// Whether the saver may close.
#include "password/password.h"
#include "settings/settings.h"

WORD VerifySaverPassword(HWND window) {
    HINSTANCE instance = GetWindowWord(window, GWW_HINSTANCE);
    (void)instance;
    // The option is read from the file at every attempt, not from the options in memory.
    if (GetPrivateProfileInt(saverSection, pwProtectedKey, 0, iniFileName) == 0) return 1;
    // FIXME: the unlock prompt is not built yet; until it is, a protected saver refuses to
    // close, as it does when its prompt cannot be shown.
    return 0;
}
