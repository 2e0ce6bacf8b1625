// The caret and the raster calls it draws with: showing and hiding by count, blinking, its
// place in an edit, and that it leaves no stray pixels when its window is painted over,
// covered, uncovered or destroyed.
#include "user/caret.h"

#include <gtest/gtest.h>

#include "control_fixture.h"

using namespace morvelle::testing;

namespace {

constexpr int kX = 10, kY = 10, kW = 160, kH = 22;
constexpr Pixel kInverse = 0xFFFFFF;

const Pixel kWhite = screen_pixel(RGB(255, 255, 255));

// The blink timer, fired as a host fires it on the virtual clock.
void Blink(ControlScreen& screen) {
    ASSERT_TRUE(screen.run().platform().timers().fire_now(win16::detail::kCaretBlinkTimer));
    screen.run_until(GetTickCount() + 1);
}

// What differs between the screen now and a picture of it taken before, where every pixel
// that differs must be the inverse of what it was.
struct Change {
    Ink box;
    int not_inverted = 0;
};

Change ChangeFrom(const ControlScreen& screen, const Surface& before) {
    Change change;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const Pixel was = before.pixel(x, y), now = screen.pixel(x, y);
            if (was == now)
                continue;
            change.box.add(x, y);
            if (now != (was ^ kInverse))
                ++change.not_inverted;
        }
    return change;
}

void ExpectBlock(const Change& change, int left, int top, int width, int height) {
    EXPECT_EQ(change.box.left, left);
    EXPECT_EQ(change.box.top, top);
    EXPECT_EQ(change.box.right - change.box.left, width);
    EXPECT_EQ(change.box.bottom - change.box.top, height);
    EXPECT_EQ(change.box.count, width * height);
    EXPECT_EQ(change.not_inverted, 0);
}

TEST(CaretTest, ShowsWhenEveryHideIsUndone) {
    ControlScreen screen;
    HWND window = screen.parent();
    const Surface before = screen.run().screen().clone();
    ASSERT_TRUE(CreateCaret(window, 0, 2, 8));
    SetCaretPos(20, 30);
    EXPECT_TRUE(ChangeFrom(screen, before).box.empty()) << "a new caret is hidden";
    ShowCaret(window);
    ExpectBlock(ChangeFrom(screen, before), 20, 30, 2, 8);
    HideCaret(window);
    HideCaret(window);
    EXPECT_TRUE(ChangeFrom(screen, before).box.empty());
    ShowCaret(window);
    EXPECT_TRUE(ChangeFrom(screen, before).box.empty()) << "one hide is left";
    ShowCaret(window);
    ShowCaret(window);  // a show too many changes nothing
    ExpectBlock(ChangeFrom(screen, before), 20, 30, 2, 8);
    HideCaret(window + 2);  // another window's call is not this caret's
    ExpectBlock(ChangeFrom(screen, before), 20, 30, 2, 8);
    SetCaretPos(50, 40);
    ExpectBlock(ChangeFrom(screen, before), 50, 40, 2, 8);
    DestroyCaret();
    EXPECT_TRUE(ChangeFrom(screen, before).box.empty());
    ShowCaret(window);
    EXPECT_TRUE(ChangeFrom(screen, before).box.empty());
    EXPECT_FALSE(CreateCaret(window + 2, 0, 2, 8)) << "no such window";
}

TEST(CaretTest, BlinksWhenItsTimerComes) {
    ControlScreen screen;
    HWND window = screen.parent();
    const Surface before = screen.run().screen().clone();
    CreateCaret(window, 0, 1, 10);
    SetCaretPos(5, 5);
    ShowCaret(window);
    // On the virtual clock the caret stays shown however long the run waits.
    screen.run_until(GetTickCount() + 5000);
    ExpectBlock(ChangeFrom(screen, before), 5, 5, 1, 10);
    for (int blink = 1; blink <= 4; ++blink) {
        SCOPED_TRACE(blink);
        Blink(screen);
        if (blink % 2 == 0)
            ExpectBlock(ChangeFrom(screen, before), 5, 5, 1, 10);
        else
            EXPECT_TRUE(ChangeFrom(screen, before).box.empty());
    }
    // Hidden, it does not blink back.
    HideCaret(window);
    Blink(screen);
    EXPECT_TRUE(ChangeFrom(screen, before).box.empty());
}

