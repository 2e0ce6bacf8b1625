// Scroll on whole frames: the screen is the snapshot shifted without a seam at every tick,
// and the numbers each tick takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "program/effects/effect_run.h"

using namespace morvelle::testing;

namespace {

TEST(EffectScrollTest, ScreenIsTheSnapshotShiftedWithoutASeamAtEveryTick) {
    const int W = 50, H = 30;
    EffectRun r(clock_choosing(kEffectScroll), patterned_desktop(W, H));
    // 5 lies outside the directions 0 to 3 and means that none has been chosen yet.
    int dir = 5, sx = 0, sy = 0;
    long checked = 0;
    r.run.run_saver_ticks(400, [&](long) {
        // The order of draws matters. A first draw of 0 picks a new direction with a second
        // number; otherwise only a tick without a direction takes one. So the first tick takes two
        // numbers on either path, and later ticks one or two.
        if (r.random.mod(5) == 0)
            dir = r.random.mod(4);
        if (dir == 5)
            dir = r.random.mod(4);
        int steps[4][2] = {{0, 10}, {10, 0}, {0, -10}, {-10, 0}};
        // The size is added before the remainder because a negative offset would stay negative:
        // from 0, a step of -10 on width 50 gives 40.
        sx = ((sx + steps[dir][0]) + W) % W;
        sy = ((sy + steps[dir][1]) + H) % H;
        ASSERT_EQ(scrollX, sx);
        ASSERT_EQ(scrollY, sy);
        const auto& screen = r.run.screen();
        const auto& desktop = r.run.desktop();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(screen.pixel(x, y), desktop.pixel((x + sx) % W, (y + sy) % H))
                    << "at " << x << "," << y;
        ++checked;
    });
    EXPECT_EQ(checked, 400);
    ExpectSameDraws(r.random);
}

TEST(EffectScrollTest, FirstTickAfterResetShiftsByTenAndTakesTwoNumbers) {
    EffectRun r(clock_choosing(kEffectScroll), patterned_desktop(40, 40));
    r.run.run_saver_ticks(1);
    // On a side of 40, a step back from 0 wraps to 30.
    bool across = (scrollX == 10 || scrollX == 30) && scrollY == 0;
    bool along = (scrollY == 10 || scrollY == 30) && scrollX == 0;
    EXPECT_TRUE(across || along) << scrollX << ", " << scrollY;
    r.random.next();
    r.random.next();
    ExpectSameDraws(r.random);
}

}  // namespace
