// The few command lines that the host answers itself, before the program sees any: --help,
// --version, and the switches of xscreensaver's hacks that hand the saver a window to draw in
// (-root, -window-id ID or --window-id ID, and $XSCREENSAVER_WINDOW). Every other command line
// is the program's, unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win16::detail {

// A window that someone else owns, for the saver to draw in.
struct HostWindow {
    bool root = false;     // the root window of the default screen
    unsigned long id = 0;  // else this window
};

struct HostSwitches {
    enum class Action { RunProgram, Help, Version, Usage };
    Action action = Action::RunProgram;
    std::optional<HostWindow> window;  // when set, the program runs in saver mode in it
    std::string problem;               // for Usage: what is wrong with the command line
};

// Reads the arguments (without the program's name); `xscreensaver_window` is the value of
// $XSCREENSAVER_WINDOW, null when unset. The variable wins over -root, and alone selects the
// window when the command line is empty; -window-id names a window of its own and wins over it.
HostSwitches read_host_switches(const std::vector<std::string>& arguments,
                                const char* xscreensaver_window);

// A window id as xscreensaver writes one: decimal, or hexadecimal after 0x; nothing for any
// other text, 0, or a value beyond X11's 29 bits of resource id.
std::optional<unsigned long> parse_window_id(const std::string& text);

}  // namespace win16::detail
