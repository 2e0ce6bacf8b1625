// The command lines the host answers itself, and those it leaves to the program.
#include "host/host_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win16::detail;

namespace {

using Action = HostSwitches::Action;

struct Case {
    std::vector<std::string> arguments;
    const char* environment;  // XSCREENSAVER_WINDOW
    Action action;
    bool has_window;
    bool root;
    unsigned long id;
};

TEST(HostSwitches, ReadsWhatIsTheHostsAndLeavesTheRest) {
    const Case cases[] = {
        {{"--help"}, nullptr, Action::Help, false, false, 0},
        {{"--version"}, nullptr, Action::Version, false, false, 0},
        // Beside anything else they are the program's, as every other command line is.
        {{"--help", "x"}, nullptr, Action::RunProgram, false, false, 0},
        {{"/s"}, nullptr, Action::RunProgram, false, false, 0},
        {{"/c"}, "0x400001", Action::RunProgram, false, false, 0},
        {{}, nullptr, Action::RunProgram, false, false, 0},
        {{"-root"}, nullptr, Action::RunProgram, true, true, 0},
        {{"-window-id", "4194305"}, nullptr, Action::RunProgram, true, false, 4194305},
        {{"-window-id", "0x400001"}, nullptr, Action::RunProgram, true, false, 0x400001},
        {{"--window-id", "0X1a"}, nullptr, Action::RunProgram, true, false, 0x1a},
        {{"--window-id=77"}, nullptr, Action::RunProgram, true, false, 77},
        // The variable wins over -root, and alone with an empty command line selects the
        // window; a window named on the command line wins over it.
        {{"-root"}, "0x600002", Action::RunProgram, true, false, 0x600002},
        {{}, "6291458", Action::RunProgram, true, false, 6291458},
        {{"-window-id", "5"}, "0x600002", Action::RunProgram, true, false, 5},
        {{"-root"}, "", Action::RunProgram, true, true, 0},
        // What cannot be a window is a usage error, not the settings dialog.
        {{"-window-id"}, nullptr, Action::Usage, false, false, 0},
        {{"-window-id", "zz"}, nullptr, Action::Usage, false, false, 0},
        {{"-window-id", "0"}, nullptr, Action::Usage, false, false, 0},
        {{"-window-id", "-5"}, nullptr, Action::Usage, false, false, 0},
        {{"-window-id", "12", "/s"}, nullptr, Action::Usage, false, false, 0},
        {{"-root", "/s"}, nullptr, Action::Usage, false, false, 0},
        {{"-root"}, "window", Action::Usage, false, false, 0},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) line += "[" + argument + "]";
        SCOPED_TRACE(line +
                     " with XSCREENSAVER_WINDOW=" + (c.environment ? c.environment : "unset"));
        HostSwitches switches = read_host_switches(c.arguments, c.environment);
        EXPECT_EQ(switches.action, c.action);
        EXPECT_EQ(switches.action == Action::Usage, !switches.problem.empty());
        ASSERT_EQ(switches.window.has_value(), c.has_window);
        if (c.has_window) {
            EXPECT_EQ(switches.window->root, c.root);
            EXPECT_EQ(switches.window->id, c.id);
        }
    }
}

TEST(HostSwitches, WindowIdsAreXscreensaversForms) {
    EXPECT_EQ(parse_window_id("0x1fffffff"), 0x1FFFFFFFul);
    EXPECT_EQ(parse_window_id("0x20000000"), std::nullopt);  // beyond a resource id
    EXPECT_EQ(parse_window_id("99999999999999999999"), std::nullopt);
    EXPECT_EQ(parse_window_id("0x"), std::nullopt);
    EXPECT_EQ(parse_window_id("0x-1"), std::nullopt);
    EXPECT_EQ(parse_window_id(" 12"), std::nullopt);
    EXPECT_EQ(parse_window_id("12 "), std::nullopt);
    EXPECT_EQ(parse_window_id("012"), 12ul);  // decimal, as xscreensaver prints it
}

}  // namespace
