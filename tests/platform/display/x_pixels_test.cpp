// Images from the X server turned into surfaces.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "desktop/x11/x11_desktop.h"

using namespace win16::detail;

namespace {

TEST(XPixelsTest, ThirtyTwoBitPixelsLoseTheirUnusedByte) {
    // Two rows of two pixels with four bytes of padding after each row.
    std::vector<uint8_t> data = {0x30, 0x20, 0x10, 0xFF, 0x03, 0x02, 0x01, 0x7F, 0, 0, 0, 0,
                                 0xFF, 0xFF, 0xFF, 0xAA, 0x00, 0x00, 0x00, 0x00, 9, 9, 9, 9};
    XPixelLayout layout{2, 2, 12, 32, 0xFF0000, 0x00FF00, 0x0000FF, false};
    auto surface = surface_from_x_pixels(data.data(), layout);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->pixel(0, 0), 0x102030u);
    EXPECT_EQ(surface->pixel(1, 0), 0x010203u);
    EXPECT_EQ(surface->pixel(0, 1), 0xFFFFFFu);
    EXPECT_EQ(surface->pixel(1, 1), 0x000000u);
}

TEST(XPixelsTest, CopyOfTheScreenClearsTheUnusedByteInBoth) {
    // Widths around the four pixels done at once; a set byte at the start, in the middle and
    // in the last pixel of a row, and a row with none, which must stay as it was.
    for (int width : {1, 3, 4, 5, 9}) {
        const int height = 4;
        std::vector<Pixel> source(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = 0x010203u * static_cast<Pixel>(i + 1) & 0xFFFFFF;
        source[0] |= 0xFF000000;                                           // row 0, first
        source[width + width / 2] |= 0x01000000;                           // row 1, middle
        source[static_cast<size_t>(3) * width + width - 1] |= 0x80000000;  // row 3, last
        std::vector<Pixel> cleared = source;
        for (Pixel& p : cleared) p &= 0xFFFFFF;
        Surface picture(width, height);
        copy_clearing_unused_byte(picture, source.data());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                EXPECT_EQ(picture.pixel(x, y), cleared[i])
                    << width << " wide, at " << x << "," << y;
                EXPECT_EQ(source[i], cleared[i]) << width << " wide, source at " << x << "," << y;
            }
    }
}

// The grab the X server wrote into a memory file is cleared where it lies. Most screens have no
// such byte, and memory shared with the server is not written for nothing: here a clean page
// is made read-only, and writing it would fault.
TEST(XPixelsTest, ClearingInPlaceWritesOnlyWhereTheByteIsSet) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t per_page = page / sizeof(Pixel);
    const size_t count = 3 * per_page - 5;  // the last part shorter than a page
    void* memory =
        mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* pixels = static_cast<Pixel*>(memory);
    for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<Pixel>(i * 0x10101) & 0xFFFFFF;
    std::vector<Pixel> cleared(pixels, pixels + count);
    pixels[1] |= 0xFF000000;                 // the first page
    pixels[2 * per_page + 7] |= 0x01000000;  // the last, short one
    pixels[count - 1] |= 0x80000000;         // its very last pixel
    ASSERT_EQ(mprotect(static_cast<char*>(memory) + page, page, PROT_READ), 0);
    clear_unused_byte(pixels, count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(pixels[i], cleared[i]) << "pixel " << i;
    munmap(memory, 3 * page);
}

TEST(XPixelsTest, OtherLayoutsAreReadByTheirMasks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // one pixel
        XPixelLayout layout;
        Pixel expected;
    } cases[] = {
        {"16-bit white", {0xFF, 0xFF}, {1, 1, 2, 16, 0xF800, 0x07E0, 0x001F, false}, 0xFFFFFF},
        {"16-bit red", {0x00, 0xF8}, {1, 1, 2, 16, 0xF800, 0x07E0, 0x001F, false}, 0xFF0000},
        {"16-bit green, 6 bits widened",
         {0xE0, 0x07},
         {1, 1, 2, 16, 0xF800, 0x07E0, 0x001F, false},
         0x00FF00},
        {"16-bit half blue", {0x10, 0x00}, {1, 1, 2, 16, 0xF800, 0x07E0, 0x001F, false}, 0x000084},
        {"24-bit packed",
         {0x33, 0x22, 0x11},
         {1, 1, 3, 24, 0xFF0000, 0xFF00, 0xFF, false},
         0x112233},
        {"32-bit, most significant byte first",
         {0x00, 0x11, 0x22, 0x33},
         {1, 1, 4, 32, 0xFF0000, 0xFF00, 0xFF, true},
         0x112233},
        {"32-bit blue-green-red",
         {0x11, 0x22, 0x33, 0x00},
         {1, 1, 4, 32, 0x0000FF, 0x00FF00, 0xFF0000, false},
         0x112233},
        {"30-bit colour narrowed",
         {0xFF, 0xFF, 0xFF, 0x3F},
         {1, 1, 4, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, false},
         0xFFFFFF},
    };
    for (const Case& c : cases) {
        auto surface = surface_from_x_pixels(c.bytes.data(), c.layout);
        ASSERT_TRUE(surface) << c.what;
        EXPECT_EQ(surface->pixel(0, 0), c.expected) << c.what;
    }
}

TEST(XPixelsTest, LayoutsItCannotReadGiveNothing) {
    uint8_t byte = 0;
    EXPECT_FALSE(surface_from_x_pixels(&byte, {1, 1, 1, 8, 0xE0, 0x1C, 0x03, false}));
    EXPECT_FALSE(surface_from_x_pixels(&byte, {1, 1, 4, 32, 0, 0, 0, false}));
    EXPECT_FALSE(surface_from_x_pixels(&byte, {0, 1, 4, 32, 0xFF0000, 0xFF00, 0xFF, false}));
}

}  // namespace
