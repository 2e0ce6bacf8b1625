// Drip on whole frames: each tick against the rule stated pixel by pixel, and the numbers
// it takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "program/effects/effect_run.h"

using namespace morvelle::testing;

namespace {

TEST(EffectDripTest, BandsSlideDownOneRowWithABlackTopRow) {
    const int W = 40, H = 25;
    EffectRun r(clock_choosing(kEffectDrip), patterned_desktop(W, H));
    r.run.run_saver_ticks(300, [&](long tick) {
        for (int pass = 0; pass < 4; ++pass) {
            int a = r.random.mod(W), b = r.random.mod(W);
            int left = std::min(a, b), right = std::max(a, b);
            r.screen.copy(left, 1, right - left, H - 1, left, 0);
            r.screen.black(left, 0, right - left, 1);
        }
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
    });
    ExpectSameDraws(r.random);
}

}  // namespace
