// The "button" class: what a click and Space tell the parent, the check state, the dialog
// codes, and the look of push, default, pressed, check and group boxes.
#include <gtest/gtest.h>

#include <functional>

#include "control_fixture.h"

using namespace morvelle::testing;

namespace {

constexpr int kId = 7;
// The button under test, in the parent's (and the screen's) coordinates.
constexpr int kX = 10, kY = 10, kW = 80, kH = 24;
constexpr int kInsideX = kX + kW / 2, kInsideY = kY + kH / 2;
constexpr int kFarX = 200, kFarY = 100;  // on the parent, away from the button

const Pixel kWhite = screen_pixel(RGB(255, 255, 255));
const Pixel kBlack = screen_pixel(RGB(0, 0, 0));
const Pixel kFace = screen_pixel(GetSysColor(COLOR_BTNFACE));
const Pixel kShadow = screen_pixel(GetSysColor(COLOR_BTNSHADOW));
const Pixel kGrey = screen_pixel(GetSysColor(COLOR_GRAYTEXT));

LPARAM Clicked(HWND button) {
    return MAKELPARAM(button, BN_CLICKED);
}

TEST(ButtonControlTest, ClicksAndSpaceNotifyTheParent) {
    using Script = std::function<void(ControlScreen&, HWND)>;
    const Script click = [](ControlScreen& s, HWND) { s.click(10, kInsideX, kInsideY); };
    const Script two_clicks = [](ControlScreen& s, HWND) {
        s.click(10, kInsideX, kInsideY);
        s.click(1000, kInsideX, kInsideY);
    };
    const Script release_outside = [](ControlScreen& s, HWND) {
        s.run().button_down(10, kInsideX, kInsideY);
        s.run().mouse_move(20, kFarX, kFarY);
        s.run().button_up(30, kFarX, kFarY);
    };
    const Script out_and_back = [](ControlScreen& s, HWND) {
        s.run().button_down(10, kInsideX, kInsideY);
        s.run().mouse_move(20, kFarX, kFarY);
        s.run().mouse_move(30, kInsideX + 5, kInsideY);
        s.run().button_up(40, kInsideX + 5, kInsideY);
    };
    const Script space = [](ControlScreen& s, HWND button) {
        SetFocus(button);
        s.run().key_down(10, VK_SPACE, ' ');
        s.run().key_up(20, VK_SPACE);
    };
    const Script space_unfocused = [](ControlScreen& s, HWND) {
        s.run().key_down(10, VK_SPACE, ' ');
        s.run().key_up(20, VK_SPACE);
    };
    struct Case {
        const char* name;
        DWORD style;
        bool disabled;
        Script script;
        std::vector<int> checks_told;  // BM_GETCHECK as each BN_CLICKED arrives
        int checked_after;
    };
    const Case cases[] = {
        {"push button clicked", BS_PUSHBUTTON, false, click, {0}, 0},
        {"default button clicked", BS_DEFPUSHBUTTON, false, click, {0}, 0},
        {"released outside", BS_PUSHBUTTON, false, release_outside, {}, 0},
        {"left and came back", BS_PUSHBUTTON, false, out_and_back, {0}, 0},
        {"space on the focus", BS_PUSHBUTTON, false, space, {0}, 0},
        {"space elsewhere", BS_PUSHBUTTON, false, space_unfocused, {}, 0},
        {"disabled", BS_PUSHBUTTON, true, click, {}, 0},
        {"auto check box toggles first", BS_AUTOCHECKBOX, false, click, {1}, 1},
        {"auto check box twice", BS_AUTOCHECKBOX, false, two_clicks, {1, 0}, 0},
        {"auto check box by space", BS_AUTOCHECKBOX, false, space, {1}, 1},
        {"check box leaves it to the parent", BS_CHECKBOX, false, two_clicks, {0, 0}, 0},
        {"group box", BS_GROUPBOX, false, click, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlScreen screen;
        std::vector<int> checks_told;
        register_recorder([&](const LoggedMessage& m) -> std::optional<LRESULT> {
            if (m.message == WM_COMMAND)
                checks_told.push_back(static_cast<int>(
                    SendMessage(LOWORD(static_cast<DWORD>(m.lParam)), BM_GETCHECK, 0, 0)));
            return std::nullopt;
        });
        HWND button = screen.add("button", "Press", c.style, kId, kX, kY, kW, kH);
        if (c.disabled)
            EnableWindow(button, FALSE);
        message_log().clear();
        c.script(screen, button);
        screen.pump();
        std::vector<Expected> want(c.checks_told.size(),
                                   Expected{WM_COMMAND, kId, Clicked(button)});
        EXPECT_SEQUENCE(screen.commands(), want);
        EXPECT_EQ(checks_told, c.checks_told);
        EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), c.checked_after);
        EXPECT_EQ(GetCapture(), 0) << "the capture is released";
    }
}

