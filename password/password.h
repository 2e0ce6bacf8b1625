// Password protection.
#pragma once

#include <win16.h>

// Nonzero when the saver may close: protection is off, or the user typed the right password.
WORD VerifySaverPassword(HWND window);
