// The displays a program can run on, in one table, and the choice among them: MORVELLE_DISPLAY
// names one, else the first that can start is used. A new display is one more entry here and
// nothing else: its start function gets all it needs through DisplayStart.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/host_switches.h"
#include "host/instance_lock.h"
#include "platform.h"

namespace win16::detail {

struct PresentStats;

// What the supervisor hands the saver it starts (supervisor.h).
struct CoverWindow {
    unsigned long id = 0;
    int input_fd = -1;  // the socket of forwarded input
};

// What a display is started with: the run mode and the user's options.
struct DisplayStart {
    // Saver mode covers the screen, takes the input and shows the desktop picture; otherwise
    // the program configures in a window of its own.
    bool saver = false;
    // MORVELLE_WINDOW: an ordinary window of this size for either mode; 0 when unset.
    int window_width = 0;
    int window_height = 0;
    // The program's own size for its configuration window (PROGRAMDEFINITION).
    int configuration_width = 0;
    int configuration_height = 0;
    std::string presenter;        // MORVELLE_PRESENTER: how pixels reach the screen; empty: best
    std::string desktop_picture;  // MORVELLE_DESKTOP: shown where the screen cannot be read
    // A window that another program owns, to run the saver in: that program has the input and
    // does the locking.
    std::optional<HostWindow> host_window;
    // The supervisor's cover window, for the saver it started: input comes from the
    // supervisor, and the saver's rules for ending hold as on the screen.
    std::optional<CoverWindow> cover;
    // The process's own command, program name first, for a display that starts it again.
    std::vector<std::string> command;
};

// A started display: the platform on it, and what the run keeps beside it.
struct StartedDisplay {
    std::unique_ptr<Platform> platform;
    // Held for the run by a saver on a real screen: one saver per user and display.
    std::unique_ptr<InstanceLock> lock;
    // What presenting cost, for MORVELLE_STATS; null for a display that does not count.
    const PresentStats* present_stats = nullptr;
};

struct DisplayBackend {
    const char* name;  // what MORVELLE_DISPLAY calls it
    // Whether it can start for this run, `named` when MORVELLE_DISPLAY names it; when it
    // cannot, `why_not` may say why, for the user. A display for tests answers false unless
    // it is named, so that a real run never falls back to it.
    bool (*can_start)(const DisplayStart& start, bool named, std::string& why_not);
    // Starts it. Throws std::runtime_error when it fails after all.
    StartedDisplay (*create)(const DisplayStart& start);
};

// Every display, in the order they are tried when none is named.
std::span<const DisplayBackend> display_backends();

// The entry of `table` called `name`; null when there is none.
const DisplayBackend* find_display(std::span<const DisplayBackend> table, const std::string& name);

// The names of `table` for a message: "a", "a or b", "a, b or c".
std::string display_names(std::span<const DisplayBackend> table);

// The display to start: `named` when it can start, else, when none is named, the first that
// can. Throws std::runtime_error saying why when there is none.
const DisplayBackend& choose_display(std::span<const DisplayBackend> table,
                                     const DisplayBackend* named, const DisplayStart& start);

}  // namespace win16::detail
