// morvelle-render: the program in saver mode on the headless display and a virtual clock,
// writing what the screen shows as pictures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/builtin/builtin_desktop.h"
#include "desktop/image/desktop_image.h"
#include "display/headless/headless_display.h"
#include "display/headless/tick_driver.h"
#include "effects/effects.h"
#include "imaging/gif_writer.h"
#include "imaging/png_image.h"
#include "startup/startup.h"
#include "user/controls/controls.h"

using namespace win16::detail;
namespace fs = std::filesystem;

namespace {

constexpr int kUsageError = 2;
constexpr int kRunError = 1;

const char kUsage[] =
    "usage: morvelle-render [--size WxH] [--desktop FILE.png] [--clock MS] [--ticks N]\n"
    "                       [--minute-every K] [--config-dir DIR] [--out FILE.png]\n"
    "                       [--frames DIR] [--gif FILE.gif] [--every F]\n"
    "Runs the saver (\"/s\") on a virtual screen and writes what it shows.\n"
    "  --size WxH         screen size, 1x1 to 8192x8192 (default 640x480)\n"
    "  --desktop FILE     desktop picture, a PNG fitted to the screen (default: built in)\n"
    "  --clock MS         the tick count when the saver starts (default 0)\n"
    "  --ticks N          drawing ticks to run (default 600)\n"
    "  --minute-every K   the minute timer fires after every K-th tick (default 6000)\n"
    "  --config-dir DIR   where control.ini is read\n"
    "  --out FILE.png     the screen after the last tick\n"
    "  --frames DIR       numbered PNG frames, one every F ticks\n"
    "  --gif FILE.gif     an animated GIF, one frame every F ticks\n"
    "  --every F          ticks between frames (default 10)\n";

const char* const kEffectNames[] = {"scroll", "drip", "smear", "crumble",
                                    "falling bands", "peel", "pinch"};

struct Options {
    int width = 640;
    int height = 480;
    std::optional<fs::path> desktop;
    uint32_t clock = 0;
    long ticks = 600;
    long minute_every = 6000;
    std::optional<fs::path> config_dir;
    std::optional<fs::path> out;
    std::optional<fs::path> frames;
    std::optional<fs::path> gif;
    long every = 10;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct HelpWanted {};

long parse_number(const std::string& text, const std::string& option, long low, long high) {
    size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || value < low || value > high)
        throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") throw HelpWanted{};
        if (i + 1 >= argc) throw UsageError(option + " needs a value");
        std::string value = argv[++i];
        if (option == "--size") {
            auto x = value.find('x');
            if (x == std::string::npos) throw UsageError("--size needs WxH, not '" + value + "'");
            options.width = static_cast<int>(parse_number(value.substr(0, x), "--size", 1, 8192));
            options.height = static_cast<int>(parse_number(value.substr(x + 1), "--size", 1, 8192));
        } else if (option == "--desktop") {
            options.desktop = value;
        } else if (option == "--clock") {
            options.clock = static_cast<uint32_t>(parse_number(value, option, 0, 4294967295L));
        } else if (option == "--ticks") {
            options.ticks = parse_number(value, option, 1, 100000000);
        } else if (option == "--minute-every") {
            options.minute_every = parse_number(value, option, 1, 100000000);
        } else if (option == "--config-dir") {
            options.config_dir = value;
        } else if (option == "--out") {
            options.out = value;
        } else if (option == "--frames") {
            options.frames = value;
        } else if (option == "--gif") {
            options.gif = value;
        } else if (option == "--every") {
            options.every = parse_number(value, option, 1, 100000000);
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    return options;
}

int render(const Options& options) {
    if (options.config_dir) setenv("MORVELLE_CONFIG_DIR", options.config_dir->c_str(), 1);
    Surface desktop = options.desktop
                          ? load_desktop_picture(*options.desktop, options.width, options.height)
                          : draw_builtin_desktop(options.width, options.height);
    auto display = std::make_unique<HeadlessDisplay>(std::move(desktop));
    HeadlessDisplay& screen_display = *display;
    Platform platform(std::move(display), std::make_unique<VirtualClock>(options.clock));
    register_control_classes();

    if (options.frames) fs::create_directories(*options.frames);
    GifWriter gif;
    if (options.gif) {
        gif.open(*options.gif, options.width, options.height);
        gif.add_frame(screen_display.screen(), static_cast<int>(options.every));
    }

    std::vector<int> effects_run;
    long frame_number = 0;
    auto after_tick = [&](long tick) {
        if (effects_run.empty() || effects_run.back() != currentEffect)
            effects_run.push_back(currentEffect);
        if (tick % options.every != 0) return;
        const Surface& screen = screen_display.screen();
        if (options.frames) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06ld.png", ++frame_number);
            write_png(screen, *options.frames / name);
        }
        if (options.gif) gif.add_frame(screen, static_cast<int>(options.every));
    };
    // The picture of the last tick is taken before the window goes.
    std::optional<Surface> last;
    auto record = [&](long tick) {
        after_tick(tick);
        if (tick == options.ticks) last = screen_display.screen().clone();
    };

    auto started = std::chrono::steady_clock::now();
    TickDriver driver(platform, TickDriver::Options{kDrawTimerId, kMinuteTimerId, options.ticks,
                                                    options.minute_every},
                      record);
    int code = run_program(platform, "/s", false);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (options.out) write_png(last ? *last : screen_display.screen(), *options.out);
    if (options.gif) gif.close();

    std::string names;
    for (int effect : effects_run) {
        if (!names.empty()) names += ", ";
        names += effect >= 0 && effect < 7 ? kEffectNames[effect] : "?";
    }
    std::fprintf(stderr, "morvelle-render: %ld ticks on %dx%d, effects run: %s; %.2f s\n",
                 driver.ticks_done(), options.width, options.height,
                 names.empty() ? "none" : names.c_str(), seconds);
    if (code != 0) {
        std::fprintf(stderr, "morvelle-render: the saver ended with code %d\n", code);
        return kRunError;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const HelpWanted&) {
        std::fputs(kUsage, stdout);
        return 0;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "morvelle-render: %s\n", error.what());
        std::fputs(kUsage, stderr);
        return kUsageError;
    }
    try {
        return render(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle-render: %s\n", error.what());
        return kRunError;
    }
}
