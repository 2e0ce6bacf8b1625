// config_screenshots: runs configuration mode on the headless screen, at the size and over the
// plain desktop of its real window, and writes pictures of the configuration dialog and of the
// About box over it (docs/configure-dialog.png, docs/about-box.png).
//   config_screenshots <configure-dialog.png> <about-box.png>
#include <win16.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/png_image.h"
#include "platform.h"
#include "support/headless_run.h"
#include "support/scripted_checks.h"
#include "support/window_lookup.h"

using namespace morvelle::testing;
using win16::detail::Rect;

namespace {

constexpr int kMargin = 8;  // of desktop around the dialog in each picture

// The window with a margin around it, cut out of the screen.
void Save(const Surface& screen, HWND window, const std::string& path) {
    RECT r;
    GetWindowRect(window, &r);
    Rect area =
        Rect{r.left - kMargin, r.top - kMargin, r.right + kMargin, r.bottom + kMargin}.intersect(
            screen.bounds());
    Surface picture(area.width(), area.height());
    copy_rect(picture, 0, 0, area.width(), area.height(), screen, area.left, area.top,
              picture.bounds());
    win16::detail::write_png(picture, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: config_screenshots CONFIGURE.png ABOUT.png\n");
        return 2;
    }
    try {
        const int width = programDefinition.windowWidth;
        const int height = programDefinition.windowHeight;
        Surface desktop(width, height);
        const COLORREF teal = GetSysColor(COLOR_BACKGROUND);
        win16::detail::fill_rect(
            desktop, desktop.bounds(),
            win16::detail::rgb_pixel(GetRValue(teal), GetGValue(teal), GetBValue(teal)),
            desktop.bounds());
        HeadlessRun run(HeadlessRun::Options{width, height, 0}, std::move(desktop));
        run.write_control_ini("[ScreenSaver.Morvelle]\nPWProtected=1\nReset=1\nRestart=5\n");
        std::filesystem::permissions(
            run.config_dir() / "control.ini",
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        Probes shots(run);
        shots.add(200, [&] { Save(run.screen(), find_top_level("Morvelle"), argv[1]); });
        run.key_down(300, VK_MENU);
        run.key_down(310, 'A', 'a');  // About...
        run.key_up(320, 'A');
        run.key_up(330, VK_MENU);
        shots.add(500, [&] { Save(run.screen(), find_top_level("About Morvelle"), argv[2]); });
        run.key_down(600, VK_RETURN, '\r');
        run.key_down(700, VK_ESCAPE);
        run.run("/c");
        if (shots.run() != shots.added()) {
            std::fprintf(stderr, "config_screenshots: the dialogs did not come up\n");
            return 1;
        }
        std::fprintf(stderr, "wrote %s and %s\n", argv[1], argv[2]);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "config_screenshots: %s\n", error.what());
        return 1;
    }
}
