// The About box: opened from the configuration dialog, closed by OK or Enter only, showing the
// program's icon, and the focus back on the configuration dialog's OK afterwards.
#include <gtest/gtest.h>

#include "platform.h"
#include "program/settings/config_run.h"
#include "resources/icons.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"

using namespace morvelle::testing;

namespace {

HWND AboutBox() {
    return find_top_level("About Morvelle");
}

// Escape sends Cancel, which the About box leaves alone; Enter closes it; the focus is then on
// the configuration dialog's OK, and Escape there closes that dialog.
TEST(AboutBoxTest, OnlyOkClosesItAndTheFocusReturnsToOk) {
    ConfigRun config;
    std::vector<std::string> steps;
    auto note = [&](const char* what) {
        config.probe([&steps, what] {
            HWND about = AboutBox();
            steps.push_back(std::string(what) + (about ? ": open" : ": closed") +
                            (about && GetActiveWindow() == about ? ", active" : "") + ", focus " +
                            std::to_string(FocusId()));
        });
    };
    config.alt('a');
    note("opened");
    config.key(VK_ESCAPE);
    note("after Escape");
    config.run.display().schedule(config.now(), InputEvent{InputEvent::Kind::CloseRequest});
    config.wait(20);
    note("after the close button");
    config.key(VK_RETURN, '\r');
    note("after Enter");
    config.key(VK_ESCAPE);
    EXPECT_EQ(config.start(), 1);
    const std::vector<std::string> want = {
        "opened: open, active, focus 1",
        "after Escape: open, active, focus 1",
        "after the close button: open, active, focus 1",
        "after Enter: closed, focus 1",
    };
    EXPECT_EQ(steps, want);
    EXPECT_EQ(config.run.read_control_ini(), "") << "the About box and Cancel wrote something";
    EXPECT_EQ(config.run.platform().modules().live_proc_instances(), 0);
}

TEST(AboutBoxTest, ClickingOkClosesIt) {
    ConfigRun config;
    bool closed = false;
    config.alt('a');
    config.click(AboutBox, IDOK);
    config.probe([&] { closed = AboutBox() == 0 && FocusId() == IDOK; });
    config.key(VK_ESCAPE);
    config.start();
    EXPECT_TRUE(closed);
}

// The About box is owned by the configuration dialog, shows the program's texts, and its icon
// control shows icon 102: the picture's own pixels where its mask is clear.
TEST(AboutBoxTest, ShowsTheProgramsIconAndTexts) {
    ConfigRun config;
    config.alt('a');
    config.probe([&] {
        HWND about = AboutBox();
        ASSERT_NE(about, 0);
        EXPECT_EQ(GetParent(about), find_top_level("Morvelle"));
        std::vector<std::string> texts;
        HWND icon = 0;
        for (HWND child : config.run.platform().windows().children_of(about)) {
            char text[128];
            GetWindowText(child, text, sizeof text);
            if ((GetWindowLong(child, GWL_STYLE) & 0x0F) == SS_ICON &&
                GetWindowWord(child, GWW_ID) == 0xFFFF)
                icon = child;
            else
                texts.push_back(text);
        }
        ASSERT_NE(icon, 0);
        EXPECT_EQ(static_cast<HICON>(SendMessage(icon, STM_GETICON, 0, 0)),
                  LoadIcon(saverInstance, MAKEINTRESOURCE(IDI_SAVER_ICON)));
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0], "OK");
        EXPECT_EQ(texts[1], "Morvelle (v1)");

        RECT at;
        GetWindowRect(icon, &at);
        const ICONRESOURCE& picture = saverIcons[0];
        int opaque = 0, wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                if ((picture.mask[y * 4 + x / 8] >> (7 - x % 8)) & 1)
                    continue;
                ++opaque;
                const COLORREF c = picture.pixels[y * 32 + x];
                if (config.run.screen().pixel(at.left + x, at.top + y) !=
                    win16::detail::rgb_pixel(GetRValue(c), GetGValue(c), GetBValue(c)))
                    ++wrong;
            }
        EXPECT_GT(opaque, 500);
        EXPECT_EQ(wrong, 0);
    });
    config.key(VK_RETURN, '\r');
    config.key(VK_ESCAPE);
    EXPECT_EQ(config.start(), 1);
}

}  // namespace
