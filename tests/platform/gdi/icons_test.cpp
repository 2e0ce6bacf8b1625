// Icons through the API: the system's icons and a program's own, drawn through their masks and
// clipped to a window's visible part.
#include <gtest/gtest.h>
#include <vga_palette.h>

#include <array>
#include <set>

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

// The letters of a picture stand for the 16 VGA colours, one each.
TEST(IconTest, PictureLettersAreTheSixteenVgaColours) {
    const std::set<COLORREF> vga = {
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    std::set<COLORREF> colours;
    std::set<char> letters;
    for (const VGALETTER& entry : vgaLetters) {
        colours.insert(entry.colour);
        letters.insert(entry.letter);
    }
    EXPECT_EQ(colours, vga);
    EXPECT_EQ(letters.size(), 16u);
    EXPECT_EQ(letters.count('.'), 0u) << "'.' is where the screen shows through";
}

// A picture written as letters becomes an image and mask in the format ICONRESOURCE points to:
// rows from the top, the leftmost pixel of each group of eight in the mask byte's top bit.
TEST(IconTest, PictureFromLettersHasTheIconFormat) {
    char letters[kSize * kSize + 1];
    std::fill_n(letters, kSize * kSize, 'w');
    letters[kSize * kSize] = '\0';
    letters[0] = '.';                  // top left
    letters[1] = 'r';                  // red beside it
    letters[9] = '.';                  // second mask byte, second bit
    letters[kSize + 31] = '.';         // end of the second row
    letters[kSize * kSize - 1] = 'k';  // black, opaque
    const ICONIMAGE icon = IconFromLetters(letters);
    EXPECT_EQ(icon.pixels[0], RGB(0, 0, 0)) << "see-through pixels are black";
    EXPECT_EQ(icon.pixels[1], RGB(255, 0, 0));
    EXPECT_EQ(icon.pixels[2], RGB(255, 255, 255));
    EXPECT_EQ(icon.pixels[kSize * kSize - 1], RGB(0, 0, 0));
    std::array<uint8_t, kSize * kSize / 8> mask{};
    mask[0] = 0x80;
    mask[1] = 0x40;
    mask[7] = 0x01;
    for (size_t i = 0; i < mask.size(); ++i) EXPECT_EQ(icon.mask[i], mask[i]) << "byte " << i;

    letters[5] = 'x';
    EXPECT_ANY_THROW(IconFromLetters(letters)) << "a letter that stands for no colour";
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
