// The host's own switches.
#include "host/host_switches.h"

#include <cerrno>
#include <cstdlib>

namespace win16::detail {

namespace {
// X11 resource ids have 29 bits; anything above is not a window.
constexpr unsigned long kLargestResourceId = 0x1FFFFFFF;
}  // namespace

std::optional<unsigned long> parse_window_id(const std::string& text) {
    if (text.empty() || text.front() == '-' || text.front() == '+' || text.front() == ' ')
        return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.front() == '-' || digits.front() == '+' || digits.front() == ' ')
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (errno || *end || value == 0 || value > kLargestResourceId)
        return std::nullopt;
    return value;
}

HostSwitches read_host_switches(const std::vector<std::string>& arguments,
                                const char* xscreensaver_window) {
    HostSwitches switches;
    if (arguments.size() == 1 && arguments[0] == "--help") {
        switches.action = HostSwitches::Action::Help;
        return switches;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        switches.action = HostSwitches::Action::Version;
        return switches;
    }
    const bool from_environment = xscreensaver_window && *xscreensaver_window;
    auto usage = [&](std::string problem) {
        switches.action = HostSwitches::Action::Usage;
        switches.problem = std::move(problem);
        return switches;
    };
    auto environment_window = [&]() -> std::optional<HostWindow> {
        std::optional<unsigned long> id = parse_window_id(xscreensaver_window);
        if (!id)
            return std::nullopt;
        return HostWindow{false, *id};
    };

    if (arguments.empty()) {
        if (from_environment) {
            switches.window = environment_window();
            if (!switches.window)
                return usage("XSCREENSAVER_WINDOW is not a window id");
        }
        return switches;
    }
    const std::string& first = arguments[0];
    if (first == "-root" || first == "--root") {
        if (arguments.size() != 1)
            return usage("-root takes nothing after it");
        switches.window = HostWindow{true, 0};
        if (from_environment) {
            switches.window = environment_window();
            if (!switches.window)
                return usage("XSCREENSAVER_WINDOW is not a window id");
        }
        return switches;
    }
    std::string value;
    bool window_switch = false;
    if (first == "-window-id" || first == "--window-id") {
        window_switch = true;
        if (arguments.size() != 2)
            return usage(first + " needs one window id after it");
        value = arguments[1];
    } else if (first.rfind("--window-id=", 0) == 0) {
        window_switch = true;
        if (arguments.size() != 1)
            return usage("--window-id takes nothing more after it");
        value = first.substr(first.find('=') + 1);
    }
    if (!window_switch)
        return switches;
    std::optional<unsigned long> id = parse_window_id(value);
    if (!id)
        return usage("'" + value + "' is not a window id (decimal, or hexadecimal after 0x)");
    switches.window = HostWindow{false, *id};
    return switches;
}

}  // namespace win16::detail
