// Configuration mode: the configuration dialog, modal, owned by the active window for "/c".
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "shell/shell.h"

WORD RunConfiguration(HINSTANCE instance, BOOL ownedByActiveWindow) {
    FARPROC procedure =
        MakeProcInstance(reinterpret_cast<FARPROC>(SCREENSAVERCONFIGUREDIALOG), instance);
    if (!procedure)
        return 0;
    HWND owner = ownedByActiveWindow ? GetActiveWindow() : 0;
    if (RegisterConfigControls(instance)) {
        saverWindow = 0;
        // Whichever button ends it, the dialog has run; its result tells nothing more.
        DialogBox(instance, MAKEINTRESOURCE(IDD_CONFIGURE), owner, procedure);
    }
    FreeProcInstance(procedure);
    return 1;
}
