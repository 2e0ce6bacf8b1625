// Scroll, drip, smear and crumble on whole frames: each tick against the rule stated pixel by
// pixel, the random numbers each tick takes, and the facts that must hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/effects.h"
#include "effects/pixel_model.h"
#include "support/headless_run.h"
#include "support/lcg_model.h"

using namespace morvelle::testing;

namespace {

// A run whose first effect is `effect`, with the model generator where the saver's stands
// once it has chosen it.
struct EffectRun {
    EffectRun(int effect, int width, int height)
        : clock(clock_choosing(effect)),
          run(HeadlessRun::Options{width, height, clock}),
          random(seed_for_clock(clock)),
          model(run.desktop()) {
        random.next();  // the choice of the first effect
    }
    uint32_t clock;
    HeadlessRun run;
    LcgModel random;
    PixelModel model;
};

// After the run, the next number the program's generator gives must be the model's next one:
// then both took exactly the same count of numbers.
void ExpectSameDraws(LcgModel& random) { EXPECT_EQ(NextRandom(), random.next()); }

// --- Scroll ----------------------------------------------------------------------------------

TEST(EffectScrollTest, ScreenIsTheSnapshotShiftedWithoutASeamAtEveryTick) {
    const int W = 50, H = 30;
    EffectRun r(kEffectScroll, W, H);
    int dir = 5, sx = 0, sy = 0;
    long checked = 0;
    r.run.run_saver_ticks(400, [&](long) {
        if (r.random.mod(5) == 0) dir = r.random.mod(4);
        if (dir == 5) dir = r.random.mod(4);
        int steps[4][2] = {{0, 10}, {10, 0}, {0, -10}, {-10, 0}};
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
    EffectRun r(kEffectScroll, 40, 40);
    r.run.run_saver_ticks(1);
    bool across = (scrollX == 10 || scrollX == 30) && scrollY == 0;
    bool along = (scrollY == 10 || scrollY == 30) && scrollX == 0;
    EXPECT_TRUE(across || along) << scrollX << ", " << scrollY;
    r.random.next();
    r.random.next();
    ExpectSameDraws(r.random);
}

// --- Drip ------------------------------------------------------------------------------------

TEST(EffectDripTest, BandsSlideDownOneRowWithABlackTopRow) {
    const int W = 40, H = 25;
    EffectRun r(kEffectDrip, W, H);
    r.run.run_saver_ticks(300, [&](long tick) {
        for (int pass = 0; pass < 4; ++pass) {
            int a = r.random.mod(W), b = r.random.mod(W);
            int left = std::min(a, b), right = std::max(a, b);
            r.model.copy(left, 1, right - left, H - 1, left, 0);
            r.model.black(left, 0, right - left, 1);
        }
        ASSERT_TRUE(r.model.matches(r.run.screen())) << "tick " << tick;
    });
    ExpectSameDraws(r.random);
}

// --- Smear -----------------------------------------------------------------------------------

void SmearModelTick(EffectRun& r, int& x, int& y, int& dx, int& dy, bool& started) {
    const int W = r.model.width, H = r.model.height;
    if (!started) {
        started = true;
        dx = dy = 1;
        x = (W - 151) == 0 ? (r.random.next(), 0) : r.random.mod(W - 151);
        y = (H - 51) == 0 ? (r.random.next(), 0) : r.random.mod(H - 51);
    }
    for (int pass = 0; pass < 5; ++pass) {
        if (x > W - 151) dx = -1;
        if (x < 0) dx = 1;
        if (y > H - 51) dy = -1;
        if (y < 0) dy = 1;
        int jx = r.random.mod(4), jy = r.random.mod(4);
        r.model.copy(x + dx + jx - 2, y + dy + jy - 2, 150, 50, x, y);
        x += 4 * dx;
        y += 4 * dy;
    }
}

class EffectSmearTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EffectSmearTest, BlockIsDraggedAndBouncesAsTheRuleSays) {
    auto [W, H] = GetParam();
    EffectRun r(kEffectSmear, W, H);
    int x = 0, y = 0, dx = 0, dy = 0;
    bool started = false;
    int min_x = 1 << 20, max_x = -(1 << 20);
    r.run.run_saver_ticks(250, [&](long tick) {
        SmearModelTick(r, x, y, dx, dy, started);
        ASSERT_EQ(smearX, x);
        ASSERT_EQ(smearY, y);
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        ASSERT_TRUE(r.model.matches(r.run.screen())) << "tick " << tick;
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

// --- Crumble ---------------------------------------------------------------------------------

TEST(EffectCrumbleTest, BlocksMoveDownByHalfTheirHeightAndBlackCreepsFromTheTop) {
    const int W = 120, H = 90;
    EffectRun r(kEffectCrumble, W, H);
    r.run.run_saver_ticks(60, [&](long tick) {
        int bw = r.random.mod(16) + 24, bh = r.random.mod(16) + 24;
        for (int block = 0; block < 250; ++block) {
            int x = r.random.mod(bw + W) - (bw >> 1);
            int y = r.random.mod(H) - bh;
            if (y < 0)
                r.model.black(x, y + (bh >> 1), bw, bh);
            else
                r.model.copy(x, y + (bh >> 1), bw, bh, x, y);
        }
        ASSERT_TRUE(r.model.matches(r.run.screen())) << "tick " << tick;
        if (tick < 60) return;
        // The top row is black by now, and nothing black came from the desktop, which has none.
        for (int x = 0; x < W; ++x) EXPECT_EQ(r.run.screen().pixel(x, 0), 0u) << x;
    });
    ExpectSameDraws(r.random);
}

}  // namespace
