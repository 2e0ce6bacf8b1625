// Configuration mode.
#include "settings/settings.h"
#include "shell/shell.h"

// FIXME: the configuration dialog is not built yet; until it is, configuration mode ends as if
// the user had closed the dialog at once.
WORD RunConfiguration(HINSTANCE /*instance*/, BOOL /*ownedByActiveWindow*/) {
    saverWindow = 0;
    return 1;
}
