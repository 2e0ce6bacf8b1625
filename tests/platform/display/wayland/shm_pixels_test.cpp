// Pixels from the compositor's buffers, and parts of the screen copied into an output's.
#include "display/wayland/shm_pixels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace win16::detail;

namespace {

// A 2x2 picture, rows of bytes as the compositor writes them: red, green / blue, white.
TEST(ShmPixelsTest, EachFormatGivesTheSamePicture) {
    struct FormatCase {
        const char* what;
        uint32_t format;
        std::vector<uint8_t> bytes;  // little-endian words, 2 a row, 4 bytes of padding
    } cases[] = {
        {"XRGB8888", 1, {0,   0, 255, 9, 0,   255, 0,   9, 7, 7, 7, 7,
                         255, 0, 0,   9, 255, 255, 255, 9, 7, 7, 7, 7}},
        {"ARGB8888", 0, {0,   0, 255, 255, 0,   255, 0,   255, 7, 7, 7, 7,
                         255, 0, 0,   255, 255, 255, 255, 255, 7, 7, 7, 7}},
        {"XBGR8888", 0x34324258, {255, 0, 0,   9, 0,   255, 0,   9, 7, 7, 7, 7,
                                  0,   0, 255, 9, 255, 255, 255, 9, 7, 7, 7, 7}},
        {"ABGR8888", 0x34324241, {255, 0, 0,   255, 0,   255, 0,   255, 7, 7, 7, 7,
                                  0,   0, 255, 255, 255, 255, 255, 255, 7, 7, 7, 7}},
        {"BGRX8888", 0x34325842, {9, 255, 0, 0,   9, 0,   255, 0,   7, 7, 7, 7,
                                  9, 0,   0, 255, 9, 255, 255, 255, 7, 7, 7, 7}},
    };
    const Pixel want[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (const FormatCase& c : cases) {
        auto picture = surface_from_shm(c.format, c.bytes.data(), 2, 2, 12, false);
        ASSERT_TRUE(picture) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(picture->pixel(i % 2, i / 2), want[i]) << c.what << " pixel " << i;
    }
}

TEST(ShmPixelsTest, AnInvertedPictureIsTurnedTheRightWayUp) {
    // One column stored bottom row first: blue, then red; the picture is red above blue.
    const uint8_t bytes[] = {255, 0, 0, 0, 0, 0, 255, 0};
    auto picture = surface_from_shm(1, bytes, 1, 2, 4, true);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(picture->pixel(0, 1), 0x0000FFu);
}

TEST(ShmPixelsTest, OtherFormatsAndBadStridesAreRefused) {
    const uint8_t bytes[16] = {};
    EXPECT_FALSE(surface_from_shm(0x36314752 /* RGB565 */, bytes, 2, 2, 8, false));
    EXPECT_FALSE(surface_from_shm(1, bytes, 2, 2, 7, false));
    EXPECT_FALSE(surface_from_shm(1, bytes, 0, 2, 8, false));
}

Surface numbered(int width, int height) {
    Surface surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) surface.set_pixel(x, y, static_cast<Pixel>(y * 100 + x));
    return surface;
}

TEST(ShmPixelsTest, APartCopiesOnlyTheRectangleAsked) {
    Surface screen = numbered(10, 10);
    std::vector<Pixel> target(4 * 3, 0xABCDEF);
    // The part at (5, 2), 4x3, into a buffer of the same size: only its middle column.
    copy_scaled(screen, {5, 2, 9, 5}, target.data(), 4, {0, 0, 4, 3}, {1, 0, 2, 3});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target[y * 4 + x], x == 1 ? static_cast<Pixel>((y + 2) * 100 + 6) : 0xABCDEFu)
                << x << "," << y;
}

TEST(ShmPixelsTest, APartOfAnotherSizeIsScaledNearestPixel) {
    Surface screen = numbered(8, 8);
    std::vector<Pixel> target(2 * 2, 0);
    // The screen's 4x4 part at (4, 4) shown on a 2x2 buffer: every second pixel.
    copy_scaled(screen, {4, 4, 8, 8}, target.data(), 2, {0, 0, 2, 2}, {0, 0, 2, 2});
    EXPECT_EQ(target, (std::vector<Pixel>{404, 406, 604, 606}));
}

}  // namespace
