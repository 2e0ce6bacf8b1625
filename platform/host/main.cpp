// The process entry of every program on a display: joins the arguments into the command
// line, picks the display from the table (MORVELLE_DISPLAY names one: sdl, the real screen, or
// headless; else the first that can start), runs the program and exits with its code.
//
// The program's definition says which command lines run it as a screen saver; any other is
// configuration mode: on the real screen an ordinary window of the program's size, named after
// the first of its dialogs, whose close button closes the active dialog as its system menu's
// Close does.
//
// The host answers a few command lines itself (host_switches.h): --help and --version, and
// -root, -window-id ID and $XSCREENSAVER_WINDOW, which run the program with its saver command
// line in a window that another program owns (the x11window display).
//
// The saver on an X11 screen runs as two processes: a supervisor that holds the covering
// window, the grabs and the desktop picture, and the saver drawing in that window, started
// again when it dies (supervisor/supervisor.h). MORVELLE_DISPLAY=sdl runs it as one process.
//
// Exit codes besides the program's own: 255 when the platform cannot start or its display
// fails under it; 128 + N when signal N (SIGTERM, SIGINT, SIGHUP) ended the run, but 0 for
// SIGTERM in a window the saver was given, as xscreensaver expects of its hacks; 2 for a
// window switch the host cannot read.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/sdl/sdl_display.h"
#include "files/output_file.h"
#include "host/display_starts.h"
#include "host/display_table.h"
#include "host/host_switches.h"
#include "kernel/startup.h"
#include "user/controls/controls.h"

using namespace win16::detail;

