// The real screen on a Wayland compositor: in saver mode every output covered over its own
// picture, holding the instance lock; in configuration mode an ordinary window of the
// program's size, named after its first dialog.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "display/sdl/stop_signals.h"
#include "display/wayland/wayland_display.h"
#include "host/display_starts.h"
#include "clock.h"

namespace win16::detail {

bool wayland_can_start(const DisplayStart&, bool named, std::string& why_not) {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    if (!socket || !*socket) {
        // Outside a Wayland session the other displays say why they cannot start.
        if (named)
            why_not = "no Wayland display: WAYLAND_DISPLAY is not set";
        return false;
    }
    // A session's variable left behind where no compositor answers: X11 may still be there.
    if (!wayland_compositor_reachable()) {
        why_not = std::string("cannot reach the Wayland compositor at ") + socket;
        return false;
    }
    return true;
}

StartedDisplay start_wayland(const DisplayStart& start) {
    install_stop_signals();
    WaylandDisplayOptions options;
    options.saver = start.saver;
    options.window_width = start.window_width;
    options.window_height = start.window_height;
    if (!start.saver && !options.window_width) {
        options.window_width = start.configuration_width;
        options.window_height = start.configuration_height;
    }
    StartedDisplay started;
    if (start.saver) {
        started.lock = take_saver_lock();
    }
    auto fallback = [&start](int width, int height, const std::string& why) {
        if (!start.saver)
            return plain_desktop(width, height);
        if (!why.empty())
            std::fprintf(stderr, "morvelle: the screen cannot be read (%s); showing %s\n",
                         why.c_str(),
                         start.desktop_picture.empty() ? "the built-in desktop"
                                                       : start.desktop_picture.c_str());
        return fallback_desktop(start, width, height);
    };
    auto display = std::make_unique<WaylandDisplay>(options, fallback);
    WaylandDisplay& shown = *display;
    started.present_stats = &shown.stats();
    started.platform =
        std::make_unique<Platform>(std::move(display), std::make_unique<RealClock>());
    if (!start.saver && !start.window_width)
        name_window_after_program(*started.platform,
                                  [&shown](const std::string& title) { shown.set_title(title); });
    return started;
}

}  // namespace win16::detail
