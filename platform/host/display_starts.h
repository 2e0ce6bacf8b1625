// How each display of the table starts, one file each, and what they share.
#pragma once

#include <string>

#include "gdi/surface.h"
#include "host/display_table.h"

namespace win16::detail {

// The real screen through SDL (platform/display/sdl): it can start where there is a display
// to reach, $DISPLAY or $WAYLAND_DISPLAY.
bool sdl_can_start(const DisplayStart& start, bool named, std::string& why_not);
StartedDisplay start_sdl(const DisplayStart& start);

// A window that another program owns (platform/display/x11window): only when the host was
// given one, with -root, -window-id or XSCREENSAVER_WINDOW.
bool x11window_can_start(const DisplayStart& start, bool named, std::string& why_not);
StartedDisplay start_x11window(const DisplayStart& start);

// The screen in memory with no input (platform/display/headless), on the real clock: only
// when named.
bool headless_can_start(const DisplayStart& start, bool named, std::string& why_not);
StartedDisplay start_headless(const DisplayStart& start);

// The picture named by MORVELLE_DESKTOP, else the built-in one, at this size.
Surface fallback_desktop(const DisplayStart& start, int width, int height);

}  // namespace win16::detail
