// How each display of the table starts, one file each, and what they share.
#pragma once

#include <functional>
#include <optional>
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

// A Wayland compositor itself (platform/display/wayland): it can start where
// $WAYLAND_DISPLAY is set.
bool wayland_can_start(const DisplayStart& start, bool named, std::string& why_not);
StartedDisplay start_wayland(const DisplayStart& start);

// The screen in memory with no input (platform/display/headless), on the real clock: only
// when named.
bool headless_can_start(const DisplayStart& start, bool named, std::string& why_not);
StartedDisplay start_headless(const DisplayStart& start);

// The saver on X11 as a supervisor that holds the cover and a saver that draws in it, when
// this run is the saver on an X11 screen, on no display named: its exit code; nothing when
// it is not to be used here, or when another saver has the display already (the run then
// goes on as a single process, which tells the program of the previous instance).
std::optional<int> run_supervised_saver(const DisplayStart& start, bool display_named);

// The saver's cover window and input socket, from the variables that its supervisor set,
// which it takes out of the environment; nothing when they are not set or not right.
std::optional<CoverWindow> cover_from_environment();

// A Wayland session: the screen is not X11's to read or cover, even when DISPLAY is set.
bool wayland_session();

// The instance lock for a saver on a real screen; null, with one line on stderr, when there
// is no way to check for a saver already running.
std::unique_ptr<InstanceLock> take_saver_lock();

// Behind the configuration dialog: the era's desktop colour.
Surface plain_desktop(int width, int height);

// Names the display's window, through `set_title`, after the caption of the program's first
// unowned window with one: the dialog that the user sees first.
void name_window_after_program(Platform& platform,
                               std::function<void(const std::string&)> set_title);

// The picture named by MORVELLE_DESKTOP, else the built-in one, at this size.
Surface fallback_desktop(const DisplayStart& start, int width, int height);

}  // namespace win16::detail
