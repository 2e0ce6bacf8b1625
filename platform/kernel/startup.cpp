// The platform's start-up.
#include "kernel/startup.h"

#include <vector>

namespace win16::detail {

namespace {
// What the program receives as the previous instance when another copy runs.
constexpr HINSTANCE kPreviousInstance = 0x0FFE;
}  // namespace

std::string join_arguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i)
            line += ' ';
        line += arguments[i];
    }
    return line;
}

int run_program(Platform& platform, const std::string& command_line, bool previous_instance) {
    HINSTANCE instance = platform.modules().add_instance(*programDefinition.resources);
    // The program may write into its command line, as it could in the real system.
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    WORD code = programDefinition.entry(instance, previous_instance ? kPreviousInstance : 0,
                                        line.data(), SW_SHOWNORMAL);
    // A program that returned has ended normally: what it held for the session is given back.
    // One that throws (a signal, a display that failed) keeps it held.
    platform.hold_session(false);
    return code & 0xFF;
}

}  // namespace win16::detail
