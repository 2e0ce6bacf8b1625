// The program's dialog templates, defined as data beside the other resources.
#pragma once

#include <win16.h>

// The password dialogs (resources/password_dialogs.cpp): Change Password, the unlock prompt and
// the incorrect-password notice.
extern const DIALOGRESOURCE changePasswordDialog;
extern const DIALOGRESOURCE getPasswordDialog;
extern const DIALOGRESOURCE invalidPasswordDialog;

// The configuration dialog and the About box (resources/config_dialogs.cpp).
extern const DIALOGRESOURCE configureDialog;
extern const DIALOGRESOURCE aboutDialog;
