// Finding and reading windows on the headless screen, and running their message loop until the
// script is done.
#pragma once

#include <win16.h>

#include <string>

#include "support/headless_run.h"

namespace morvelle::testing {

// The shown top-level window with this caption, 0 when there is none.
HWND find_top_level(const char* caption);
// The text of a window, as GetWindowText gives it.
std::string window_text(HWND window);

// A COLORREF as the screen holds it.
Pixel screen_pixel(COLORREF colour);

// Runs the message loop until the script is done and nothing waits to be taken.
void pump(HeadlessRun& run);
// Lets a loop that nothing more can wake end: the display's idle handler posts WM_QUIT.
void quit_when_idle(HeadlessRun& run);

}  // namespace morvelle::testing
