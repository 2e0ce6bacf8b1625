// morvelle: the program on a display. Picks the display, joins the arguments into the command
// line, runs the program and exits with its code; 255 when the platform cannot start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "desktop/builtin/builtin_desktop.h"
#include "desktop/image/desktop_image.h"
#include "display/headless/headless_display.h"
#include "startup/startup.h"

using namespace win16::detail;

namespace {

constexpr int kCannotStart = 255;

const char* env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The size of the headless screen: MORVELLE_WINDOW=WxH, else 640 x 480.
bool headless_size(int& width, int& height) {
    width = 640;
    height = 480;
    const char* window = std::getenv("MORVELLE_WINDOW");
    if (!window || !*window) return true;
    char tail = 0;
    return std::sscanf(window, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 &&
           height > 0 && width <= 8192 && height <= 8192;
}

std::unique_ptr<Platform> start_headless() {
    int width = 0, height = 0;
    if (!headless_size(width, height))
        throw std::runtime_error("MORVELLE_WINDOW must be WxH, each from 1 to 8192");
    const char* picture = std::getenv("MORVELLE_DESKTOP");
    Surface desktop = picture && *picture ? load_desktop_picture(picture, width, height)
                                          : draw_builtin_desktop(width, height);
    return std::make_unique<Platform>(std::make_unique<HeadlessDisplay>(std::move(desktop)),
                                      std::make_unique<RealClock>());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string display = env_or("MORVELLE_DISPLAY", "sdl");
    std::unique_ptr<Platform> platform;
    try {
        if (display == "headless") {
            platform = start_headless();
        } else if (display == "sdl") {
            std::fprintf(stderr,
                         "morvelle: this build has no screen display yet; "
                         "run morvelle-render for a preview or set MORVELLE_DISPLAY=headless\n");
            return kCannotStart;
        } else {
            std::fprintf(stderr, "morvelle: unknown display '%s' (MORVELLE_DISPLAY is sdl or headless)\n",
                         display.c_str());
            return kCannotStart;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle: cannot start: %s\n", error.what());
        return kCannotStart;
    }
    return run_program(*platform, join_arguments(arguments), false);
}