namespace {

constexpr int kCannotStart = 255;
constexpr int kUsageError = 2;
constexpr int kLargestSide = 8192;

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

// The program's saver switches, compared as the program compares them; anything else
// configures.
bool is_saver_command_line(const PROGRAMDEFINITION& program, const std::string& line) {
    for (size_t i = 0; i < program.saverSwitchCount; ++i)
        if (lstrcmpi(line.c_str(), program.saverSwitches[i]) == 0)
            return true;
    return false;
}

// What MORVELLE_STATS collects about the program's drawing ticks, for the end-to-end benchmark.
struct TickStats {
    uint64_t ticks = 0;
    uint32_t first = 0, last = 0;  // clock readings of the first and last tick
    uint32_t scheduled = 0;        // when the last tick was due
    uint32_t most_late = 0;
    uint64_t late_over_5ms = 0;
};

void watch_ticks(Platform& platform, UINT draw_timer, TickStats& stats) {
    platform.queue().set_dispatch_observer([&platform, draw_timer, &stats](const MSG& msg) {
        if (msg.message != WM_TIMER || msg.wParam != draw_timer)
            return;
        const Timer* timer = platform.timers().find(msg.hwnd, draw_timer);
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

void write_stats(const char* path, const TickStats& ticks, const PresentStats* presented,
                 Platform& platform) {
    std::ostringstream out;
    out << "{\"ticks\": " << ticks.ticks << ", \"first_tick_ms\": " << ticks.first
        << ", \"last_tick_ms\": " << ticks.last << ", \"most_late_ms\": " << ticks.most_late
        << ", \"late_over_5ms\": " << ticks.late_over_5ms;
    if (auto* uptime = dynamic_cast<const RealClock*>(&platform.clock());
        uptime && uptime->first_reading())
        out << ", \"first_clock_ms\": " << *uptime->first_reading();
    // What the program left alive: anything but zero once it has ended is a leak.
    out << ", \"live_gdi_objects\": " << platform.gdi().live_objects()
        << ", \"live_contexts\": " << platform.gdi().live_contexts()
        << ", \"live_proc_instances\": " << platform.modules().live_proc_instances();
    if (presented) {
        const PresentStats& s = *presented;
        out << ", \"frames\": " << s.frames << ", \"pixels_presented\": " << s.pixels_presented
            << ", \"pixels_changed\": " << s.pixels_changed << ", \"presents\": " << s.presents
            << ", \"rects\": " << s.rects
            << ", \"full_screen_presents\": " << s.full_screen_presents
            << ", \"first_frame_ns\": " << s.first_frame_ns << ", \"presenter\": \"" << s.presenter
            << "\"";
    }
    out << "}\n";
    OutputFile file;
    if (!(file.open(path, kSharedFileMode) && file.write(out.str()) && file.commit()))
        std::fprintf(stderr, "morvelle: cannot write %s: %s\n", path, file.reason().c_str());
}

std::string program_name(const char* argv0) {
    std::string name = argv0 && *argv0 ? argv0 : "morvelle";
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void print_usage(const std::string& name, const PROGRAMDEFINITION& program) {
    std::string saver;
    for (size_t i = 0; i < program.saverSwitchCount; ++i)
        saver += (i ? ", " : "") + std::string(program.saverSwitches[i]);
    std::printf(
        "usage: %s [%s | -root | -window-id ID | COMMAND LINE]\n"
        "\n"
        "  %-22s run as the screen saver, covering the screen and taking the input\n"
        "  %-22s run as the screen saver in the root window, or in $XSCREENSAVER_WINDOW\n"
        "  %-22s run as the screen saver in the window ID (decimal, or hex after 0x),\n"
        "  %-22s as xscreensaver's hacks and previews do; also --window-id ID\n"
        "  %-22s show this help and exit\n"
        "  %-22s show the version and exit\n"
        "\n"
        "Any other command line is the program's own: for the saver, its settings.\n"
        "See %s(1) for the environment variables and the files it reads.\n",
        name.c_str(), program.saverSwitchCount ? program.saverSwitches[0] : "", saver.c_str(),
        "-root", "-window-id ID", "", "--help", "--version", name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const PROGRAMDEFINITION& program = programDefinition;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string name = program_name(argc > 0 ? argv[0] : nullptr);
    const HostSwitches switches = read_host_switches(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    switch (switches.action) {
        case HostSwitches::Action::Help:
            print_usage(name, program);
            return 0;
        case HostSwitches::Action::Version:
            std::printf("%s %s\n", name.c_str(), MORVELLE_VERSION);
            return 0;
        case HostSwitches::Action::Usage:
            std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name.c_str(),
                         switches.problem.c_str(), name.c_str());
            return kUsageError;
        case HostSwitches::Action::RunProgram:
            break;
    }
    // In a window it was given the program runs as the saver, with its own saver switch.
    if (switches.window && !program.saverSwitchCount) {
        std::fprintf(stderr, "%s: this program has no saver mode to run in a window\n",
                     name.c_str());
        return kUsageError;
    }
    const std::string command_line =
        switches.window ? std::string(program.saverSwitches[0]) : join_arguments(arguments);

    const std::span<const DisplayBackend> displays = display_backends();
    const char* asked = env_or("MORVELLE_DISPLAY", nullptr);
    const DisplayBackend* named = asked ? find_display(displays, asked) : nullptr;
    if (asked && !named) {
        std::fprintf(stderr, "morvelle: unknown display '%s' (MORVELLE_DISPLAY is %s)\n", asked,
                     display_names(displays).c_str());
        return kCannotStart;
    }
    DisplayStart start;
    start.saver = is_saver_command_line(program, command_line);
    start.host_window = switches.window;
    start.cover = cover_from_environment();
    start.command.assign(argv, argv + argc);
    start.configuration_width = program.windowWidth;
    start.configuration_height = program.windowHeight;
    start.presenter = env_or("MORVELLE_PRESENTER", "");
    start.desktop_picture = env_or("MORVELLE_DESKTOP", "");
    StartedDisplay started;
    try {
        if (!window_size(start.window_width, start.window_height))
            throw std::runtime_error("MORVELLE_WINDOW must be WxH, each from 1 to 8192");
        if (std::optional<int> code = run_supervised_saver(start, named != nullptr))
            return *code;
        started = choose_display(displays, named, start).create(start);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle: cannot start: %s\n", error.what());
        return kCannotStart;
    }
    Platform& platform = *started.platform;
    register_control_classes();

    const char* stats_path = std::getenv("MORVELLE_STATS");
    TickStats ticks;
    if (stats_path && *stats_path && program.drawTimer)
        watch_ticks(platform, program.drawTimer, ticks);
    bool previous_instance = started.lock && started.lock->held_elsewhere();
    int code = 0;
    try {
        code = run_program(platform, command_line, previous_instance);
    } catch (const DisplayStopped& stop) {
        code = stop.exit_code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle: %s\n", error.what());
        code = kCannotStart;
    }
    platform.queue().set_dispatch_observer({});
    if (stats_path && *stats_path)
        write_stats(stats_path, ticks, started.present_stats, platform);
    // The display goes first, giving the keyboard, the pointer and the screen back.
    started.platform.reset();
    return code;
}
