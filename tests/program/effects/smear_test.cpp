// Smear on whole frames: the block dragged and bouncing as the rule says on screens of
// every size, and the numbers it takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "program/effects/effect_run.h"

using namespace morvelle::testing;

namespace {

void SmearModelTick(EffectRun& r, int& x, int& y, int& dx, int& dy, bool& started) {
    const int W = r.screen.width, H = r.screen.height;
    if (!started) {
        started = true;
        dx = dy = 1;
        x = (W - 151) == 0 ? (r.random.next(), 0) : r.random.mod(W - 151);
        y = (H - 51) == 0 ? (r.random.next(), 0) : r.random.mod(H - 51);
    }
    for (int pass = 0; pass < 5; ++pass) {
        if (x > W - 151)
            dx = -1;
        if (x < 0)
            dx = 1;
        if (y > H - 51)
            dy = -1;
        if (y < 0)
            dy = 1;
        int jx = r.random.mod(4), jy = r.random.mod(4);
        r.screen.copy(x + dx + jx - 2, y + dy + jy - 2, 150, 50, x, y);
        x += 4 * dx;
        y += 4 * dy;
    }
}

class EffectSmearTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EffectSmearTest, BlockIsDraggedAndBouncesAsTheRuleSays) {
    auto [W, H] = GetParam();
    EffectRun r(clock_choosing(kEffectSmear), patterned_desktop(W, H));
    int x = 0, y = 0, dx = 0, dy = 0;
    bool started = false;
    int min_x = 1 << 20, max_x = -(1 << 20);
    r.run.run_saver_ticks(250, [&](long tick) {
        SmearModelTick(r, x, y, dx, dy, started);
        ASSERT_EQ(smearX, x);
        ASSERT_EQ(smearY, y);
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
    });
    ExpectSameDraws(r.random);
    if (W >= 152) {
        // The block bounced off both sides within its limits.
        EXPECT_GE(min_x, -4);
        EXPECT_LE(max_x, W - 147);
    }
}

// Screens narrower than the block or lower than it run too: the block jitters in a corner.
INSTANTIATE_TEST_SUITE_P(Sizes, EffectSmearTest,
                         ::testing::Values(std::pair{200, 80}, std::pair{320, 200},
                                           std::pair{152, 52}, std::pair{151, 51},
                                           std::pair{100, 30}, std::pair{1, 1}));

}  // namespace
