// Virtual-key codes of X11 key symbols, and the monitor that holds a point.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "display/sdl/x11_keys.h"
#include "display/sdl/x11_monitors.h"

using namespace win16::detail;

namespace {

TEST(X11KeysTest, KeySymbolsGetTheirWindowsCodes) {
    struct Case {
        const char* what;
        unsigned long base, shifted, typed;
        uint16_t vk;
    } cases[] = {
        {"a letter", XK_a, XK_A, XK_a, 'A'},
        {"a letter with Shift", XK_a, XK_A, XK_A, 'A'},
        {"a digit", XK_7, XK_ampersand, XK_7, '7'},
        {"a digit key typing punctuation (AZERTY's 1)", XK_ampersand, XK_1, XK_ampersand, '1'},
        {"F1", XK_F1, XK_F1, XK_F1, 0x70},
        {"F13", XK_F13, XK_F13, XK_F13, 0x7C},
        {"keypad 5 with Num Lock", XK_KP_Begin, XK_KP_5, XK_KP_5, 0x65},
        {"keypad 8 without Num Lock moves up", XK_KP_Up, XK_KP_8, XK_KP_Up, 0x26},
        {"keypad point without Num Lock deletes", XK_KP_Delete, XK_KP_Decimal, XK_KP_Delete, 0x2E},
        {"Enter", XK_Return, XK_Return, XK_Return, 0x0D},
        {"Shift+Tab is Tab", XK_Tab, XK_ISO_Left_Tab, XK_ISO_Left_Tab, 0x09},
        {"AltGr is Alt", XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, 0x12},
        {"right Ctrl", XK_Control_R, XK_Control_R, XK_Control_R, 0x11},
        {"semicolon", XK_semicolon, XK_colon, XK_semicolon, 0xBA},
        {"a key Windows has no code for", XK_Hyper_L, XK_Hyper_L, XK_Hyper_L, 0xFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtual_key_for_keysym(c.base, c.shifted, c.typed), c.vk) << c.what;
}

TEST(X11MonitorsTest, ThePointsMonitorOrTheNearest) {
    const std::vector<Rect> monitors = {{1920, 0, 3840, 1080}, {0, 0, 1920, 1200}};
    struct Case {
        ScreenPoint point;
        size_t monitor;
    } cases[] = {
        {{100, 100}, 1},    // inside the left one
        {{1919, 1199}, 1},  // its last pixel
        {{1920, 0}, 0},     // a monitor's left and top edges are its own
        {{3839, 1079}, 0},  // the right one's last pixel
        {{3000, 1100}, 0},  // just below the shorter monitor: that one, not the taller beside
        {{5000, 500}, 0},   // past every monitor: the nearest
        {{-50, 1300}, 1},   // beyond the left one's corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor_holding(monitors, c.point), monitors[c.monitor])
            << c.point.x << "," << c.point.y;
}

}  // namespace
