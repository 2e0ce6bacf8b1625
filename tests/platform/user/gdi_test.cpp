// GDI through the API: window contexts clipped to the visible part, memory contexts and their
// bitmaps, lines without their end point, pixels, and the counts that prove nothing leaks.
#include <gtest/gtest.h>

#include "gdi/gdi_objects.h"
#include "support/headless_run.h"
#include "support/message_log.h"

using namespace morvelle::testing;

namespace {

// Each test draws through device contexts on a headless screen of 16 by 8 pixels that starts out
// white. Most then compare what reached the screen, as a text picture or pixel by pixel. The
// fixture owns the run that holds the screen and provides the windows to draw in. Bitmaps follow a
// fixed order: they are selected into a memory context, used, replaced by the bitmap that was
// there first, and only then deleted.
constexpr Pixel kDesktopWhite = 0xFFFFFF;

struct GdiFixture : ::testing::Test {
    // The body runs once run is constructed, so the class is registered with the platform up and
    // before a test asks for a "Recorder" window.
    GdiFixture() : run(HeadlessRun::Options{16, 8, 0}, plain_desktop(16, 8, kDesktopWhite)) {
        register_recorder();
    }
    // A bare WS_POPUP has no caption or border, so context coordinates count from x, y: pixel (0,
    // 0) of a window at (2, 1) is screen pixel (2, 1).
    HWND window(int x, int y, int w, int h, DWORD ex = 0) {
        return CreateWindowEx(ex, "Recorder", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0,
                              nullptr);
    }
    // The screen as rows of '#' (black) and '.' (anything else).
    std::vector<std::string> picture() {
        std::vector<std::string> rows;
        for (int y = 0; y < run.screen().height(); ++y) {
            std::string row;
            for (int x = 0; x < run.screen().width(); ++x)
                row += run.screen().pixel(x, y) == 0 ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    HeadlessRun run;
};

TEST_F(GdiFixture, WindowContextDrawsOffsetToTheWindowAndClippedToItsVisiblePart) {
    HWND below = window(2, 1, 10, 6);
    window(6, 3, 4, 2, WS_EX_TOPMOST);  // covers part of the first
    HDC dc = GetDC(below);
    // The rectangle runs past the window on all four sides, so only clipping can keep the black
    // inside. BLACKNESS reads no source, hence the 0 for its context.
    BitBlt(dc, -5, -5, 100, 100, 0, 0, 0, BLACKNESS);
    ReleaseDC(below, dc);
    // The lower window spans columns 2 to 11 and rows 1 to 6; the topmost one leaves a hole at
    // columns 6 to 9 of rows 3 and 4.
    EXPECT_EQ(picture(), (std::vector<std::string>{
                             "................",
                             "..##########....",
                             "..##########....",
                             "..####....##....",
                             "..####....##....",
                             "..##########....",
                             "..##########....",
                             "................",
                         }));
}

TEST_F(GdiFixture, CopyWithinAClippedWindowReadsTheWholeSourceFirst) {
    HWND below = window(0, 0, 16, 8);
    window(6, 0, 2, 8, WS_EX_TOPMOST);  // splits the window's visible part in two
    Surface& screen = run.screen();
    // Odd columns of row 0 turn black. This comes after the windows are created, so nothing drawn
    // by showing them can overwrite the pattern.
    for (int x = 0; x < 16; ++x) screen.set_pixel(x, 0, x % 2 ? 0 : kDesktopWhite);
    HDC dc = GetDC(below);
    // Source and destination overlap in all but one row. Copying downwards row by row without a
    // buffer would carry row 0 on to row 7.
    BitBlt(dc, 0, 1, 16, 7, dc, 0, 0, SRCCOPY);  // every row takes the one above it, as it was
    ReleaseDC(below, dc);
    // Row 1 has the pattern; the rows below took the white rows above them, so the pattern did
    // not run down the screen. The covered columns kept their pixels.
    for (int y = 1; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            bool covered = x == 6 || x == 7;
            // For example (5, 1) must be black, (7, 1) white because it is covered, and (5, 2)
            // white because row 1 was still white when it was read.
            Pixel want = (y == 1 && !covered && x % 2) ? 0 : kDesktopWhite;
            ASSERT_EQ(screen.pixel(x, y), want) << x << "," << y;
        }
}

TEST_F(GdiFixture, HiddenWindowsContextReadsTheScreenButWritesNothing) {
    // Without WS_VISIBLE the window exists and has a context, but its visible part is empty.
    HWND hidden = CreateWindowEx(0, "Recorder", "", WS_POPUP, 0, 0, 16, 8, 0, 0, 0, nullptr);
    run.screen().set_pixel(3, 3, 0x123456);
    HDC dc = GetDC(hidden);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP copy = CreateCompatibleBitmap(dc, 16, 8);
    HGDIOBJ first = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, 16, 8, dc, 0, 0, SRCCOPY);
    // A Pixel has red in its high byte, a COLORREF in its low one, so 0x123456 on the screen comes
    // back as 0x563412.
    EXPECT_EQ(GetPixel(memory, 3, 3), RGB(0x12, 0x34, 0x56)) << "the desktop was read";
    EXPECT_EQ(GetPixel(dc, 3, 3), 0xFFFFFFFFu) << "nothing of a hidden window is visible";
    BitBlt(dc, 0, 0, 16, 8, 0, 0, 0, BLACKNESS);
    EXPECT_EQ(run.screen().pixel(0, 0), kDesktopWhite);
    // Putting the first bitmap back releases the copy, since DeleteObject refuses a bitmap that is
    // still selected.
    SelectObject(memory, first);
    DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(hidden, dc);
}

struct LineCase {
    int x0, y0, x1, y1;
    std::vector<std::string> rows;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class LineTest : public GdiFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, LinesLeaveOutTheirEndPoint) {
    const LineCase& c = GetParam();
    HWND w = window(0, 0, 16, 8);
    HDC dc = GetDC(w);
    // picture() marks only pixels of value 0, so the line has to be black to show up.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveTo(dc, c.x0, c.y0);
    LineTo(dc, c.x1, c.y1);
    ReleaseDC(w, dc);
    auto rows = picture();
    // Only as many rows as the case lists are compared; anything drawn below them goes unnoticed.
    rows.resize(c.rows.size());
    EXPECT_EQ(rows, c.rows);
}

// From 2 to 6 paints columns 2 to 5, while from 6 to 2 paints 6 down to 3. Equal ends paint
// nothing, and lines that leave the window are cut at columns 0 and 15.
INSTANTIATE_TEST_SUITE_P(
    Directions, LineTest,
    ::testing::Values(
        LineCase{2, 1, 6, 1, {"................", "..####.........."}},
        LineCase{6, 1, 2, 1, {"................", "...####........."}},
        LineCase{1,
                 0,
                 1,
                 3,
                 {".#..............", ".#..............", ".#..............", "................"}},
        LineCase{3,
                 3,
                 3,
                 3,
                 {"................", "................", "................", "................"}},
        LineCase{-4, 0, 3, 0, {"###............."}}, LineCase{12, 0, 40, 0, {"............####"}}));

TEST_F(GdiFixture, NullBrushPaintsNothingAndPixelsOutsideAreInvalid) {
    HWND w = window(0, 0, 16, 8);
    HDC dc = GetDC(w);
    RECT all{0, 0, 16, 8};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(run.screen(), plain_desktop(16, 8, kDesktopWhite));
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
    EXPECT_EQ(GetPixel(dc, 16, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(dc, -1, 0), 0xFFFFFFFFu);
    ReleaseDC(w, dc);
}

TEST_F(GdiFixture, MemoryContextsHoldOneBitmapAndCountWhatLives) {
    auto& gdi = run.platform().gdi();
    HWND w = window(0, 0, 16, 8);
    HDC screen = GetDC(w);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 3);
    // The two contexts are the window's and the memory one. The single object is the new bitmap;
    // the default bitmap in the memory context is not counted.
    EXPECT_EQ(gdi.live_contexts(), 2u);
    EXPECT_EQ(gdi.live_objects(), 1u);
    HGDIOBJ first = SelectObject(memory, bitmap);
    EXPECT_EQ(first, gdi.default_bitmap());
    HDC other = CreateCompatibleDC(screen);
    EXPECT_EQ(SelectObject(other, bitmap), 0) << "a bitmap is in one context at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap cannot be deleted";
    // Copy a screen pixel into the bitmap and back elsewhere.
    run.screen().set_pixel(1, 1, 0xABCDEF);
    BitBlt(memory, 0, 0, 4, 3, screen, 0, 0, SRCCOPY);
    // Screen pixel (1, 1) went to (1, 1) of the bitmap, so it lands at 10 + 1, 5 + 1.
    BitBlt(screen, 10, 5, 4, 3, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(run.screen().pixel(11, 6), 0xABCDEFu);
    EXPECT_EQ(SelectObject(memory, first), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_EQ(ReleaseDC(w, screen), 1);
    EXPECT_EQ(gdi.live_contexts(), 0u);
    EXPECT_EQ(gdi.live_objects(), 0u);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects ignore deletion";
    EXPECT_NE(GetStockObject(BLACK_PEN), 0);
}

TEST_F(GdiFixture, ZeroSizedBitmapIsOnePixelAndAbsurdOnesFail) {
    HWND w = window(0, 0, 16, 8);
    HDC screen = GetDC(w);
    HBITMAP none = CreateCompatibleBitmap(screen, 16, 0);
    ASSERT_NE(none, 0);
    // The width is 1 although 16 was asked for: one zero side shrinks both.
    EXPECT_EQ(run.platform().gdi().find_as<win16::detail::Bitmap>(none)->surface.width(), 1);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 30000, 30000), 0);
    DeleteObject(none);
    ReleaseDC(w, screen);
}

}  // namespace
