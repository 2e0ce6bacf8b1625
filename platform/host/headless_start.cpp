// The headless display for a program run from the command line: a screen in memory, no input,
// the real clock.
#include "display/headless/headless_display.h"
#include "host/display_starts.h"

namespace win16::detail {

namespace {
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
}  // namespace

bool headless_can_start(const DisplayStart&, bool named, std::string&) {
    return named;
}

StartedDisplay start_headless(const DisplayStart& start) {
    int width = start.window_width, height = start.window_height;
    if (!width) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    StartedDisplay started;
    started.platform = std::make_unique<Platform>(
        std::make_unique<HeadlessDisplay>(fallback_desktop(start, width, height)),
        std::make_unique<RealClock>());
    return started;
}

}  // namespace win16::detail
