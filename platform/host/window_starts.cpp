// What the displays' start functions share: the saver's instance lock, the configuration
// window's desktop and its name, whether the session is Wayland's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "host/display_starts.h"

namespace win16::detail {

// Start functions call these helpers to settle the session kind, lock, backdrop and title; none
// keeps state here except the title callback, which lives on in the platform's window table. A
// Wayland session often sets DISPLAY too, so callers test for Wayland before relying on X11.
bool wayland_session() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (session && std::strcmp(session, "wayland") == 0) || std::getenv("WAYLAND_DISPLAY");
}

// Null means the lock could not be had, which callers treat as no other saver running, so a lock
// failure never stops the saver from starting.
std::unique_ptr<InstanceLock> take_saver_lock() {
    try {
        return take_instance_lock();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle: no check for a saver already running: %s\n", error.what());
        return nullptr;
    }
}

Surface plain_desktop(int width, int height) {
    Surface surface(width, height);
    // A COLORREF keeps red in its low byte, so the channels are repacked for the surface.
    const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
    fill_rect(surface, surface.bounds(),
              rgb_pixel(GetRValue(desktop), GetGValue(desktop), GetBValue(desktop)),
              surface.bounds());
    return surface;
}

void name_window_after_program(Platform& platform,
                               std::function<void(const std::string&)> set_title) {
    // The callback outlives this call, so whatever set_title captures must last as long as windows
    // can be shown.
    platform.windows().on_window_shown(
        [&platform, set_title = std::move(set_title), named = false](HWND handle) mutable {
            const Window* window = platform.windows().find(handle);
            // Child, owned and captionless windows are passed over without using up the one
            // naming.
            if (named || !window || window->is_child() || window->owner || !window->has_caption())
                return;
            named = true;
            set_title(window->text);
        });
}

}  // namespace win16::detail
