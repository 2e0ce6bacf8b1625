// The saver on X11 as two processes (supervisor/supervisor.h): the supervisor's side, which
// takes the instance lock and reads the desktop before anything covers it, and the saver's,
// which finds its cover window in the environment.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "desktop/x11/x11_desktop.h"
#include "display/sdl/stop_signals.h"
#include "display/x11window/forwarded_input.h"
#include "display/x11window/picture_handover.h"
#include "host/display_starts.h"
#include "host/host_switches.h"
#include "supervisor/supervisor.h"

namespace win16::detail {

namespace {

constexpr int kCannotStart = 255;
constexpr long kLargestFd = 65535;

// The variable's value, taken out of the environment so that nothing the saver starts sees it.
std::string take_variable(const char* name) {
    const char* value = std::getenv(name);
    std::string text = value ? value : "";
    unsetenv(name);
    return text;
}

// The desktop in a memory file for the saver: the screen, written there by the X server where
// it can, else read and copied there; else the fallback picture.
int read_desktop_picture(const DisplayStart& start) {
    std::optional<PictureFile> file;
    std::optional<X11Desktop> x11 =
        read_x11_desktop_into([&file](int width, int height) -> std::optional<PictureTarget> {
            file = PictureFile::make(width, height);
            if (!file)
                return std::nullopt;
            return PictureTarget{file->fd(), PictureFile::pixel_offset()};
        });
    if (!x11)
        throw std::runtime_error(std::string("cannot open the X display ") +
                                 std::getenv("DISPLAY"));
    if (x11->in_target)
        return file->seal();
    // The grab's shared memory is for a screen that lives in it; here the picture goes to a
    // memory file, and the segment would only be a second copy.
    x11->shared.reset();
    x11->server_attachment.reset();
    if (x11->picture)
        return hand_over_picture(*x11->picture);
    std::fprintf(
        stderr, "morvelle: the screen cannot be read (%s); showing %s\n", x11->problem.c_str(),
        start.desktop_picture.empty() ? "the built-in desktop" : start.desktop_picture.c_str());
    return hand_over_picture(fallback_desktop(start, x11->width, x11->height));
}

}  // namespace

std::optional<CoverWindow> cover_from_environment() {
    const std::string window = take_variable(kCoverWindowVariable);
    const std::string input = take_variable(kInputFdVariable);
    if (window.empty())
        return std::nullopt;
    std::optional<unsigned long> id = parse_window_id(window);
    char* end = nullptr;
    const long fd = std::strtol(input.c_str(), &end, 10);
    if (!id || input.empty() || *end || fd < 0 || fd > kLargestFd) {
        std::fprintf(stderr, "morvelle: %s=%s and %s=%s do not name a cover and its input\n",
                     kCoverWindowVariable, window.c_str(), kInputFdVariable, input.c_str());
        return std::nullopt;
    }
    return CoverWindow{*id, static_cast<int>(fd)};
}

std::optional<int> run_supervised_saver(const DisplayStart& start, bool display_named) {
    if (!start.saver || start.host_window || start.cover || start.window_width || display_named ||
        !std::getenv("DISPLAY") || wayland_session())
        return std::nullopt;
    install_stop_signals();
    // Held across every saver the supervisor starts.
    std::unique_ptr<InstanceLock> lock = take_saver_lock();
    if (lock && lock->held_elsewhere())
        return std::nullopt;
    try {
        SupervisorRun run;
        run.command = start.command;
        run.read_picture = [&start]() { return read_desktop_picture(start); };
        return run_supervisor(std::move(run));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle: cannot start: %s\n", error.what());
        return kCannotStart;
    }
}

}  // namespace win16::detail
