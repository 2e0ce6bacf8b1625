// morvelle: the program on a display. Picks the display (MORVELLE_DISPLAY: sdl, the default, or
// headless), takes the desktop picture, joins the arguments into the command line, runs the
// program and exits with its code.
//
// Any command line but the saver's own ("/s", "-s", "s") is configuration mode: on the real
// screen an ordinary window just large enough for the program's dialogs, named after the first
// of them, whose close button closes the active dialog as its system menu's Close does.
//
// Exit codes besides the program's own: 255 when the platform cannot start or its display
// fails under it; 128 + N when signal N (SIGTERM, SIGINT, SIGHUP) ended the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/builtin/builtin_desktop.h"
#include "desktop/image/desktop_image.h"
#include "desktop/x11/x11_desktop.h"
#include "display/headless/headless_display.h"
#include "display/sdl/sdl_display.h"
#include "display/sdl/stop_signals.h"
#include "startup/configuration_window.h"
#include "startup/instance_lock.h"
#include "startup/startup.h"
#include "user/controls/controls.h"

using namespace win16::detail;

namespace {

constexpr int kCannotStart = 255;
constexpr int kLargestSide = 8192;
constexpr UINT kDrawTimerId = 200;  // the saver's drawing tick, for MORVELLE_STATS

const char* env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// MORVELLE_WINDOW=WxH; false when it is set but not of that form.
bool window_size(int& width, int& height) {
    width = height = 0;
    const char* window = std::getenv("MORVELLE_WINDOW");
    if (!window || !*window)
        return true;
    char tail = 0;
    return std::sscanf(window, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0 &&
           width <= kLargestSide && height <= kLargestSide;
}

// The picture named by MORVELLE_DESKTOP, else the built-in one.
Surface fallback_desktop(int width, int height) {
    const char* picture = std::getenv("MORVELLE_DESKTOP");
    if (picture && *picture) {
        try {
            return load_desktop_picture(picture, width, height);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "morvelle: cannot read MORVELLE_DESKTOP: %s\n", error.what());
        }
    }
    return draw_builtin_desktop(width, height);
}

std::unique_ptr<Platform> start_headless() {
    int width = 0, height = 0;
    if (!window_size(width, height))
        throw std::runtime_error("MORVELLE_WINDOW must be WxH, each from 1 to 8192");
    if (!width) {
        width = 640;
        height = 480;
    }
    return std::make_unique<Platform>(
        std::make_unique<HeadlessDisplay>(fallback_desktop(width, height)),
        std::make_unique<RealClock>());
}

bool wayland_session() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (session && std::strcmp(session, "wayland") == 0) || std::getenv("WAYLAND_DISPLAY");
}

// The saver's switches, compared as the program compares them; anything else configures.
bool is_saver_command_line(const std::string& line) {
    for (const char* text : {"/s", "-s", "s"})
        if (lstrcmpi(line.c_str(), text) == 0)
            return true;
    return false;
}

// Behind the configuration dialog: the era's desktop colour.
Surface plain_desktop(int width, int height) {
    Surface surface(width, height);
    const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
    fill_rect(surface, surface.bounds(),
              rgb_pixel(GetRValue(desktop), GetGValue(desktop), GetBValue(desktop)),
              surface.bounds());
    return surface;
}