TEST(ButtonControlTest, ClickTakesTheFocusAndShowsIt) {
    ControlScreen screen;
    HWND button = screen.add("button", "Focus", BS_PUSHBUTTON, kId, kX, kY, kW, kH);
    const Ink before = screen.ink(kX + 4, kY + 4, kX + kW - 4, kY + kH - 4, kFace);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & 0x0008, 0);
    screen.click(10, kInsideX, kInsideY);
    screen.pump();
    EXPECT_EQ(GetFocus(), button);
    EXPECT_NE(SendMessage(button, BM_GETSTATE, 0, 0) & 0x0008, 0);
    // The dotted rectangle goes round the text, outside its ink on every side.
    const Ink after = screen.ink(kX + 3, kY + 3, kX + kW - 3, kY + kH - 3, kFace);
    ASSERT_FALSE(before.empty());
    EXPECT_LT(after.left, before.left);
    EXPECT_LT(after.top, before.top);
    EXPECT_GT(after.right, before.right);
    EXPECT_GT(after.bottom, before.bottom);
}

TEST(ButtonControlTest, DialogCodesFollowTheStyle) {
    struct Case {
        DWORD style;
        LRESULT code;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_CHECKBOX, DLGC_BUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    ControlScreen screen;
    for (const Case& c : cases) {
        HWND button = screen.add("button", "", c.style, kId, kX, kY, kW, kH);
        EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), c.code) << "style " << c.style;
        DestroyWindow(button);
    }
    // The dialog manager moves the default look from button to button.
    HWND button = screen.add("button", "", BS_PUSHBUTTON, kId, kX, kY, kW, kH);
    SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    SendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
}

// The second ring of pixels in from the edge: black on the default button, the raised face's
// light and shadow on any other.
void ExpectBorder(const ControlScreen& screen, int x, bool heavy) {
    SCOPED_TRACE(heavy ? "default button" : "push button");
    const int middle = kY + kH / 2;
    // The outer frame is black with its corners cut, whatever the kind.
    EXPECT_EQ(screen.pixel(x, kY), kWhite);
    EXPECT_EQ(screen.pixel(x + kW - 1, kY + kH - 1), kWhite);
    EXPECT_EQ(screen.pixel(x, middle), kBlack);
    EXPECT_EQ(screen.pixel(x + kW - 1, middle), kBlack);
    EXPECT_EQ(screen.pixel(x + kW / 2, kY), kBlack);
    EXPECT_EQ(screen.pixel(x + kW / 2, kY + kH - 1), kBlack);
    EXPECT_EQ(screen.pixel(x + 1, middle), heavy ? kBlack : kWhite);
    EXPECT_EQ(screen.pixel(x + kW / 2, kY + 1), heavy ? kBlack : kWhite);
    EXPECT_EQ(screen.pixel(x + kW - 2, middle), heavy ? kBlack : kShadow);
    EXPECT_EQ(screen.pixel(x + kW / 2, kY + kH - 2), heavy ? kBlack : kShadow);
}

TEST(ButtonControlTest, DefaultButtonHasTheHeavierBorder) {
    ControlScreen screen;
    constexpr int kSecondX = 120;
    HWND push = screen.add("button", "OK", BS_PUSHBUTTON, 1, kX, kY, kW, kH);
    HWND def = screen.add("button", "Cancel", BS_DEFPUSHBUTTON, 2, kSecondX, kY, kW, kH);
    ExpectBorder(screen, kX, false);
    ExpectBorder(screen, kSecondX, true);
    SendMessage(def, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessage(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    screen.pump();
    ExpectBorder(screen, kX, true);
    ExpectBorder(screen, kSecondX, false);
}

TEST(ButtonControlTest, PressedButtonSinksWithItsText) {
    ControlScreen screen;
    HWND button = screen.add("button", "Sink", BS_PUSHBUTTON, kId, kX, kY, kW, kH);
    auto text_ink = [&] { return screen.ink(kX + 4, kY + 4, kX + kW - 4, kY + kH - 4, kFace); };
    const Ink raised = text_ink();
    EXPECT_EQ(screen.pixel(kX + 1, kY + kH / 2), kWhite);
    SendMessage(button, BM_SETSTATE, TRUE, 0);
    EXPECT_NE(SendMessage(button, BM_GETSTATE, 0, 0) & 0x0004, 0);
    const Ink pressed = text_ink();
    EXPECT_EQ(screen.pixel(kX + 1, kY + kH / 2), kShadow);
    EXPECT_EQ(screen.pixel(kX + kW - 2, kY + kH / 2), kFace);
    EXPECT_EQ(pressed.left, raised.left + 1);
    EXPECT_EQ(pressed.top, raised.top + 1);
    EXPECT_EQ(pressed.count, raised.count);
    SendMessage(button, BM_SETSTATE, FALSE, 0);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & 0x0004, 0);
    EXPECT_EQ(screen.pixel(kX + 1, kY + kH / 2), kWhite);
    // Held down by the mouse it looks the same, until the button is let go.
    screen.run().button_down(10, kInsideX, kInsideY);
    screen.pump();
    EXPECT_EQ(screen.pixel(kX + 1, kY + kH / 2), kShadow);
    screen.run().button_up(20, kInsideX, kInsideY);
    screen.pump();
    EXPECT_EQ(screen.pixel(kX + 1, kY + kH / 2), kWhite);
}

TEST(ButtonControlTest, CheckBoxShowsItsStateBesideItsText) {
    ControlScreen screen;
    HWND box = screen.add("button", "Check", BS_CHECKBOX, kId, kX, kY, kW, kH);
    const int top = kY + (kH - 13) / 2;
    // A 13 x 13 square with a black border, white inside, its text to the right.
    EXPECT_EQ(screen.count(kX, top, kX + 13, top + 13, kBlack), 4 * 12);
    EXPECT_EQ(screen.pixel(kX + 6, top + 6), kWhite);
    const Ink text = screen.ink(kX + 13, kY, kX + kW, kY + kH, kWhite);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(screen.ink(kX + kW, 0, ControlScreen::kWidth, ControlScreen::kHeight, kWhite).count,
              0);
    SendMessage(box, BM_SETCHECK, 1, 0);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), 1);
    EXPECT_NE(SendMessage(box, BM_GETSTATE, 0, 0) & 0x0003, 0);
    // An X from corner to corner of the inside.
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(screen.pixel(kX + 1 + k, top + 1 + k), kBlack) << k;
        EXPECT_EQ(screen.pixel(kX + 11 - k, top + 1 + k), kBlack) << k;
    }
    EXPECT_EQ(screen.pixel(kX + 6, top + 2), kWhite);
    SendMessage(box, BM_SETCHECK, 0, 0);
    EXPECT_EQ(screen.pixel(kX + 6, top + 6), kWhite);
    EXPECT_EQ(screen.count(kX, top, kX + 13, top + 13, kBlack), 4 * 12);
}

