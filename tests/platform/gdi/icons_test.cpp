// Icons through the API: the system's icons and a program's own, drawn through their masks and
// clipped to a window's visible part.
#include <gtest/gtest.h>

#include <array>

#include "support/headless_run.h"
#include "tests/platform/gdi/paper.h"

using namespace morvelle::testing;

namespace {

constexpr int kSize = 32;

TEST(IconTest, SystemIconsAreSharedAndDistinct) {
    HeadlessRun run;
    const LPCSTR names[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
    std::vector<HICON> handles;
    for (LPCSTR name : names) {
        HICON icon = LoadIcon(0, name);
        ASSERT_NE(icon, 0);
        EXPECT_EQ(LoadIcon(0, name), icon) << "the same icon every time";
        for (HICON other : handles) EXPECT_NE(other, icon);
        handles.push_back(icon);
    }
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(32517)), 0);
    EXPECT_EQ(LoadIcon(0, "IDI_HAND"), 0) << "icons are named by number";
    EXPECT_EQ(LoadIcon(0x0FFE, IDI_HAND), 0) << "not an instance";
}

// An icon whose every pixel says what it should become: the left half opaque in colours of its
// own, the right half showing through, inverted where its colour is white.
struct ProgramIcon {
    std::array<COLORREF, kSize * kSize> pixels{};
    std::array<uint8_t, kSize * kSize / 8> mask{};
    ProgramIcon() {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool through = x >= 16;
                if (through)
                    mask[(y * kSize + x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                pixels[y * kSize + x] =
                    through ? (y % 4 == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0))
                            : RGB(static_cast<BYTE>(x * 8), static_cast<BYTE>(y * 8), 77);
            }
    }
};

TEST(IconTest, ProgramIconIsDrawnThroughItsMask) {
    HeadlessRun run;
    static const ProgramIcon picture;
    static const ICONRESOURCE icons[] = {{102, picture.pixels.data(), picture.mask.data()}};
    static const RESOURCEMODULE resources{nullptr, 0, nullptr, 0, icons, 1};
    HINSTANCE instance = run.platform().modules().add_instance(resources);
    HICON icon = LoadIcon(instance, MAKEINTRESOURCE(102));
    ASSERT_NE(icon, 0);
    EXPECT_EQ(LoadIcon(instance, MAKEINTRESOURCE(103)), 0);
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(102)), 0) << "not one of the system's";

    Paper paper(run.platform(), 50, 45);
    paper.pattern();
    const Surface before = paper.surface().clone();
    ASSERT_TRUE(DrawIcon(paper.dc, 7, 9, icon));
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) {
            const int ix = x - 7, iy = y - 9;
            Pixel want = before.pixel(x, y);
            if (ix >= 0 && iy >= 0 && ix < kSize && iy < kSize) {
                if (ix < 16)
                    want = win16::detail::rgb_pixel(static_cast<uint8_t>(ix * 8),
                                                    static_cast<uint8_t>(iy * 8), 77);
                else if (iy % 4 == 0)
                    want ^= 0xFFFFFF;
            }
            ASSERT_EQ(paper.surface().pixel(x, y), want) << x << "," << y;
        }
    EXPECT_FALSE(DrawIcon(paper.dc, 0, 0, 0));
    EXPECT_FALSE(DrawIcon(paper.dc, 0, 0, static_cast<HICON>(icon + 2)));
}

// The pictures are ours; what must hold is that each looks its part and leaves its corners,
// outside the round or triangular sign, showing the screen.
TEST(IconTest, SystemPicturesLookTheirPart) {
    HeadlessRun run;
    Paper paper(run.platform(), kSize, kSize);
    auto draw = [&](LPCSTR name) {
        paper.pattern();
        const Surface before = paper.surface().clone();
        EXPECT_TRUE(DrawIcon(paper.dc, 0, 0, LoadIcon(0, name)));
        for (auto [x, y] :
             {std::pair{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}})
            EXPECT_EQ(paper.surface().pixel(x, y), before.pixel(x, y)) << x << "," << y;
    };
    draw(IDI_HAND);
    EXPECT_GT(paper.count(0xFF0000), 300) << "a red sign";
    EXPECT_GT(paper.count(kWhite), 30) << "with a white mark";
    draw(IDI_EXCLAMATION);
    EXPECT_GT(paper.count(0xFFFF00), 200) << "a yellow sign";
    EXPECT_GT(paper.count(kBlack), 40) << "with a black mark";
}

TEST(IconTest, DrawIconIsClippedToTheWindowsVisiblePart) {
    Surface white(60, 50);
    std::fill_n(white.data(), white.pixel_count(), kWhite);
    HeadlessRun run(HeadlessRun::Options{60, 50, 0}, std::move(white));
    WNDCLASS window_class{};
    window_class.lpfnWndProc = DefWindowProc;
    window_class.lpszClassName = "Plain";
    RegisterClass(&window_class);
    HWND below =
        CreateWindowEx(0, "Plain", "", WS_POPUP | WS_VISIBLE, 10, 10, 40, 30, 0, 0, 0, nullptr);
    CreateWindowEx(WS_EX_TOPMOST, "Plain", "", WS_POPUP | WS_VISIBLE, 20, 0, 10, 50, 0, 0, 0,
                   nullptr);
    HDC dc = GetDC(below);
    ASSERT_TRUE(DrawIcon(dc, 0, 0, LoadIcon(0, IDI_HAND)));
    ReleaseDC(below, dc);
    int changed = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool drawable = x >= 10 && x < 42 && y >= 10 && y < 40 && !(x >= 20 && x < 30);
            if (!drawable)
                ASSERT_EQ(run.screen().pixel(x, y), kWhite) << x << "," << y;
            else if (run.screen().pixel(x, y) != kWhite)
                ++changed;
        }
    EXPECT_GT(changed, 200);
}

}  // namespace
