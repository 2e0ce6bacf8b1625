// Falling bands on whole frames: each tick against the rule stated pixel by pixel, whole
// phases on screens whose length is a multiple of 32 and one that is not, the state kept when
// chosen again, the numbers each phase takes, and phases too short to paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program/effects/effect_models.h"
#include "program/effects/effect_run.h"

using namespace morvelle::testing;

namespace {

struct WholeCycleCase {
    int width, height;
    bool falls_vertical, drops_vertical;
};
void PrintTo(const WholeCycleCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height
         << (c.falls_vertical ? " falls in columns" : " falls in rows")
         << (c.drops_vertical ? ", drops in columns" : ", drops in rows");
}

class EffectFallingBandsCycleTest : public ::testing::TestWithParam<WholeCycleCase> {};

// With L a multiple of 32 each phase takes exactly 306 ticks: the falling one leaves the screen
// black, the dropping one rebuilds the snapshot, whichever way each runs.
TEST_P(EffectFallingBandsCycleTest, FallsToBlackAndRebuildsTheSnapshotIn306TicksEach) {
    const WholeCycleCase& c = GetParam();
    auto clock = ClockWhere([&](LcgModel& m) {
        return m.next() % 7 == kEffectFallingBands && (m.next() % 2 == 1) == c.falls_vertical &&
               (m.next() % 2 == 1) == c.drops_vertical;
    });
    ASSERT_TRUE(clock) << "no start clock gives these orientations";
    EffectRun r(*clock, UniqueDesktop(c.width, c.height));
    BandsModel bands(c.width, c.height, r.random);
    r.run.run_saver_ticks(612, [&](long tick) {
        bands.tick(r.screen, r.snapshot, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        if (tick == 1) {
            ASSERT_EQ(r.run.screen(), r.run.desktop()) << "the first tick only takes";
        }
        ASSERT_EQ(bandPhase, tick < 306 || tick == 612 ? 1 : 0) << "tick " << tick;
        if (tick == 306) {
            ASSERT_TRUE(AllBlack(r.run.screen()));
            ASSERT_EQ(bandOrient, c.drops_vertical ? 1 : 0);
        }
        if (tick == 612) {
            ASSERT_EQ(r.run.screen(), r.run.desktop());
        }
    });
    ExpectSameDraws(r.random);
}

INSTANTIATE_TEST_SUITE_P(Screens, EffectFallingBandsCycleTest,
                         ::testing::Values(WholeCycleCase{640, 480, false, false},
                                           WholeCycleCase{320, 256, false, true},
                                           WholeCycleCase{256, 320, true, false},
                                           WholeCycleCase{96, 64, true, true}));

class EffectFallingBandsLength600Test : public ::testing::TestWithParam<bool> {};

// L = 600 gives a = 18 and b = 37: the 16 bands reach only down to line 8, and bands dropping
// from -54 in steps of 18 come to rest short of home, all but the 6th.
TEST_P(EffectFallingBandsLength600Test, KeepsLinesZeroToSevenAndRestsBandsShortOfHome) {
    const bool vertical = GetParam();
    const int W = vertical ? 600 : 40, H = vertical ? 40 : 600;
    auto clock = ClockWhere([&](LcgModel& m) {
        return m.next() % 7 == kEffectFallingBands && (m.next() % 2 == 1) == vertical &&
               (m.next() % 2 == 1) == vertical;
    });
    ASSERT_TRUE(clock);
    EffectRun r(*clock, UniqueDesktop(W, H));
    BandsModel bands(W, H, r.random);
    const Surface& desktop = r.run.desktop();
    int phase_ends = 0, last_step = 0;
    std::vector<int> short_of_home(17, -1);
    r.run.run_saver_ticks(700, [&](long tick) {
        bands.tick(r.screen, r.snapshot, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        const Surface& screen = r.run.screen();
        if (phase_ends == 0) {
            for (int line = 0; line < 8; ++line)
                ASSERT_EQ(LineOf(screen, line, vertical), LineOf(desktop, line, vertical))
                    << "line " << line << " at tick " << tick;
        }
        if (bandPhase == 0 && phase_ends == 0) {
            ++phase_ends;
            const std::vector<Pixel> black(vertical ? H : W, 0);
            for (int line = 8; line < 600; ++line)
                ASSERT_EQ(LineOf(screen, line, vertical), black) << "line " << line;
        }
        if (phase_ends == 1 && bandPhase == 1)
            ++phase_ends;
        if (phase_ends == 1 && bandStep == last_step + 1 && last_step >= 1) {
            // Band k + 1 is being taken: the screen shows band k where it came to rest.
            const int k = last_step, home = 600 - 37 * k;
            const auto first_line = LineOf(desktop, home, vertical);
            int rest = -1;
            for (int line = 0; line < 600; ++line)
                if (LineOf(screen, line, vertical) == first_line)
                    rest = line;
            ASSERT_GE(rest, 0) << "band " << k << " is not on the screen";
            short_of_home[k] = home - rest;
        }
        last_step = phase_ends == 1 ? bandStep : 0;
    });
    ASSERT_EQ(phase_ends, 2) << "both phases ran to their end";
    EXPECT_EQ(short_of_home[1], 5);
    EXPECT_EQ(short_of_home[6], 0);
    for (int k = 1; k <= 16; ++k) {
        if (k == 6)
            continue;
        EXPECT_GE(short_of_home[k], 1) << "band " << k;
        EXPECT_LE(short_of_home[k], 17) << "band " << k;
    }
    ExpectSameDraws(r.random);
}

INSTANTIATE_TEST_SUITE_P(Orientations, EffectFallingBandsLength600Test, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Vertical" : "Horizontal"; });

// Screens whose length is no multiple of 32, over many phases in both orientations.
class EffectFallingBandsRuleTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EffectFallingBandsRuleTest, EveryFrameFollowsTheRule) {
    auto [W, H] = GetParam();
    EffectRun r(clock_choosing(kEffectFallingBands), UniqueDesktop(W, H));
    BandsModel bands(W, H, r.random);
    int phases = 0, previous = 1;
    r.run.run_saver_ticks(2500, [&](long tick) {
        bands.tick(r.screen, r.snapshot, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        ASSERT_EQ(bandPhase, bands.phase);
        ASSERT_EQ(bandPos, bands.pos);
        phases += bandPhase != previous;
        previous = bandPhase;
    });
    EXPECT_GE(phases, 4);
    ExpectSameDraws(r.random);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EffectFallingBandsRuleTest,
                         ::testing::Values(std::pair{97, 45}, std::pair{45, 97}, std::pair{600, 64},
                                           std::pair{130, 190}));

// The rules stated on their own, on whole phases that start from the desktop: falling bands
// only leave over the far edge, so each pixel of the picture shows on its own line across the
// bands or further on; bands of the snapshot come in over the near edge and rest at or short of
// their home, so each shows its own place or one nearer that edge; one number is drawn at the
// reset and one at the end of each phase.
TEST(EffectFallingBandsTest, BandsOnlyTravelTowardTheFarEdge) {
    const int W = 96, H = 64;  // both multiples of 32: each phase ends black or as the snapshot
    const uint32_t clock = clock_choosing(kEffectFallingBands);
    HeadlessRun run(HeadlessRun::Options{W, H, clock}, UniqueDesktop(W, H));
    long phase_ends = 0;
    int previous_phase = 1;
    run.run_saver_ticks(612, [&](long tick) {
        phase_ends += bandPhase != previous_phase;
        previous_phase = bandPhase;
        // The phase and orientation that painted this tick; a phase that just ended painted
        // nothing more at its last tick.
        const bool falling = phase_ends == 0;
        const Surface& screen = run.screen();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Pixel pixel = screen.pixel(x, y);
                if (pixel == 0)
                    continue;
                const Place from = PlaceOf(pixel, W);
                const bool same_column = from.x == x, same_row = from.y == y;
                ASSERT_TRUE(same_column || same_row) << "tick " << tick << " at " << x << "," << y;
                const int along = same_column && !same_row ? y - from.y : x - from.x;
                if (falling)
                    ASSERT_GE(along, 0) << "tick " << tick << " at " << x << "," << y;
                else
                    ASSERT_LE(along, 0) << "tick " << tick << " at " << x << "," << y;
            }
        if (tick == 306) {
            ASSERT_TRUE(AllBlack(screen)) << "every band left";
        }
    });
    EXPECT_EQ(phase_ends, 2);
    EXPECT_EQ(run.screen(), run.desktop()) << "every band came home";
    LcgModel count(seed_for_clock(clock));
    for (int i = 0; i < 1 + 1 + 2; ++i) count.next();  // the effect, the reset, two phase ends
    ExpectSameDraws(count);
}

// Effect 4 chosen again at a change restarts from its falling phase on the restored screen, in
// the middle of whichever phase it was; whole phases may have ended before the change.
TEST(EffectFallingBandsTest, ChosenAgainRestartsWithTheFallingPhase) {
    const int W = 320, H = 320;  // both orientations take 306 ticks a phase
    int phases_before = -1;
    auto clock = ClockWhere([&](LcgModel& m) {
        std::vector<int> n;
        for (int i = 0; i < 12; ++i) n.push_back(m.next());
        for (int j = 0; j < 5; ++j)
            if (n[0] % 7 == kEffectFallingBands && n[2 + j] % 7 == kEffectFallingBands) {
                phases_before = j;
                return true;
            }
        return false;
    });
    ASSERT_TRUE(clock) << "no start clock chooses effect 4 twice";
    const long change = 306L * phases_before + 150;
    EffectRun r(*clock, UniqueDesktop(W, H));
    auto bands = std::make_unique<BandsModel>(W, H, r.random);
    bool restarted = false;
    r.run.run_saver_ticks(
        change + 120,
        [&](long tick) {
            bands->tick(r.screen, r.snapshot, r.random);
            ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
            if (tick == change) {
                ASSERT_NE(bandStep, 0) << "stopped in the middle of a phase";
            }
            if (tick == change + 1) {
                restarted = true;
                EXPECT_EQ(r.run.screen(), r.run.desktop()) << "the first tick only takes";
            }
        },
        change,
        [&] {
            ModelChange(r, kEffectFallingBands);
            r.screen = r.snapshot;  // Reset 1 puts the desktop back
            bands = std::make_unique<BandsModel>(W, H, r.random);
            EXPECT_EQ(bandPhase, 1);
            EXPECT_EQ(bandStep, 0);
            EXPECT_EQ(bandPos, (bandOrient ? W : H) + 1);
        });
    EXPECT_TRUE(restarted);
    ExpectSameDraws(r.random);
}

// Under 32 lines along the bands' travel a is 0 and the strip has no lines: such a phase paints
// nothing, yet still runs out and draws the next orientation, so the effect never stalls.
TEST(EffectFallingBandsTinyTest, PhasesWithoutStripLinesPaintNothingAndStillEnd) {
    const int W = 40, H = 20;  // rows: a = 0; columns: a = 1
    auto clock = ClockWhere(
        [](LcgModel& m) { return m.next() % 7 == kEffectFallingBands && m.next() % 2 == 0; });
    ASSERT_TRUE(clock);
    EffectRun r(*clock, UniqueDesktop(W, H));
    r.run.write_control_ini("[ScreenSaver.Morvelle]\nRestart=0\n");
    BandsModel bands(W, H, r.random);
    int row_phases = 0, column_phases = 0, previous = 1;
    Surface last = r.run.desktop().clone();
    r.run.run_saver_ticks(4000, [&](long tick) {
        const bool rows = bandOrient == 0;
        bands.tick(r.screen, r.snapshot, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        if (rows && bandPhase == previous) {
            ASSERT_EQ(r.run.screen(), last) << "tick " << tick;
        }
        if (bandPhase != previous)
            ++(rows ? row_phases : column_phases);
        previous = bandPhase;
        last = r.run.screen().clone();
    });
    EXPECT_GE(row_phases, 2);
    EXPECT_GE(column_phases, 1) << "a phase in columns followed and painted";
    ExpectSameDraws(r.random);
}

}  // namespace