TEST(ButtonControlTest, GroupBoxSetsItsTitleIntoTheFrame) {
    ControlScreen screen;
    constexpr int kGw = 150, kGh = 80;
    constexpr int kInX = kX + 20, kInY = kY + 40;
    screen.add("static", "In", SS_LEFT, 1, kInX, kInY, 40, 20);
    ASSERT_FALSE(screen.ink(kInX, kInY, kInX + 40, kInY + 20, kWhite).empty());
    screen.add("button", "Group", BS_GROUPBOX, kId, kX, kY, kGw, kGh);
    // The left edge runs from the frame line down to the bottom.
    int line = kY;
    while (line < kY + kGh && screen.pixel(kX, line) != kBlack) ++line;
    ASSERT_LT(line, kY + kGh / 2);
    for (int y = line; y < kY + kGh; ++y) EXPECT_EQ(screen.pixel(kX, y), kBlack) << y;
    for (int x = kX; x < kX + kGw; ++x) EXPECT_EQ(screen.pixel(x, kY + kGh - 1), kBlack) << x;
    EXPECT_EQ(screen.pixel(kX + 3, line), kBlack);
    EXPECT_EQ(screen.pixel(kX + kGw - 3, line), kBlack);
    // The title sits across the line, inside the box, in a gap of the line.
    const Ink title = screen.ink(kX + 1, kY, kX + kGw - 1, line, kWhite);
    ASSERT_FALSE(title.empty());
    EXPECT_GT(title.left, kX + 3);
    const int span = title.right - title.left;
    EXPECT_LT(screen.count(title.left, line, title.right, line + 1, kBlack), span);
    // The inside belongs to the controls in the group: painting the box leaves them be.
    EXPECT_FALSE(screen.ink(kInX, kInY, kInX + 40, kInY + 20, kWhite).empty());
}

TEST(DisabledControlTest, TextTurnsGrey) {
    struct Case {
        const char* name;
        const char* class_name;
        DWORD style;
        int text_left;  // where the text's part of the control starts, from its left edge
        int inset;      // what of the edges belongs to the frame
        Pixel background;
    };
    const Case cases[] = {
        {"push button", "button", BS_PUSHBUTTON, 4, 4, kFace},
        {"check box", "button", BS_AUTOCHECKBOX, 14, 0, kWhite},
        {"static", "static", SS_LEFT, 0, 0, kWhite},
        {"edit", "edit", ES_LEFT, 0, 0, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlScreen screen;
        HWND control = screen.add(c.class_name, "Grey", c.style, kId, kX, kY, kW, kH);
        const int left = kX + c.text_left, top = kY + c.inset;
        const int right = kX + kW - c.inset, bottom = kY + kH - c.inset;
        EXPECT_GT(screen.count(left, top, right, bottom, kBlack), 0);
        EXPECT_EQ(screen.count(left, top, right, bottom, kGrey), 0);
        const Ink enabled = screen.ink(left, top, right, bottom, c.background);
        EnableWindow(control, FALSE);
        screen.pump();
        EXPECT_EQ(screen.count(left, top, right, bottom, kBlack), 0);
        EXPECT_EQ(screen.count(left, top, right, bottom, kGrey), enabled.count);
        // Disabled, it takes no clicks and so no focus.
        screen.click(10, kX + kW / 2, kY + kH / 2);
        screen.pump();
        EXPECT_NE(GetFocus(), control);
    }
}

}  // namespace
