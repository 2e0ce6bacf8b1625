// Configuration mode as the password tests see it: it opens the Change Password dialog straight
// away, as the configuration dialog's Set Password button does, so that the dialog runs inside
// the program's own entry with its F1 hook in force.
#pragma once

#include <win16.h>

// The dialog procedure it runs; DLGCHANGEPASSWORD unless a test puts a recording one in.
extern FARPROC changePasswordProcedure;
// What the last DialogBox of the Change Password dialog gave.
extern int changePasswordResult;
