// Damage merged into a few bands.
#include "display/wayland/damage_bands.h"

#include <gtest/gtest.h>

namespace win16::detail {
namespace {

// Merges lists of rectangles down to a given limit and checks what comes out, once against the
// exact bands expected and once pixel by pixel. The pixel check walks a rectangle with its right
// and bottom edges left out and accepts each pixel from whichever merged rectangle holds it, so a
// change may be covered by several together. A list already within the limit has to come back
// unchanged and in order.
bool covered(const Rect& r, const std::vector<Rect>& by) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            bool inside = false;
            for (const Rect& b : by) inside = inside || b.contains(x, y);
            if (!inside)
                return false;
        }
    return true;
}

std::vector<Rect> merge_damage(std::vector<Rect> rects, size_t most) {
    DamageMerger().merge(rects, most);
    return rects;
}

// Boxes of 4x4 along a row at `top`, every 20 pixels, as a region lists them.
std::vector<Rect> row_of_boxes(int top, int count) {
    std::vector<Rect> boxes;
    for (int i = 0; i < count; ++i) boxes.push_back({i * 20, top, i * 20 + 4, top + 4});
    return boxes;
}

TEST(MergeDamage, FewRectanglesStayAsTheyAre) {
    const std::vector<Rect> rects = {{0, 0, 2, 2}, {10, 10, 12, 12}};
    EXPECT_EQ(merge_damage(rects, 2), rects);
}

TEST(MergeDamage, ScatteredRowsBecomeOneBandEachNotOneBox) {
    std::vector<Rect> rects = row_of_boxes(0, 30);
    for (const Rect& r : row_of_boxes(500, 30)) rects.push_back(r);
    for (const Rect& r : row_of_boxes(1000, 30)) rects.push_back(r);
    const std::vector<Rect> merged = merge_damage(rects, 3);
    // The last of the 30 boxes starts at 29 * 20 = 580 and is 4 wide, so each band ends at 584.
    const std::vector<Rect> bands = {{0, 0, 584, 4}, {0, 500, 584, 504}, {0, 1000, 584, 1004}};
    EXPECT_EQ(merged, bands);
}

TEST(MergeDamage, EveryChangeStaysCoveredWithinTheLimit) {
    std::vector<Rect> rects;
    for (int i = 0; i < 200; ++i) {
        // 53 shares no factor with 200, so the 200 rectangles start on 200 different rows, in a
        // jumbled order.
        const int x = (i * 37) % 300, y = (i * 53) % 200;
        rects.push_back({x, y, x + 1 + i % 7, y + 1 + i % 5});
    }
    for (size_t most : {1u, 5u, 32u}) {
        const std::vector<Rect> merged = merge_damage(rects, most);
        EXPECT_LE(merged.size(), most);
        for (const Rect& r : rects) EXPECT_TRUE(covered(r, merged)) << r.left << "," << r.top;
    }
}

}  // namespace
}  // namespace win16::detail
