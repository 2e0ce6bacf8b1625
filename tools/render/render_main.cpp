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
#include <string_view>
#include <vector>

#include "desktop/builtin/builtin_desktop.h"
#include "desktop/image/desktop_image.h"
#include "display/headless/headless_display.h"
#include "display/headless/tick_driver.h"
#include "effects/effects.h"
#include "files/output_file.h"
#include "imaging/gif_writer.h"
#include "imaging/png_image.h"
#include "kernel/startup.h"
#include "tools/render/first_effect.h"
#include "tools/render/progress_line.h"
#include "tools/render/render_options.h"
#include "user/controls/controls.h"

using namespace win16::detail;
using render_tool::HelpWanted;
using render_tool::Options;
using render_tool::ProgressLine;
using render_tool::UsageError;
using render_tool::VersionWanted;
namespace fs = std::filesystem;

namespace {

// The two failure statuses are kept apart: 2 comes only from a command line that parse refuses, 1
// from whatever goes wrong afterwards, be it an exception or a nonzero code from the saver.
constexpr int kUsageError = 2;
constexpr int kRunError = 1;

const char kUsage[] = "usage: morvelle-render [OPTION]...\n";

// The defaults and limits quoted here are plain text. They repeat the initial values in Options
// (640x480, 600, 6000, 10) and the bounds in the parser, so a change there has to be made here
// too.
const char kHelp[] =
    "usage: morvelle-render [OPTION]...\n"
    "Runs the saver (\"/s\") on a virtual screen with a virtual clock and writes what it shows.\n"
    "\n"
    "  --size=WxH         screen size, 1x1 to 8192x8192 (default 640x480)\n"
    "  --desktop=FILE     desktop picture, a PNG fitted to the screen (default: built in)\n"
    "  --clock=MS         the tick count when the saver starts (default 0); the seed of its\n"
    "                     generator is the low 16 bits of it modulo 200\n"
    "  --effect=NAME|N    start with this effect: scroll, drip, smear, crumble, bands, peel,\n"
    "                     pinch, or its number 0 to 6; it chooses the lowest clock whose seed\n"
    "                     draws that effect first, and is exactly that --clock (so not with it)\n"
    "  --ticks=N          drawing ticks to run, 10 ms of saver time each (default 600)\n"
    "  --minute-every=K   the minute timer fires after every K-th tick (default 6000)\n"
    "  --config-dir=DIR   where control.ini is read\n"
    "  --out=FILE.png     the screen after the last tick\n"
    "  --frames=DIR       numbered PNG frames, one every F ticks\n"
    "  --gif=FILE.gif     an animated GIF, one frame every F ticks\n"
    "  --every=F          ticks between frames (default 10)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A value follows its option after '=' or as the next argument; options may be shortened\n"
    "while they stay unambiguous. Without --out, --frames or --gif nothing is written.\n"
    "On a terminal, a run that takes over a second shows its progress on stderr.\n"
    "Exit status: 0 when the run went through; 1 when a file could not be read or written, or\n"
    "the saver ended with an error; 2 for a command line that cannot be run.\n";

// Indexed by currentEffect, so the order is that of the effect numbers 0 to 6. These names are for
// the closing summary only; the words that --effect takes stand in kEffectOptionNames.
const char* const kEffectNames[] = {"scroll",        "drip", "smear", "crumble",
                                    "falling bands", "peel", "pinch"};

// Sets up the screen and clock, runs the saver once with a callback after each tick, then writes
// what is left and reports. Returns 0 or kRunError; exceptions pass through to main, which prints
// them.
int render(const Options& options) {
    // Handed over through the environment, replacing an inherited value, and set before any of the
    // saver's code runs.
    if (options.config_dir)
        setenv("MORVELLE_CONFIG_DIR", options.config_dir->c_str(), 1);
    // The last picture is written after the run; a path it cannot go to is told before it.
    if (options.out) {
        if (std::optional<std::string> problem = output_problem(*options.out))
            throw std::runtime_error("cannot write PNG image \"" + options.out->string() +
                                     "\": " + *problem);
    }
    Surface desktop = options.desktop
                          ? load_desktop_picture(*options.desktop, options.width, options.height)
                          : draw_builtin_desktop(options.width, options.height);
    auto display = std::make_unique<HeadlessDisplay>(std::move(desktop));
    // Taken before the pointer is moved into the platform: display is null from then on, but the
    // object stays where it is, so the callbacks can still read its screen.
    HeadlessDisplay& screen_display = *display;
    Platform platform(std::move(display), std::make_unique<VirtualClock>(options.clock));
    register_control_classes();

    if (options.frames)
        fs::create_directories(*options.frames);
    GifWriter gif;
    if (options.gif) {
        gif.open(*options.gif, options.width, options.height);
        // The GIF opens with the screen before the first tick, which the numbered PNGs leave out:
        // 600 ticks at --every=10 give 61 GIF frames but 60 PNG files.
        gif.add_frame(screen_display.screen(), static_cast<int>(options.every));
    }

    std::vector<int> effects_run;
    long frame_number = 0;
    // Notes an effect only when it differs from the last one noted, so 0, 0, 3, 3, 0 is reported
    // as scroll, crumble, scroll.
    auto after_tick = [&](long tick) {
        if (effects_run.empty() || effects_run.back() != currentEffect)
            effects_run.push_back(currentEffect);
        // Ticks after the last full interval get no frame: with 605 ticks and --every=10 the last
        // one is taken at tick 600.
        if (tick % options.every != 0)
            return;
        const Surface& screen = screen_display.screen();
        if (options.frames) {
            char name[32];
            // The number counts frames, not ticks: at --every=10, tick 20 gives frame-000002.png.
            // Even a 19-digit number fits, with 30 bytes including the terminator.
            std::snprintf(name, sizeof name, "frame-%06ld.png", ++frame_number);
            write_png(screen, *options.frames / name);
        }
        if (options.gif)
            gif.add_frame(screen, static_cast<int>(options.every));
    };
    // The picture of the last tick is taken before the window goes, and only to be written: at
    // the largest size it is a quarter of a gigabyte.
    std::optional<Surface> last;
    // If an exception leaves this function, the destructor blanks the line before main prints the
    // error.
    ProgressLine progress(stderr, options.ticks);
    // Progress comes last, so the time it extrapolates from includes writing this tick's frames.
    auto record = [&](long tick) {
        after_tick(tick);
        if (options.out && tick == options.ticks)
            last = screen_display.screen().clone();
        progress.update(tick);
    };

    auto started = std::chrono::steady_clock::now();
    // Built before run_program, because the ticks and their callbacks happen while that call is
    // running.
    TickDriver driver(
        platform,
        TickDriver::Options{programDefinition.drawTimer, programDefinition.minuteTimer,
                            options.ticks, options.minute_every},
        record);
    int code = run_program(platform, "/s", false);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // last is empty when the saver ended before the final tick; the picture is then whatever the
    // display holds now.
    if (options.out)
        write_png(last ? *last : screen_display.screen(), *options.out);
    if (options.gif)
        gif.close();
    // Must precede the summary, which goes to the same stream and would otherwise start behind the
    // progress text. The destructor's second call finds nothing shown and does nothing.
    progress.finish();

    std::string names;
    for (int effect : effects_run) {
        if (!names.empty())
            names += ", ";
        // The check keeps a value outside the table from being used as an index.
        names += effect >= 0 && effect < 7 ? kEffectNames[effect] : "?";
    }
    std::fprintf(stderr, "morvelle-render: %ld ticks on %dx%d, effects run: %s; %.2f s\n",
                 driver.ticks_done(), options.width, options.height,
                 names.empty() ? "none" : names.c_str(), seconds);
    // Tested only here, so a saver that ends with an error still leaves its pictures and summary.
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
        options = render_tool::parse(argc, argv);
    } catch (const HelpWanted&) {
        std::fputs(kHelp, stdout);
        return 0;
    } catch (const VersionWanted&) {
        std::puts("morvelle-render " MORVELLE_VERSION);
        return 0;
    } catch (const UsageError& error) {
        // kUsage brings its own newline, so the format has none after the second %s.
        std::fprintf(stderr, "morvelle-render: %s\n%sTry 'morvelle-render --help' for more.\n",
                     error.what(), kUsage);
        return kUsageError;
    }
    try {
        if (options.effect) {
            // Overwrites no clock of the user's, since parse refuses --effect together with
            // --clock. When no clock fits, the exception ends in the handler below with status 1.
            options.clock = render_tool::lowest_clock_drawing(*options.effect);
            const std::string_view name = render_tool::kEffectOptionNames[*options.effect];
            // The precision bounds the print by the view's length, as a string_view need not end
            // in a null character.
            std::fprintf(stderr, "morvelle-render: --effect %.*s is --clock %u\n",
                         static_cast<int>(name.size()), name.data(), options.clock);
        }
        if (!options.out && !options.frames && !options.gif)
            std::fputs("morvelle-render: no --out, --frames or --gif: nothing will be written\n",
                       stderr);
        return render(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelle-render: %s\n", error.what());
        return kRunError;
    }
}