TEST(CaretTest, AFocusedEditLetsAnIdleRunEnd) {
    ControlScreen screen;
    HWND edit = screen.add("edit", "abc", ES_LEFT, 1, kX, kY, kW, kH);
    SetFocus(edit);
    // The loop ends when the idle handler posts WM_QUIT: the blink does not keep it going.
    MSG msg{};
    int taken = 0;
    while (GetMessage(&msg, 0, 0, 0) && taken < 1000) {
        DispatchMessage(&msg);
        ++taken;
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(GetFocus(), edit);
}

TEST(CaretTest, EditShowsItAtTheInsertionPoint) {
    ControlScreen screen;
    HWND edit = screen.add("edit", "abc", ES_LEFT, 1, kX, kY, kW, kH);
    const Surface unfocused = screen.run().screen().clone();
    const Ink text = screen.ink(kX, kY, kX + kW, kY + kH, kWhite);
    SetFocus(edit);
    Change at_start = ChangeFrom(screen, unfocused);
    EXPECT_EQ(at_start.box.right - at_start.box.left, 1);
    EXPECT_LE(at_start.box.left, text.left);
    EXPECT_LE(at_start.box.top, text.top);
    EXPECT_GE(at_start.box.bottom, text.bottom);
    EXPECT_EQ(at_start.not_inverted, 0);
    screen.type(10, "[End]");
    screen.pump();
    Change at_end = ChangeFrom(screen, unfocused);
    EXPECT_EQ(at_end.box.right - at_end.box.left, 1);
    EXPECT_GE(at_end.box.left, text.right);
    EXPECT_EQ(at_end.box.count, at_start.box.count);
    SetFocus(screen.parent());
    EXPECT_TRUE(ChangeFrom(screen, unfocused).box.empty());
}

TEST(CaretTest, LeavesNoStrayPixelsWhenItsWindowIsPaintedOverOrCovered) {
    ControlScreen screen;
    register_saving_class();
    // The parent keeps the activation, so a window shown over the edit leaves it the focus.
    register_recorder([](const LoggedMessage& m) -> std::optional<LRESULT> {
        if (m.message == WM_NCACTIVATE && m.wParam == 0)
            return 0;
        return std::nullopt;
    });
    HWND edit = screen.add("edit", "abc", ES_LEFT, 1, kX, kY, kW, kH);
    const Surface unfocused = screen.run().screen().clone();
    SetFocus(edit);
    const Change caret = ChangeFrom(screen, unfocused);
    ASSERT_EQ(caret.box.right - caret.box.left, 1);
    const int height = caret.box.bottom - caret.box.top;
    // At every moment the screen shows the edit as it is without the focus, or that with one
    // whole caret on it.
    auto expect_clean = [&](const char* after) {
        SCOPED_TRACE(after);
        const Change change = ChangeFrom(screen, unfocused);
        if (change.box.empty())
            return;
        ExpectBlock(change, caret.box.left, caret.box.top, 1, height);
    };
    auto blink_through = [&](const char* after) {
        for (int blink = 0; blink < 3; ++blink) {
            Blink(screen);
            expect_clean(after);
        }
    };
    const char* kCovers[] = {"Recorder", "SavesBits"};
    for (const char* cover : kCovers) {
        for (int blinks_before : {0, 1}) {
            SCOPED_TRACE(std::string(cover) + (blinks_before ? " while off" : " while on"));
            for (int i = 0; i < blinks_before; ++i) Blink(screen);
            InvalidateRect(edit, nullptr, TRUE);
            screen.pump();
            expect_clean("painted");
            blink_through("painted");
            // Over the top half of the caret, while it blinks once.
            HWND over = CreateWindowEx(0, cover, "", WS_POPUP | WS_VISIBLE, kX, kY, 20,
                                       caret.box.top - kY + height / 2, 0, 0, 0, nullptr);
            screen.pump();
            ASSERT_EQ(GetFocus(), edit);
            Blink(screen);
            DestroyWindow(over);
            screen.pump();
            // A window that puts back its bits may show the caret as it was until the next
            // blink, which paints the edit afresh.
            Blink(screen);
            expect_clean("uncovered");
            blink_through("uncovered");
        }
    }
    SetFocus(screen.parent());
    screen.pump();
    EXPECT_TRUE(ChangeFrom(screen, unfocused).box.empty());
}

TEST(CaretTest, GoesWithItsWindow) {
    ControlScreen screen;
    const Surface empty = screen.run().screen().clone();
    const size_t timers_before = screen.run().platform().timers().size();
    HWND edit = screen.add("edit", "abc", ES_LEFT, 1, kX, kY, kW, kH);
    SetFocus(edit);
    EXPECT_EQ(screen.run().platform().timers().size(), timers_before + 1) << "the blink";
    DestroyWindow(edit);
    screen.pump();
    EXPECT_EQ(screen.run().platform().timers().size(), timers_before);
    EXPECT_TRUE(ChangeFrom(screen, empty).box.empty());
    screen.run_until(GetTickCount() + 2000);
    EXPECT_TRUE(ChangeFrom(screen, empty).box.empty());
}

TEST(RasterTest, PatBltAndInvertRectPaintOnlyTheirRectangle) {
    ControlScreen screen;
    HDC memory = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 6, 4);  // black
    HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old_brush = SelectObject(memory, red);
    auto picture = [&] {
        std::string rows;
        for (int y = 0; y < 4; ++y, rows += '/')
            for (int x = 0; x < 6; ++x) {
                const COLORREF c = GetPixel(memory, x, y);
                rows += c == RGB(0, 0, 0)         ? '.'
                        : c == RGB(255, 0, 0)     ? 'r'
                        : c == RGB(0, 255, 255)   ? 'c'
                        : c == RGB(255, 255, 255) ? 'w'
                                                  : '?';
            }
        return rows;
    };
    EXPECT_TRUE(PatBlt(memory, 1, 1, 3, 2, PATCOPY));
    EXPECT_EQ(picture(), "....../.rrr../.rrr../....../");
    EXPECT_TRUE(PatBlt(memory, 0, 0, 6, 4, DSTINVERT));
    EXPECT_EQ(picture(), "wwwwww/wcccww/wcccww/wwwwww/");
    const RECT all{0, 0, 6, 4};
    InvertRect(memory, &all);
    EXPECT_EQ(picture(), "....../.rrr../.rrr../....../");
    // Nothing for an empty or negative size, or an operation PatBlt does not know.
    EXPECT_TRUE(PatBlt(memory, 0, 0, 0, 4, DSTINVERT));
    EXPECT_TRUE(PatBlt(memory, 3, 3, -2, -2, DSTINVERT));
    EXPECT_FALSE(PatBlt(memory, 0, 0, 6, 4, SRCCOPY));
    EXPECT_EQ(picture(), "....../.rrr../.rrr../....../");
    EXPECT_TRUE(PatBlt(memory, 4, 2, 9, 9, WHITENESS));
    EXPECT_TRUE(PatBlt(memory, 1, 1, 1, 1, BLACKNESS));
    EXPECT_EQ(picture(), "....../..rr../.rrrww/....ww/");
    SelectObject(memory, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(PatBlt(memory, 0, 0, 6, 4, PATCOPY));
    EXPECT_EQ(picture(), "....../..rr../.rrrww/....ww/");
    SelectObject(memory, old_brush);
    SelectObject(memory, old_bitmap);
    DeleteObject(red);
    DeleteObject(bitmap);
    DeleteDC(memory);

    // A window's context inverts only the window's own visible part.
    HWND child = screen.add("static", "", SS_LEFT, 1, 20, 20, 10, 10);
    const Surface before = screen.run().screen().clone();
    HDC dc = GetDC(child);
    const RECT beyond{-5, -5, 5, 5};
    InvertRect(dc, &beyond);
    ReleaseDC(child, dc);
    ExpectBlock(ChangeFrom(screen, before), 20, 20, 5, 5);
}

}  // namespace
