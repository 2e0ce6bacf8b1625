// The desktop picture from an image file: read, then fitted to the screen by nearest neighbour.
#include "desktop/image/desktop_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/png_image.h"
#include "tests/platform/imaging/image_test_files.h"

namespace win16::detail {
namespace {

using morvelle_test::ScratchFolder;

// A picture whose every pixel says where it is: x in the high bits, y in the low ones.
Pixel where(int x, int y) {
    return static_cast<Pixel>(x) << 12 | static_cast<Pixel>(y);
}
int x_of(Pixel p) {
    return static_cast<int>(p >> 12);
}
int y_of(Pixel p) {
    return static_cast<int>(p & 0xFFF);
}

TEST(DesktopImage, PictureOfTheScreenSizeIsUnchanged) {
    ScratchFolder folder;
    const auto path = folder / "same.png";
    const Surface original = morvelle_test::patterned_surface(7, 5);
    write_png(original, path);
    EXPECT_TRUE(load_desktop_picture(path, 7, 5) == original);
}

TEST(DesktopImage, OtherSizesTakeThePixelUnderEachCentre) {
    ScratchFolder folder;
    struct Case {
        int source_width, source_height, width, height;
    };
    for (const Case c : {Case{4, 3, 8, 6},
                         {8, 6, 4, 3},
                         {5, 7, 13, 3},
                         {1, 1, 9, 4},
                         {9, 4, 1, 1},
                         {640, 480, 1920, 1080},
                         {1920, 1080, 641, 479}}) {
        SCOPED_TRACE(std::to_string(c.source_width) + "x" + std::to_string(c.source_height) +
                     " to " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto path = folder / "fit.png";
        morvelle_test::write_rgb_png(path, c.source_width, c.source_height, where);
        const Surface fitted = load_desktop_picture(path, c.width, c.height);
        ASSERT_EQ(fitted.width(), c.width);
        ASSERT_EQ(fitted.height(), c.height);
        const double sx = static_cast<double>(c.source_width) / c.width;
        const double sy = static_cast<double>(c.source_height) / c.height;
        size_t wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The centre of this pixel, in source pixels, must fall inside the pixel taken.
                const Pixel p = fitted.pixel(x, y);
                const double cx = (x + 0.5) * sx;
                const double cy = (y + 0.5) * sy;
                wrong +=
                    !(x_of(p) <= cx && cx <= x_of(p) + 1 && y_of(p) <= cy && cy <= y_of(p) + 1);
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(DesktopImage, WholeNumberEnlargementMakesSquaresOfEachPixel) {
    const Surface source = morvelle_test::patterned_surface(5, 4);
    const Surface big = scale_nearest(source, 15, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x) ASSERT_EQ(big.pixel(x, y), source.pixel(x / 3, y / 3));
}

TEST(DesktopImage, UnreadableFileThrowsImageError) {
    ScratchFolder folder;
    const auto path = folder / "absent.png";
    try {
        (void)load_desktop_picture(path, 640, 480);
        ADD_FAILURE() << "no error";
    } catch (const ImageError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(path.string()));
    }
}

}  // namespace
}  // namespace win16::detail
