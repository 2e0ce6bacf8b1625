// A stand-in for configuration mode that runs the Change Password dialog.
#include "program/password/change_password_configuration.h"

#include "password/password.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "shell/shell.h"

FARPROC changePasswordProcedure = reinterpret_cast<FARPROC>(DLGCHANGEPASSWORD);
int changePasswordResult = 0;

WORD RunConfiguration(HINSTANCE instance, BOOL ownedByActiveWindow) {
    saverWindow = 0;
    // The configuration dialog loads the strings when it starts.
    LoadSaverStrings();
    FARPROC procedure = MakeProcInstance(changePasswordProcedure, instance);
    if (!procedure)
        return 0;
    HWND owner = ownedByActiveWindow ? GetActiveWindow() : 0;
    changePasswordResult =
        DialogBox(instance, MAKEINTRESOURCE(IDD_CHANGE_PASSWORD), owner, procedure);
    FreeProcInstance(procedure);
    return 1;
}
