// The saver in a window that another program owns (-root, -window-id, XSCREENSAVER_WINDOW):
// the screen is the window, the desktop picture is xscreensaver's screenshot of it, else the
// root window under it, else the fallback picture. No instance lock: xscreensaver runs one
// saver in each monitor's window at once.
//
// Or in its supervisor's cover window: the picture is the supervisor's, handed over, and the
// input comes from it; the supervisor holds the instance lock.
#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/x11/x11_desktop.h"
#include "display/sdl/stop_signals.h"
#include "display/x11window/host_window_picture.h"
#include "display/x11window/picture_handover.h"
#include "display/x11window/x11_window_display.h"
#include "host/display_starts.h"

namespace win16::detail {

namespace {

// The desktop as the first run in this window saw it: handed over by the run before this one,
// else xscreensaver's screenshot, else the screen itself; of the whole screen, so that a run at
// another size can take its own part.
std::optional<Surface> screen_picture(::Display* connection, unsigned long window,
                                      std::string& why_not) {
    if (const char* handed = std::getenv(kPictureFdVariable)) {
        std::string value = handed;
        unsetenv(kPictureFdVariable);
        char* end = nullptr;
        long fd = std::strtol(value.c_str(), &end, 10);
        std::string problem = "not a descriptor";
        if (*end == '\0' && fd >= 0 && fd <= 65535)
            if (auto picture = take_handed_picture(static_cast<int>(fd), problem))
                return picture->surface().clone();
        std::fprintf(stderr, "morvelle: %s=%s is %s; reading the desktop again\n",
                     kPictureFdVariable, value.c_str(), problem.c_str());
    }
    if (auto screenshot = read_screenshot_property(connection, window))
        return screenshot;
    std::optional<X11Desktop> x11 = read_x11_desktop();
    if (x11 && x11->picture)
        return std::move(x11->picture);
    why_not = x11 ? x11->problem : "cannot reach the X server";
    return std::nullopt;
}

// Starts the run again at the window's new size: the program reads the screen's size once,
// as it starts, and a fresh process gives it a fresh start. The same process id stays, which
// is the one xscreensaver will stop.
void restart(const std::vector<std::string>& command, const Surface* screen) {
    if (command.empty())
        return;
    if (screen) {
        int fd = hand_over_picture(*screen);
        if (fd >= 0)
            setenv(kPictureFdVariable, std::to_string(fd).c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "morvelle: cannot start again at the window's new size: %s\n",
                 std::strerror(errno));
}

}  // namespace

namespace {

// The platform on the window, which takes over the connection; `desktop` gives the first
// picture once the display is otherwise ready.
StartedDisplay start_on(::Display* connection, const X11WindowOptions& options, int width,
                        int height, const std::function<WindowDesktop()>& desktop) {
    std::unique_ptr<X11WindowDisplay> display;
    try {
        display = std::make_unique<X11WindowDisplay>(connection, options, width, height, desktop);
    } catch (...) {
        XCloseDisplay(connection);
        throw;
    }
    StartedDisplay started;
    started.present_stats = &display->stats();
    started.platform =
        std::make_unique<Platform>(std::move(display), std::make_unique<RealClock>());
    return started;
}

// The saver in its supervisor's cover. MORVELLE_TEST_SAVER_FAULT=1 makes it die as it starts,
// for the tests of the supervisor's giving up.
StartedDisplay start_in_cover(const DisplayStart& start) {
    if (const char* fault = std::getenv("MORVELLE_TEST_SAVER_FAULT"); fault && *fault == '1')
        raise(SIGKILL);
    install_stop_signals();
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        throw std::runtime_error(std::string("cannot open the X display ") +
                                 std::getenv("DISPLAY"));
    std::optional<WindowPlace> place = window_place(connection, start.cover->id);
    if (!place) {
        XCloseDisplay(connection);
        throw std::runtime_error("the supervisor's cover window is gone");
    }
    // Never the screen itself: the cover is on it, showing the last saver's frames. The
    // supervisor's picture is mapped, not copied: its pages are the supervisor's own. It comes
    // on the input socket once the supervisor has read the desktop, and the display gets
    // ready meanwhile.
    const int width = place->width, height = place->height;
    auto handed = [&start, width, height]() {
        WindowDesktop desktop;
        std::string problem;
        if (int fd = receive_picture(start.cover->input_fd, problem); fd >= 0)
            desktop.memory = take_handed_picture(fd, problem);
        if (desktop.memory && desktop.memory->width() == width &&
            desktop.memory->height() == height) {
            desktop.picture = desktop.memory->surface();
            return desktop;
        }
        if (desktop.memory)
            problem = "a picture of another size";
        desktop.memory.reset();
        std::fprintf(
            stderr, "morvelle: the desktop picture was not handed over (%s); showing %s\n",
            problem.c_str(),
            start.desktop_picture.empty() ? "the built-in desktop" : start.desktop_picture.c_str());
        desktop.picture = fallback_desktop(start, width, height);
        return desktop;
    };
    X11WindowOptions options;
    options.window = start.cover->id;
    options.presenter = start.presenter;
    options.input_fd = start.cover->input_fd;
    return start_on(connection, options, width, height, handed);
}

}  // namespace

bool x11window_can_start(const DisplayStart& start, bool named, std::string& why_not) {
    if (!start.host_window && !start.cover) {
        if (named)
            why_not =
                "x11window draws in a window it is given: -root, -window-id ID or "
                "XSCREENSAVER_WINDOW";
        return false;
    }
    if (!std::getenv("DISPLAY")) {
        why_not = "no X11 display: DISPLAY is not set";
        return false;
    }
    return true;
}

StartedDisplay start_x11window(const DisplayStart& start) {
    if (start.cover)
        return start_in_cover(start);
    install_stop_signals();
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        throw std::runtime_error(std::string("cannot open the X display ") +
                                 std::getenv("DISPLAY"));
    const unsigned long window = start.host_window->root
                                     ? RootWindow(connection, DefaultScreen(connection))
                                     : start.host_window->id;
    std::optional<WindowPlace> place = window_place(connection, window);
    if (!place) {
        XCloseDisplay(connection);
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        throw std::runtime_error(std::string("there is no window ") + id + " on this display");
    }

    std::string why_not;
    auto screen =
        std::make_shared<std::optional<Surface>>(screen_picture(connection, window, why_not));
    Surface desktop;
    if (*screen) {
        desktop = picture_under_window(**screen, *place);
    } else {
        std::fprintf(
            stderr, "morvelle: the screen cannot be read (%s); showing %s\n", why_not.c_str(),
            start.desktop_picture.empty() ? "the built-in desktop" : start.desktop_picture.c_str());
        desktop = fallback_desktop(start, place->width, place->height);
    }

    X11WindowOptions options;
    options.window = window;
    options.presenter = start.presenter;
    options.resized = [screen, command = start.command](int, int) {
        restart(command, *screen ? &**screen : nullptr);
    };
    return start_on(connection, options, desktop.width(), desktop.height(), [&desktop]() {
        return WindowDesktop{std::move(desktop), std::nullopt};
    });
}

}  // namespace win16::detail
