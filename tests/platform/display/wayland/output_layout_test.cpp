// The one screen over the outputs, each output's part of it, and how its surface is scaled.
#include "display/wayland/output_layout.h"

#include <gtest/gtest.h>

using namespace win16::detail;

namespace {

// Feeds tables of outputs to the layout and tables of sizes to the surface scaling, and compares
// the results with numbers worked out by hand. An output is given by its logical position and
// size, its size in pixels and its integer scale; the layout turns these into one screen measured
// in pixels, with a rectangle for each output. A further test checks rules instead of exact
// places: parts keep their pixel size, stay on the screen and do not overlap.
struct LayoutCase {
    const char* what;
    std::vector<OutputGeometry> outputs;
    int width, height;
    // One rectangle for each output, in the order of the outputs, in screen pixels; it is empty
    // for an output that has no size yet.
    std::vector<Rect> parts;
};

// An output at scale 1: as many pixels as logical units.
OutputGeometry plain(int x, int y, int width, int height) {
    return {x, y, width, height, width, height, 1};
}

TEST(OutputLayoutTest, EveryOutputGetsItsOwnPixelsAndTouchingOutputsStillTouch) {
    // Places follow from pixels, not logical units. With 1920 pixels on 960 logical units at the
    // left, the neighbour at logical 960 starts at pixel 1920, and the screen is 1920 + 1280 =
    // 3200 wide. The smallest left and top become 0: an output at -1024 moves the one at 0 to
    // 1024. An output without a size has no say in that corner, so the one at (10, 10) lands on
    // (0, 0).
    const LayoutCase cases[] = {
        {"one output", {plain(0, 0, 1920, 1080)}, 1920, 1080, {{0, 0, 1920, 1080}}},
        {"two side by side, of different sizes",
         {plain(0, 0, 640, 480), plain(640, 0, 800, 600)},
         1440,
         600,
         {{0, 0, 640, 480}, {640, 0, 1440, 600}}},
        {"an output left of the origin moves the screen's corner",
         {plain(0, 0, 800, 600), plain(-1024, 100, 1024, 768)},
         1824,
         868,
         {{1024, 0, 1824, 600}, {0, 100, 1024, 868}}},
        {"one above the other, with a gap that keeps its length",
         {plain(0, 0, 100, 50), plain(0, 60, 100, 50)},
         100,
         110,
         {{0, 0, 100, 50}, {0, 60, 100, 110}}},
        {"an integer scale: the output's pixels, not its logical size",
         {{0, 0, 960, 540, 1920, 1080, 2}},
         1920,
         1080,
         {{0, 0, 1920, 1080}}},
        {"a fractional scale: 1.5 of 1280x720 is 1920x1080",
         {{0, 0, 1280, 720, 1920, 1080, 2}},
         1920,
         1080,
         {{0, 0, 1920, 1080}}},
        {"a finer output on the left pushes a coarser one right by its pixels",
         {{0, 0, 960, 540, 1920, 1080, 2}, plain(960, 0, 1280, 1024)},
         3200,
         1080,
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}},
        {"a coarser output above a finer one of twice its width",
         {plain(0, 0, 1920, 1080), {0, 1080, 1920, 1080, 3840, 2160, 2}},
         3840,
         3240,
         {{0, 0, 1920, 1080}, {0, 1080, 3840, 3240}}},
        {"a fractional output beside a plain one, its logical width rounded down",
         {{0, 0, 426, 320, 640, 480, 2}, plain(426, 0, 800, 600)},
         1440,
         600,
         {{0, 0, 640, 480}, {640, 0, 1440, 600}}},
        {"an output not yet described takes no room",
         {{0, 0, 0, 0, 0, 0, 1}, plain(10, 10, 200, 100)},
         200,
         100,
         {{}, {0, 0, 200, 100}}},
        {"no outputs", {}, 0, 0, {}},
    };
    for (const LayoutCase& c : cases) {
        OutputLayout layout = lay_out_outputs(c.outputs);
        EXPECT_EQ(layout.width, c.width) << c.what;
        EXPECT_EQ(layout.height, c.height) << c.what;
        EXPECT_EQ(layout.parts, c.parts) << c.what;
    }
}

