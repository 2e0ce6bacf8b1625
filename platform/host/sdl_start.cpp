// The real screen through SDL: in saver mode it covers the screen over the desktop picture,
// holding the instance lock; in configuration mode on X11 each dialog is an X window of its
// own, and elsewhere an ordinary window, named after the program's first dialog, whose close
// button is the program's to answer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "desktop/image/desktop_image.h"
#include "desktop/x11/x11_desktop.h"
#include "display/sdl/sdl_display.h"
#include "display/sdl/stop_signals.h"
#include "display/sdl/x11_dialog_display.h"
#include "host/display_starts.h"

namespace win16::detail {

namespace {

// Configuration mode on X11: each dialog a window of its own on the user's desktop.
bool native_dialogs(const DisplayStart& start) {
    return !start.window_width && !wayland_session() && std::getenv("DISPLAY");
}

// Configuration mode elsewhere: a window of the program's size, unless MORVELLE_WINDOW asks for
// another, and no desktop to read.
std::unique_ptr<Platform> start_configuration(const DisplayStart& start, SdlDisplay*& display) {
    SdlDisplayOptions options;
    options.window_width = start.window_width;
    options.window_height = start.window_height;
    if (!options.window_width) {
        options.window_width = start.configuration_width;
        options.window_height = start.configuration_height;
    }
    options.close_is_input = true;
    options.grab_input = false;
    options.presenter = start.presenter;
    options.video_drivers = wayland_session() ? "wayland,x11" : "x11";
    auto sdl = std::make_unique<SdlDisplay>(options, plain_desktop);
    display = sdl.get();
    return std::make_unique<Platform>(std::move(sdl), std::make_unique<RealClock>());
}

// Saver mode: the whole screen over the desktop as the user left it.
std::unique_ptr<Platform> start_saver(const DisplayStart& start, SdlDisplay*& display) {
    SdlDisplayOptions options;
    options.window_width = start.window_width;
    options.window_height = start.window_height;
    options.presenter = start.presenter;
    options.video_drivers = wayland_session() ? "wayland,x11" : "x11";

    // The desktop as the user left it, read before any window of ours exists.
    std::optional<X11Desktop> x11;
    std::string why_not;
    if (wayland_session())
        why_not = "a Wayland session";
    else if (!std::getenv("DISPLAY"))
        why_not = "no X11 display";
    else if (!(x11 = read_x11_desktop()))
        why_not = "cannot reach the X server";
    else if (!x11->picture)
        why_not = x11->problem;
    if (x11) {
        options.cover_width = x11->width;
        options.cover_height = x11->height;
    }
    auto desktop = [&](int width, int height) {
        if (x11 && x11->picture) {
            if (x11->picture->width() == width && x11->picture->height() == height)
                return std::move(*x11->picture);
            return scale_nearest(*x11->picture, width, height);
        }
        std::fprintf(
            stderr, "morvelle: the screen cannot be read (%s); showing %s\n", why_not.c_str(),
            start.desktop_picture.empty() ? "the built-in desktop" : start.desktop_picture.c_str());
        return fallback_desktop(start, width, height);
    };
    // The grab's own memory becomes the screen, unless the window is of another size.
    std::optional<SharedMemory> desktop_memory;
    if (x11 && !options.window_width)
        desktop_memory = std::move(x11->shared);
    auto sdl = std::make_unique<SdlDisplay>(options, desktop, std::move(desktop_memory));
    display = sdl.get();
    return std::make_unique<Platform>(std::move(sdl), std::make_unique<RealClock>());
}

}  // namespace

bool sdl_can_start(const DisplayStart&, bool, std::string& why_not) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return true;
    why_not = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
}

StartedDisplay start_sdl(const DisplayStart& start) {
    install_stop_signals();
    StartedDisplay started;
    SdlDisplay* display = nullptr;
    if (start.saver) {
        started.lock = take_saver_lock();
        started.platform = start_saver(start, display);
    } else if (native_dialogs(start)) {
        // No instance lock: it keeps a second saver away, not the saver from a user who has
        // the settings open.
        started.platform = std::make_unique<Platform>(
            std::make_unique<X11DialogDisplay>(plain_desktop), std::make_unique<RealClock>());
        return started;
    } else {
        started.platform = start_configuration(start, display);
        if (!start.window_width)
            name_window_after_program(*started.platform, [display](const std::string& title) {
                display->set_title(title);
            });
    }
    started.present_stats = &display->stats();
    return started;
}

}  // namespace win16::detail
