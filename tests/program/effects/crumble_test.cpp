// Crumble on whole frames: blocks moving down by half their height, black creeping from the
// top, and the numbers each tick takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "program/effects/effect_run.h"

using namespace morvelle::testing;

namespace {

TEST(EffectCrumbleTest, BlocksMoveDownByHalfTheirHeightAndBlackCreepsFromTheTop) {
    const int W = 120, H = 90;
    EffectRun r(clock_choosing(kEffectCrumble), patterned_desktop(W, H));
    r.run.run_saver_ticks(60, [&](long tick) {
        int bw = r.random.mod(16) + 24, bh = r.random.mod(16) + 24;
        for (int block = 0; block < 250; ++block) {
            int x = r.random.mod(bw + W) - (bw >> 1);
            int y = r.random.mod(H) - bh;
            if (y < 0)
                r.screen.black(x, y + (bh >> 1), bw, bh);
            else
                r.screen.copy(x, y + (bh >> 1), bw, bh, x, y);
        }
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        if (tick < 60)
            return;
        // The top row is black by now, and nothing black came from the desktop, which has none.
        for (int x = 0; x < W; ++x) EXPECT_EQ(r.run.screen().pixel(x, 0), 0u) << x;
    });
    ExpectSameDraws(r.random);
}

}  // namespace
