// The help viewer behind WinHelp (winhelp.cpp).
#pragma once

#include <win16.h>

namespace win16::detail {

class WindowManager;

// WinHelp's work: HELP_CONTEXT shows a topic in the viewer, a window of `windows`, HELP_QUIT
// closes it.
BOOL win_help(WindowManager& windows, HWND window, LPCSTR helpFile, UINT command, DWORD data);

}  // namespace win16::detail