// Configuration mode: a window of its own size, unless MORVELLE_WINDOW asks for another, and
// no desktop to read.
std::unique_ptr<Platform> start_sdl_configuration(SdlDisplay*& display) {
    SdlDisplayOptions options;
    if (!window_size(options.window_width, options.window_height))
        throw std::runtime_error("MORVELLE_WINDOW must be WxH, each from 1 to 8192");
    if (!options.window_width) {
        options.window_width = kConfigurationWindowWidth;
        options.window_height = kConfigurationWindowHeight;
    }
    options.close_is_input = true;
    options.grab_input = false;
    options.presenter = env_or("MORVELLE_PRESENTER", "");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        throw std::runtime_error("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    options.video_drivers = wayland_session() ? "wayland,x11" : "x11";
    auto sdl = std::make_unique<SdlDisplay>(options, plain_desktop);
    display = sdl.get();
    return std::make_unique<Platform>(std::move(sdl), std::make_unique<RealClock>());
}

// The window takes the caption of the program's first unowned window with one, the dialog
// that the user sees first; MORVELLE_WINDOW keeps the name "Morvelle", for scripts that look
// for it.
void name_window_after_program(Platform& platform, SdlDisplay& display) {
    platform.windows().on_window_shown([&platform, &display, named = false](HWND handle) mutable {
        const Window* window = platform.windows().find(handle);
        if (named || !window || window->is_child() || window->owner || !window->has_caption())
            return;
        named = true;
        display.set_title(window->text);
    });
}

std::unique_ptr<Platform> start_sdl(SdlDisplay*& display) {
    SdlDisplayOptions options;
    if (!window_size(options.window_width, options.window_height))
        throw std::runtime_error("MORVELLE_WINDOW must be WxH, each from 1 to 8192");
    options.presenter = env_or("MORVELLE_PRESENTER", "");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        throw std::runtime_error("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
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
        const char* picture = std::getenv("MORVELLE_DESKTOP");
        std::fprintf(stderr, "morvelle: the screen cannot be read (%s); showing %s\n",
                     why_not.c_str(), picture && *picture ? picture : "the built-in desktop");
        return fallback_desktop(width, height);
    };
    auto sdl = std::make_unique<SdlDisplay>(options, desktop);
    display = sdl.get();
    return std::make_unique<Platform>(std::move(sdl), std::make_unique<RealClock>());
}

// What MORVELLE_STATS collects about the drawing ticks, for the end-to-end benchmark.
struct TickStats {
    uint64_t ticks = 0;
    uint32_t first = 0, last = 0;  // clock readings of the first and last tick
    uint32_t scheduled = 0;        // when the last tick was due
    uint32_t most_late = 0;
    uint64_t late_over_5ms = 0;
};

void watch_ticks(Platform& platform, TickStats& stats) {
    platform.queue().set_dispatch_observer([&platform, &stats](const MSG& msg) {
        if (msg.message != WM_TIMER || msg.wParam != kDrawTimerId)
            return;
        const Timer* timer = platform.timers().find(msg.hwnd, kDrawTimerId);
        if (!timer)
            return;
        // The table has moved the timer one period on; a timer more than a period late is
        // moved from now instead, so its lateness is measured from the previous due time.
        uint32_t due = timer->due - timer->period;
        if (stats.ticks && due - stats.scheduled != timer->period)
            due = stats.scheduled + timer->period;
        uint32_t late = msg.time - due;
        if (!stats.ticks)
            stats.first = msg.time;
        stats.last = msg.time;
        stats.scheduled = due;
        stats.most_late = std::max(stats.most_late, late);
        if (late > 5)
            ++stats.late_over_5ms;
        ++stats.ticks;
    });
}

void write_stats(const char* path, const TickStats& ticks, const SdlDisplay* display,
                 const Clock& clock) {
    std::ofstream out(path);
    out << "{\"ticks\": " << ticks.ticks << ", \"first_tick_ms\": " << ticks.first
        << ", \"last_tick_ms\": " << ticks.last << ", \"most_late_ms\": " << ticks.most_late
        << ", \"late_over_5ms\": " << ticks.late_over_5ms;
    if (auto* uptime = dynamic_cast<const RealClock*>(&clock); uptime && uptime->first_reading())
        out << ", \"first_clock_ms\": " << *uptime->first_reading();
    if (display) {
        const PresentStats& s = display->stats();
        out << ", \"frames\": " << s.frames << ", \"pixels_presented\": " << s.pixels_presented
            << ", \"pixels_changed\": " << s.pixels_changed << ", \"presents\": " << s.presents
            << ", \"rects\": " << s.rects
            << ", \"full_screen_presents\": " << s.full_screen_presents
            << ", \"first_frame_ns\": " << s.first_frame_ns << ", \"presenter\": \"" << s.presenter
            << "\"";
    }
    out << "}\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string command_line = join_arguments(arguments);
    const bool configuring = !is_saver_command_line(command_line);
    std::string display_name = env_or("MORVELLE_DISPLAY", "sdl");
    std::unique_ptr<Platform> platform;
    std::unique_ptr<InstanceLock> lock;
    SdlDisplay* sdl = nullptr;
    try {
        if (display_name == "headless") {
            platform = start_headless();
        } else if (display_name == "sdl" && configuring) {
            // No instance lock: it keeps a second saver away, not the saver from a user who
            // has the settings open.
            install_stop_signals();
            platform = start_sdl_configuration(sdl);
            const char* window = std::getenv("MORVELLE_WINDOW");
            if (!window || !*window)
                name_window_after_program(*platform, *sdl);
        } else if (display_name == "sdl") {
            install_stop_signals();
            try {
                lock =
                    std::make_unique<InstanceLock>(instance_lock_folder(), instance_display_name());
            } catch (const std::exception& error) {
                std::fprintf(stderr, "morvelle: no check for a saver already running: %s\n",
                             error.what());
            }
            platform = start_sdl(sdl);
        } else {
            std::fprintf(stderr,
                         "morvelle: unknown display '%s' (MORVELLE_DISPLAY is sdl or headless)\n",
                         display_name.c_str());
            return kCannotStart;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle: cannot start: %s\n", error.what());
        return kCannotStart;
    }

    register_control_classes();
    const char* stats_path = std::getenv("MORVELLE_STATS");
    TickStats ticks;
    if (stats_path && *stats_path)
        watch_ticks(*platform, ticks);
    bool previous_instance = lock && lock->held_elsewhere();
    int code = 0;
    try {
        code = run_program(*platform, command_line, previous_instance);
    } catch (const DisplayStopped& stop) {
        code = stop.exit_code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle: %s\n", error.what());
        code = kCannotStart;
    }
    platform->queue().set_dispatch_observer({});
    if (stats_path && *stats_path)
        write_stats(stats_path, ticks, sdl, platform->clock());
    // The display goes first, giving the keyboard, the pointer and the screen back.
    platform.reset();
    return code;
}
