// Pinch on whole frames: each tick against the rule stated pixel by pixel, the edge lines the
// ring crosses, centres on black, the state kept when chosen again, and the numbers each
// centre takes.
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

class EffectPinchTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EffectPinchTest, RingsDrawThePictureInAndPaintTheEdgesCrossed) {
    auto [W, H] = GetParam();
    EffectRun r(clock_choosing(kEffectPinch), UniqueDesktop(W, H));
    PinchModel pinch;
    r.run.run_saver_ticks(400, [&](long tick) {
        pinch.tick(r.screen, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        ASSERT_EQ(pinchRadius, pinch.radius);
        ASSERT_EQ(pinchX, pinch.x);
        ASSERT_EQ(pinchY, pinch.y);
    });
    EXPECT_GE(pinch.centres, 400 * 4 / 152);
    ExpectSameDraws(r.random);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EffectPinchTest,
                         ::testing::Values(std::pair{40, 30}, std::pair{200, 150},
                                           std::pair{31, 15}, std::pair{7, 300},
                                           std::pair{400, 320}));

// The rules stated on their own: while a tick keeps its centre the ring grows one pixel a pass,
// and the tick changes nothing farther from the centre, across or down, than the ring's radius
// at its end.
TEST(EffectPinchTest, ATickChangesOnlyWhatItsRingReaches) {
    const int W = 200, H = 150;
    HeadlessRun run(HeadlessRun::Options{W, H, clock_choosing(kEffectPinch)}, UniqueDesktop(W, H));
    Surface before = run.desktop().clone();
    int x = pinchX, y = pinchY, radius = pinchRadius;
    long checked = 0;
    run.run_saver_ticks(400, [&](long tick) {
        const Surface& screen = run.screen();
        if (tick > 1 && pinchX == x && pinchY == y) {
            ++checked;
            ASSERT_EQ(pinchRadius, radius + 4) << "tick " << tick;
            for (int j = 0; j < H; ++j)
                for (int i = 0; i < W; ++i)
                    if (std::max(std::abs(i - pinchX), std::abs(j - pinchY)) > pinchRadius) {
                        ASSERT_EQ(screen.pixel(i, j), before.pixel(i, j))
                            << "tick " << tick << " at " << i << "," << j;
                    }
        }
        x = pinchX;
        y = pinchY;
        radius = pinchRadius;
        before = screen.clone();
    });
    EXPECT_GT(checked, 100) << "the rule was checked on many ticks";
}

struct EdgeCase {
    const char* edge;
    int cx, cy;     // 5 pixels from the edge on a 200 x 150 screen
    bool vertical;  // the edge line is a column
    int line;       // its row or column
};
void PrintTo(const EdgeCase& c, std::ostream* out) {
    *out << c.edge;
}

class EffectPinchEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// A ring around a centre 5 pixels from an edge: through radius 5, where it only reaches the
// edge, the edge line is left alone; once it crosses, the line turns black from centre - r to
// centre + r, the end left out.
TEST_P(EffectPinchEdgeTest, EdgeLineIsPaintedOnlyOnceTheRingCrossesIt) {
    const EdgeCase& c = GetParam();
    const int W = 200, H = 150;
    EffectRun r(clock_choosing(kEffectPinch), UniqueDesktop(W, H));
    PinchModel pinch;
    auto edge_line = [&](const Surface& s) { return LineOf(s, c.line, c.vertical); };
    std::vector<Pixel> before;
    r.run.run_saver_ticks(3, [&](long tick) {
        if (tick == 1) {
            // Put the ring where the case wants it: the next tick runs radii 2 to 5.
            pinchRadius = 1;
            pinchX = static_cast<int16_t>(c.cx);
            pinchY = static_cast<int16_t>(c.cy);
            pinch.radius = 1;
            pinch.x = c.cx;
            pinch.y = c.cy;
            r.screen = PixelModel(r.run.screen());
            before = edge_line(r.run.screen());
            return;
        }
        pinch.tick(r.screen, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        const auto now = edge_line(r.run.screen());
        if (tick == 2) {
            EXPECT_EQ(now, before) << "a ring that only reaches the edge paints no line";
            return;
        }
        // Radius 9 at the last pass: black from centre - 9 to centre + 8 along the edge.
        const int centre = c.vertical ? c.cy : c.cx;
        for (int i = 0; i < static_cast<int>(now.size()); ++i) {
            bool painted = i >= centre - 9 && i < centre + 9;
            EXPECT_EQ(now[i], painted ? 0u : before[i]) << "at " << i;
        }
    });
    EXPECT_EQ(pinchRadius, 9);
}

INSTANTIATE_TEST_SUITE_P(Edges, EffectPinchEdgeTest,
                         ::testing::Values(EdgeCase{"bottom", 100, 145, false, 149},
                                           EdgeCase{"right", 195, 75, true, 199},
                                           EdgeCase{"top", 100, 5, false, 0},
                                           EdgeCase{"left", 5, 75, true, 0}),
                         [](const auto& info) { return std::string(info.param.edge); });

// The first centre of the run falls on the only black pixel: that pass still runs, at radius 151,
// and the next pass takes a new centre.
TEST(EffectPinchCentreTest, CentreOnBlackRunsOnePassAtRadius151) {
    const int W = 400, H = 400;
    auto clock = ClockWhere([&](LcgModel& m) {
        if (m.next() % 7 != kEffectPinch)
            return false;
        int cx = m.next() % W, cy = m.next() % H;
        return cy >= 152 && cx >= 50 && cx + 50 <= W;
    });
    ASSERT_TRUE(clock);
    LcgModel peek(seed_for_clock(*clock));
    peek.next();
    const int cx = peek.next() % W, cy = peek.next() % H;
    const int next_x = peek.next() % W, next_y = peek.next() % H;
    Surface desktop = UniqueDesktop(W, H);
    desktop.set_pixel(cx, cy, 0);
    EffectRun r(*clock, std::move(desktop));
    PinchModel pinch;
    r.run.run_saver_ticks(1, [&](long) {
        pinch.tick(r.screen, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen()));
        EXPECT_EQ(pinch.black_centres, 1);
        // Replaced at the next pass, whose ring then grew to radius 2 in this tick.
        EXPECT_EQ(pinchX, next_x);
        EXPECT_EQ(pinchY, next_y);
        EXPECT_EQ(pinchRadius, 2);
        // The top square of radius 151 (t = 50, s = 100) took the row above it.
        const Surface& screen = r.run.screen();
        const Surface& before = r.run.desktop();
        for (int x = cx - 50; x < cx + 50; ++x) {
            if (std::abs(x - next_x) <= 3 && std::abs(cy - 151 - next_y) <= 3)
                continue;
            EXPECT_EQ(screen.pixel(x, cy - 151), before.pixel(x, cy - 152)) << "at " << x;
        }
    });
    ExpectSameDraws(r.random);
}

TEST(EffectPinchCentreTest, OnABlackScreenEveryPassTakesANewCentre) {
    const uint32_t clock = clock_choosing(kEffectPinch);
    HeadlessRun run(HeadlessRun::Options{50, 40, clock}, Surface(50, 40));
    const long ticks = 25;
    run.run_saver_ticks(ticks, [&](long) { ASSERT_EQ(pinchRadius, 151); });
    EXPECT_TRUE(AllBlack(run.screen()));
    LcgModel count(seed_for_clock(clock));
    for (long i = 0; i < 1 + ticks * 4 * 2; ++i) count.next();
    ExpectSameDraws(count);
}

TEST(EffectPinchCentreTest, HalfBlackScreenFollowsTheRule) {
    const int W = 90, H = 60;
    Surface desktop = UniqueDesktop(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W / 2; ++x) desktop.set_pixel(x, y, 0);
    EffectRun r(clock_choosing(kEffectPinch), std::move(desktop));
    PinchModel pinch;
    r.run.run_saver_ticks(600, [&](long tick) {
        pinch.tick(r.screen, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
    });
    EXPECT_GT(pinch.black_centres, 0);
    EXPECT_GT(pinch.centres - pinch.black_centres, 0);
    ExpectSameDraws(r.random);
}

// Effect 6 chosen again goes on with the same centre and ring.
TEST(EffectPinchCentreTest, ChosenAgainResumesTheRing) {
    // A large screen, so that the edge lines the first ring paints are unlikely under the second
    // centre.
    const int W = 800, H = 600;
    // A centre comes at ticks 1, 39, 77 ... while none falls on black, which only the edge
    // lines can paint: two numbers each before the change. An early change is tried first.
    long change = 0;
    std::optional<uint32_t> clock;
    for (long at : {20L, 60L}) {
        const long before = 1 + 2 * (1 + (at - 1) / 38);
        clock = ClockWhere([&](LcgModel& m) {
            std::vector<int> n;
            for (long i = 0; i <= before; ++i) n.push_back(m.next());
            return n[0] % 7 == kEffectPinch && n[before] % 7 == kEffectPinch;
        });
        change = at;
        if (clock)
            break;
    }
    ASSERT_TRUE(clock) << "no start clock chooses effect 6 twice";
    EffectRun r(*clock, UniqueDesktop(W, H));
    PinchModel pinch;
    r.run.run_saver_ticks(
        change + std::min(change - 1, 60L),  // the next change would come at 2 x change
        [&](long tick) {
            pinch.tick(r.screen, r.random);
            ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        },
        change,
        [&] {
            ModelChange(r, kEffectPinch);
            EXPECT_EQ(pinchRadius, pinch.radius);
            EXPECT_EQ(pinchX, pinch.x);
            EXPECT_EQ(pinchY, pinch.y);
            r.screen = r.snapshot;
        });
    ExpectSameDraws(r.random);
}

}  // namespace
