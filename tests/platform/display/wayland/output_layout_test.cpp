// The one screen over the outputs, and each output's part of it.
#include "display/wayland/output_layout.h"

#include <gtest/gtest.h>

using namespace win16::detail;

namespace {

struct LayoutCase {
    const char* what;
    std::vector<OutputGeometry> outputs;
    int width, height, scale;
    std::vector<Rect> parts;
    std::vector<Rect> buffers;
};

TEST(OutputLayoutTest, TheScreenIsTheBoundingBoxOfTheOutputs) {
    const LayoutCase cases[] = {
        {"one output", {{0, 0, 1920, 1080, 1}}, 1920, 1080, 1, {{0, 0, 1920, 1080}},
         {{0, 0, 1920, 1080}}},
        {"two side by side, of different sizes",
         {{0, 0, 640, 480, 1}, {640, 0, 800, 600, 1}},
         1440, 600, 1,
         {{0, 0, 640, 480}, {640, 0, 1440, 600}},
         {{0, 0, 640, 480}, {0, 0, 800, 600}}},
        {"an output left of the origin moves the screen's corner",
         {{0, 0, 800, 600, 1}, {-1024, 100, 1024, 768, 1}},
         1824, 868, 1,
         {{1024, 0, 1824, 600}, {0, 100, 1024, 868}},
         {{0, 0, 800, 600}, {0, 0, 1024, 768}}},
        {"one above the other, with a gap",
         {{0, 0, 100, 50, 1}, {0, 60, 100, 50, 1}},
         100, 110, 1,
         {{0, 0, 100, 50}, {0, 60, 100, 110}},
         {{0, 0, 100, 50}, {0, 0, 100, 50}}},
        {"a scaled output is drawn at its pixels",
         {{0, 0, 960, 540, 2}},
         1920, 1080, 2,
         {{0, 0, 1920, 1080}},
         {{0, 0, 1920, 1080}}},
        {"mixed scales: the screen has the finest output's pixels",
         {{0, 0, 960, 540, 2}, {960, 0, 1280, 1024, 1}},
         4480, 2048, 2,
         {{0, 0, 1920, 1080}, {1920, 0, 4480, 2048}},
         {{0, 0, 1920, 1080}, {0, 0, 1280, 1024}}},
        {"an output not yet described takes no room",
         {{0, 0, 0, 0, 1}, {10, 10, 200, 100, 1}},
         200, 100, 1,
         {{}, {0, 0, 200, 100}},
         {{}, {0, 0, 200, 100}}},
        {"no outputs", {}, 0, 0, 1, {}, {}},
    };
    for (const LayoutCase& c : cases) {
        OutputLayout layout = lay_out_outputs(c.outputs);
        EXPECT_EQ(layout.width, c.width) << c.what;
        EXPECT_EQ(layout.height, c.height) << c.what;
        EXPECT_EQ(layout.scale, c.scale) << c.what;
        EXPECT_EQ(layout.parts, c.parts) << c.what;
        EXPECT_EQ(layout.buffers, c.buffers) << c.what;
    }
}

}  // namespace
