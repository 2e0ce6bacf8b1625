// The "static" class: aligned and wrapped text kept inside the control, '&' prefixes, icons,
// and that it asks for no keys and takes no focus.
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "user/controls/controls.h"

using namespace morvelle::testing;

namespace {

constexpr int kId = 5;
// The control covers x 20 to 180 and y 20 to 60, right and bottom excluded, in parent and screen
// coordinates alike.
constexpr int kX = 20, kY = 20, kW = 160, kH = 40;

const Pixel kWhite = screen_pixel(RGB(255, 255, 255));
const Pixel kBlack = screen_pixel(RGB(0, 0, 0));

// How many bands of rows with ink, separated by rows without, a rectangle holds.
int LinesOfText(const ControlScreen& screen, int left, int top, int right, int bottom) {
    int lines = 0;
    bool in_line = false;
    for (int y = top; y < bottom; ++y) {
        const bool ink = !screen.ink(left, y, right, y + 1, kWhite).empty();
        // Only the first inked row after a blank one counts: ink, ink, blank, ink gives 2.
        if (ink && !in_line)
            ++lines;
        in_line = ink;
    }
    return lines;
}

TEST(StaticControlTest, AlignsItsTextInsideItself) {
    struct Case {
        const char* name;
        DWORD style;
    };
    const Case cases[] = {{"left", SS_LEFT}, {"centre", SS_CENTER}, {"right", SS_RIGHT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlScreen screen;
        screen.add("static", "Label", c.style, kId, kX, kY, kW, kH);
        // The whole screen is searched, not just the control, so text drawn outside it fails the
        // bounds below. No pump is needed because add() has painted already.
        const Ink text = screen.ink(0, 0, ControlScreen::kWidth, ControlScreen::kHeight, kWhite);
        // An empty Ink is all zeros, and the distances below would mean nothing.
        ASSERT_FALSE(text.empty());
        EXPECT_GE(text.left, kX);
        EXPECT_LE(text.right, kX + kW);
        EXPECT_GE(text.top, kY);
        EXPECT_LE(text.bottom, kY + kH);
        // The free pixels on either side of the text. Left alignment wants at most 2 on the left
        // and more than 80 of the 160 on the right, and right alignment the reverse; centred text
        // may differ by 3 between the sides, as an odd remainder cannot be split evenly.
        const int room_left = text.left - kX, room_right = kX + kW - text.right;
        if (c.style == SS_LEFT) {
            EXPECT_LE(room_left, 2);
            EXPECT_GT(room_right, kW / 2);
        }
        if (c.style == SS_RIGHT) {
            EXPECT_LE(room_right, 2);
            EXPECT_GT(room_left, kW / 2);
        }
        if (c.style == SS_CENTER) {
            EXPECT_LE(std::abs(room_left - room_right), 3);
        }
        EXPECT_LT(text.top - kY, kY + kH - text.bottom) << "text starts at the top";
    }
}

// GetTextExtent packs the width in the low word and the height in the high word. It measures in
// the font of a fresh screen DC, so the result fits a static only as long as that draws in the
// same font.
int TextWidth(const char* text) {
    HDC dc = GetDC(0);
    const int width = LOWORD(GetTextExtent(dc, text, lstrlen(text)));
    ReleaseDC(0, dc);
    return width;
}

TEST(StaticControlTest, WrapsAtWordsAndLineFeeds) {
    ControlScreen screen;
    // Just wide enough for the longest word: no two words fit on a line.
    const int narrow = TextWidth("three") + 4;
    // Checks what the narrow case rests on: "one two", the pair with the fewest letters, is
    // already too wide, so four words must take four lines.
    ASSERT_GT(TextWidth("one two"), narrow);
    struct Case {
        const char* text;
        int width;
        int lines;
    };
    const Case cases[] = {
        {"one two three four", 200, 1},
        {"one two three four", narrow, 4},
        {"one\ntwo", 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND label = screen.add("static", c.text, SS_LEFT, kId, 10, 10, c.width, 100);
        // The label from the case before must be gone by now, since ink is counted over the whole
        // screen.
        EXPECT_EQ(LinesOfText(screen, 0, 0, ControlScreen::kWidth, ControlScreen::kHeight),
                  c.lines);
        EXPECT_TRUE(
            screen.ink(10 + c.width, 0, ControlScreen::kWidth, ControlScreen::kHeight, kWhite)
                .empty())
            << "nothing beyond the right edge";
        // All the cases share one screen. The label is destroyed and the parent repainted before
        // the next one, or old text would be counted again.
        DestroyWindow(label);
        screen.pump();
    }
}

TEST(StaticControlTest, AmpersandUnderlinesTheNextCharacter) {
    ControlScreen screen;
    // Two statics of the same size, 100 pixels apart, so their ink can be compared by its distance
    // from each one's own left edge.
    screen.add("static", "W", SS_LEFT, 1, 10, 10, 60, 30);
    screen.add("static", "&W", SS_LEFT, 2, 110, 10, 60, 30);
    const Ink plain = screen.ink(10, 10, 70, 40, kWhite);
    const Ink marked = screen.ink(110, 10, 170, 40, kWhite);
    ASSERT_FALSE(plain.empty());
    // No '&' is drawn: the same letter at the same place, with a line below it.
    EXPECT_EQ(marked.left - 110, plain.left - 10);
    EXPECT_EQ(marked.top, plain.top);
    EXPECT_GT(marked.bottom, plain.bottom);
    // The bottom of an Ink is one past its last row, so this is the lowest row with ink. It must
    // hold about as many black pixels as the letter is wide, which a descending part of a letter
    // would not.
    const int underline = marked.bottom - 1;
    EXPECT_GE(screen.count(110, underline, 170, underline + 1, kBlack),
              plain.right - plain.left - 2);
}

TEST(StaticControlTest, ShowsTheIconItIsGiven) {
    ControlScreen screen;
    const HICON hand = LoadIcon(0, IDI_HAND);
    const HICON exclamation = LoadIcon(0, IDI_EXCLAMATION);
    ASSERT_NE(hand, 0);
    // An icon static's text names its icon, by number.
    HWND named = screen.add("static", "#32513", SS_ICON, 1, 10, 10, 32, 32);
    EXPECT_EQ(SendMessage(named, STM_GETICON, 0, 0), hand);
    HWND icon = screen.add("static", "", SS_ICON, 2, 100, 10, 32, 32);
    EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), 0);
    // STM_SETICON returns the icon it replaces: first 0, then the exclamation mark. After both
    // calls this static holds the hand, like the named one.
    EXPECT_EQ(SendMessage(icon, STM_SETICON, exclamation, 0), 0);
    EXPECT_EQ(SendMessage(icon, STM_SETICON, hand, 0), exclamation);
    // Lets the static repaint with the icon it was given after it was created.
    screen.pump();
    // Both show what DrawIcon draws on the parent's white at their top-left corner.
    HDC memory = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 32, 32);
    // The bitmap first in the DC is kept and put back at the end, because a bitmap cannot be
    // deleted while it is selected.
    HGDIOBJ old = SelectObject(memory, bitmap);
    // An icon lets the background show through where it is transparent, so the bitmap has to be
    // white like the parent before DrawIcon.
    PatBlt(memory, 0, 0, 32, 32, WHITENESS);
    DrawIcon(memory, 0, 0, hand);
    int differing = 0, coloured = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Pixel want = screen_pixel(GetPixel(memory, x, y));
            differing += screen.pixel(10 + x, 10 + y) != want;
            differing += screen.pixel(100 + x, 10 + y) != want;
            // Counts the pixels that the icon really changes. If DrawIcon drew nothing, the two
            // statics could match an empty white square.
            coloured += want != kWhite;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(coloured, 0);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

TEST(StaticControlTest, AsksForNoKeysAndTakesNoFocus) {
    ControlScreen screen;
    HWND label = screen.add("static", "Label", SS_LEFT, kId, kX, kY, kW, kH);
    EXPECT_EQ(SendMessage(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // Whatever has the focus, the click on the label must leave it there.
    const HWND before = GetFocus();
    screen.click(10, kX + 5, kY + 5);
    screen.pump();
    EXPECT_EQ(GetFocus(), before);
    EXPECT_TRUE(screen.commands().empty());
    // New text replaces the old, on the same background.
    const Ink old_text = screen.ink(kX, kY, kX + kW, kY + kH, kWhite);
    // The ink is read with no pump in between, so the static must repaint within this call. "I" is
    // narrower than "Label"; letters left over from the old text would keep both the count and the
    // right edge up.
    SetWindowText(label, "I");
    EXPECT_EQ(window_text(label), "I");
    const Ink new_text = screen.ink(kX, kY, kX + kW, kY + kH, kWhite);
    EXPECT_LT(new_text.count, old_text.count);
    EXPECT_LT(new_text.right, old_text.right);
}

TEST(StaticControlTest, PaintsOnTheBackgroundItsParentChooses) {
    using win16::detail::controls::CTLCOLOR_BTN;
    using win16::detail::controls::CTLCOLOR_STATIC;
    struct Case {
        const char* name;
        const char* class_name;
        DWORD style;
        WORD kind;  // the kind of control WM_CTLCOLOR names
        int text_left;
    };
    // 14 is where the reading starts in the check box, past the square it draws at its left, which
    // has colours of its own.
    const Case cases[] = {
        {"static", "static", SS_LEFT, CTLCOLOR_STATIC, 0},
        {"check box", "button", BS_CHECKBOX, CTLCOLOR_BTN, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlScreen screen;
        HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
        std::vector<WORD> asked;
        // The recorder must be in place before add(), which paints the control and so asks for its
        // colours before it returns. The answer does two things: the text colour is set in the DC
        // passed as wParam, and the returned brush paints the background.
        register_recorder([&](const LoggedMessage& m) -> std::optional<LRESULT> {
            if (m.message != WM_CTLCOLOR)
                return std::nullopt;
            // The high word of lParam is the kind of control asking.
            asked.push_back(HIWORD(static_cast<DWORD>(m.lParam)));
            SetTextColor(m.wParam, RGB(255, 0, 0));
            return green;
        });
        screen.add(c.class_name, "Colours", c.style, kId, kX, kY, kW, kH);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), c.kind);
        const int left = kX + c.text_left;
        // For the static this is 160 x 40 = 6400 pixels, for the check box 146 x 40 = 5840. Red
        // and green must add up to exactly this, so one pixel of any other colour, such as white
        // behind the letters, fails.
        const int area = (kX + kW - left) * kH;
        const int red = screen.count(left, kY, kX + kW, kY + kH, screen_pixel(RGB(255, 0, 0)));
        EXPECT_GT(red, 0);
        EXPECT_EQ(screen.count(left, kY, kX + kW, kY + kH, screen_pixel(RGB(0, 128, 0))),
                  area - red);
        DeleteObject(green);
    }
}

}  // namespace