TEST(OutputLayoutTest, PartsNeverOverlapWhateverTheScales) {
    // A row of outputs at 1, 1.5 and 2 over a wider one at 1.25: any rounding that let a part
    // run into its neighbour shows here.
    const std::vector<OutputGeometry> outputs = {
        plain(0, 0, 1000, 700),
        {1000, 0, 1280, 720, 1920, 1080, 2},
        {2280, 0, 960, 540, 1920, 1080, 2},
        {0, 720, 3240, 800, 4050, 1000, 2},
    };
    // The upper row touches at logical 1000 and 2280 and ends at 3240, just where the lower output
    // ends. In pixels the row needs 1000 + 1920 + 1920 = 4840, the lower output only 4050.
    OutputLayout layout = lay_out_outputs(outputs);
    // The loop below indexes the parts by output, so a wrong count has to end the test here.
    ASSERT_EQ(layout.parts.size(), outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(layout.parts[i].width(), outputs[i].pixel_width) << i;
        EXPECT_EQ(layout.parts[i].height(), outputs[i].pixel_height) << i;
        // Cutting a part to the screen leaves it unchanged only if it lies wholly inside.
        EXPECT_TRUE(layout.parts[i].intersect({0, 0, layout.width, layout.height}) ==
                    layout.parts[i])
            << i;
        // Counting j up to i takes each pair once and leaves out a part against itself.
        for (size_t j = 0; j < i; ++j)
            EXPECT_TRUE(layout.parts[i].intersect(layout.parts[j]).empty()) << i << " " << j;
    }
}

// The integer scale is 2 for an output at 1.5 too, so a fraction shows only in the sizes: 1280 * 2
// is 2560, not the 1920 pixels there are.
struct ScalingCase {
    const char* what;
    int logical_width, logical_height, pixel_width, pixel_height, wl_scale;
    bool viewporter;
    SurfaceScaling expected;
};

TEST(OutputLayoutTest, AFractionalScaleShowsPixelsThroughAViewport) {
    // Where the logical size times the scale gives the pixels, the buffer keeps that scale and
    // needs no viewport. At 1.5 with a viewporter the buffer has the output's 1920x1080 pixels at
    // scale 1, and the viewport fits them to 1280x720. Without one it grows to 1280 * 2 by 720 *
    // 2, which is 2560x1440 at scale 2.
    const ScalingCase cases[] = {
        {"scale 1", 1920, 1080, 1920, 1080, 1, true, {1920, 1080, 1, false}},
        {"scale 2 is the buffer's own", 960, 540, 1920, 1080, 2, true, {1920, 1080, 2, false}},
        {"scale 3 without a viewporter", 640, 360, 1920, 1080, 3, false, {1920, 1080, 3, false}},
        {"1.5: pixels on the logical size", 1280, 720, 1920, 1080, 2, true, {1920, 1080, 1, true}},
        {"1.5 without a viewporter: the compositor scales down",
         1280,
         720,
         1920,
         1080,
         2,
         false,
         {2560, 1440, 2, false}},
        {"1.5 of a size that does not divide", 426, 320, 640, 480, 2, true, {640, 480, 1, true}},
        {"not yet described", 0, 0, 0, 0, 1, true, {0, 0, 1, false}},
    };
    for (const ScalingCase& c : cases) {
        SurfaceScaling got = surface_scaling(c.logical_width, c.logical_height, c.pixel_width,
                                             c.pixel_height, c.wl_scale, c.viewporter);
        EXPECT_EQ(got.buffer_width, c.expected.buffer_width) << c.what;
        EXPECT_EQ(got.buffer_height, c.expected.buffer_height) << c.what;
        EXPECT_EQ(got.buffer_scale, c.expected.buffer_scale) << c.what;
        EXPECT_EQ(got.viewport, c.expected.viewport) << c.what;
    }
}

}  // namespace
