// The built-in desktop picture: the asked size at every size, the same every time, only VGA
// colours, and enough black, colour and detail everywhere for the distortion effects to show.
#include "desktop/builtin/builtin_desktop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace win16::detail {
namespace {

constexpr Pixel kTeal = 0x008080;

const std::set<Pixel> kVgaColours = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                     0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                     0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

std::string size_name(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

TEST(BuiltinDesktop, EverySizeIsDrawnExactlyAndTheSameEachTime) {
    for (auto [w, h] : {std::pair{1, 1},
                        {2, 3},
                        {3, 2},
                        {17, 5},
                        {90, 70},
                        {639, 479},
                        {640, 480},
                        {1920, 1080},
                        {1921, 1083},
                        {1, 900},
                        {3000, 1}}) {
        SCOPED_TRACE(size_name(w, h));
        const Surface first = draw_builtin_desktop(w, h);
        ASSERT_EQ(first.width(), w);
        ASSERT_EQ(first.height(), h);
        EXPECT_TRUE(draw_builtin_desktop(w, h) == first);
        std::set<Pixel> outside;
        for (size_t i = 0; i < first.pixel_count(); ++i)
            if (!kVgaColours.count(first.data()[i]))
                outside.insert(first.data()[i]);
        EXPECT_TRUE(outside.empty()) << outside.size() << " colours outside the VGA palette";
    }
}

TEST(BuiltinDesktop, NoSizeGivesAnEmptySurface) {
    for (auto [w, h] : {std::pair{0, 0}, {0, 10}, {10, 0}, {-5, 4}}) {
        const Surface s = draw_builtin_desktop(w, h);
        EXPECT_EQ(s.pixel_count(), 0u) << size_name(w, h);
    }
}

TEST(BuiltinDesktop, ScreenSizedPicturesHaveBlackColourAndBackground) {
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1920, 1080}}) {
        SCOPED_TRACE(size_name(w, h));
        const Surface s = draw_builtin_desktop(w, h);
        std::set<Pixel> colours;
        size_t black = 0;
        size_t teal = 0;
        for (size_t i = 0; i < s.pixel_count(); ++i) {
            colours.insert(s.data()[i]);
            black += s.data()[i] == 0;
            teal += s.data()[i] == kTeal;
        }
        const double n = static_cast<double>(s.pixel_count());
        EXPECT_GE(colours.size(), 14u);
        EXPECT_GT(black / n, 0.10) << "a text-mode window should make a large black area";
        EXPECT_GT(teal / n, 0.08) << "the desktop should show between the windows";
        EXPECT_GT(1 - teal / n, 0.60) << "windows should cover most of the desktop";
        // The corners are desktop, as nothing is maximised.
        EXPECT_EQ(s.pixel(0, 0), kTeal);
        EXPECT_EQ(s.pixel(w - 1, h - 1), kTeal);
    }
}

// Every effect moves some part of the picture: rows, columns, blocks. Each part must hold
// detail, or the effect would move a flat colour over itself and nothing would show.
TEST(BuiltinDesktop, DetailReachesEveryPartOfTheScreen) {
    for (auto [w, h] : {std::pair{640, 480}, {1920, 1080}}) {
        SCOPED_TRACE(size_name(w, h));
        const Surface s = draw_builtin_desktop(w, h);
        constexpr int kParts = 8;
        for (int part = 0; part < kParts; ++part) {
            // A band of rows and a band of columns: count neighbours that differ in each.
            size_t row_changes = 0;
            for (int y = part * h / kParts; y < (part + 1) * h / kParts; ++y)
                for (int x = 1; x < w; ++x) row_changes += s.pixel(x, y) != s.pixel(x - 1, y);
            size_t column_changes = 0;
            for (int x = part * w / kParts; x < (part + 1) * w / kParts; ++x)
                for (int y = 1; y < h; ++y) column_changes += s.pixel(x, y) != s.pixel(x, y - 1);
            const double band = static_cast<double>(s.pixel_count()) / kParts;
            EXPECT_GT(row_changes / band, 0.01) << "rows band " << part;
            EXPECT_GT(column_changes / band, 0.01) << "columns band " << part;
        }
        // Blocks of a 4x4 grid: each holds several colours.
        for (int by = 0; by < 4; ++by) {
            for (int bx = 0; bx < 4; ++bx) {
                std::set<Pixel> colours;
                for (int y = by * h / 4; y < (by + 1) * h / 4; ++y)
                    for (int x = bx * w / 4; x < (bx + 1) * w / 4; ++x)
                        colours.insert(s.pixel(x, y));
                EXPECT_GE(colours.size(), 3u) << "block " << bx << "," << by;
            }
        }
    }
}

// From twice 640x480 up, the picture is the one for the screen divided by a whole number, with
// each pixel made a square of that size, cut at the right and bottom.
TEST(BuiltinDesktop, BigScreensShowTheSmallPictureWithBiggerPixels) {
    struct Case {
        int width, height, scale;
    };
    for (const Case c : {Case{1280, 960, 2},
                         {1921, 1083, 2},
                         {2560, 1440, 3},
                         {3839, 2160, 4},
                         {8192, 8192, 12}}) {
        SCOPED_TRACE(size_name(c.width, c.height));
        const Surface big = draw_builtin_desktop(c.width, c.height);
        const Surface small = draw_builtin_desktop((c.width + c.scale - 1) / c.scale,
                                                   (c.height + c.scale - 1) / c.scale);
        ASSERT_EQ(big.width(), c.width);
        ASSERT_EQ(big.height(), c.height);
        size_t wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            const Pixel* row = big.row(y);
            const Pixel* source = small.row(y / c.scale);
            for (int x = 0; x < c.width; ++x) wrong += row[x] != source[x / c.scale];
        }
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
}  // namespace win16::detail
