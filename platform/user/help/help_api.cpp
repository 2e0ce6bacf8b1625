// WinHelp, the call, over the help viewer of winhelp.cpp.
#include <win16.h>

#include "platform.h"
#include "user/help/winhelp.h"

using win16::detail::Platform;

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data) {
    return win16::detail::win_help(Platform::current().windows(), window, helpFile, command, data);
}
