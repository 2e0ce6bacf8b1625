// Falling bands, peel and pinch on whole frames: each tick against the rule stated pixel by
// pixel, the facts that must hold at the ends of phases, columns and rings, the random numbers
// each takes, the state each keeps when chosen again, and screens of every odd size.
//
// Sections: fixtures and models; falling bands; peel; pinch; odd and large screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/pixel_model.h"
#include "support/headless_run.h"
#include "support/lcg_model.h"

using namespace morvelle::testing;

namespace {

// --- Fixtures and models ---------------------------------------------------------------------

// A desktop whose every pixel differs from every other and none is black, so a pixel on the
// screen tells where it came from.
Surface UniqueDesktop(int width, int height) {
    Surface surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.set_pixel(x, y, static_cast<Pixel>(1 + (y * width + x) % 0xFFFFFE));
    return surface;
}

// The first start clock whose seed gives numbers that `wanted` accepts, read from the model.
std::optional<uint32_t> ClockWhere(const std::function<bool(LcgModel&)>& wanted) {
    for (uint32_t clock = 0; clock < 200; ++clock) {
        LcgModel numbers(seed_for_clock(clock));
        if (wanted(numbers))
            return clock;
    }
    return std::nullopt;
}

// A saver run on `desktop` started at `clock`, with the model screen, the model snapshot and the
// model generator where the saver's stands once it has chosen its first effect.
struct EffectRun {
    EffectRun(uint32_t clock, Surface desktop)
        : run(HeadlessRun::Options{desktop.width(), desktop.height(), clock}, std::move(desktop)),
          random(seed_for_clock(clock)),
          screen(run.desktop()),
          snapshot(run.desktop()) {
        random.next();  // the choice of the first effect
    }
    HeadlessRun run;
    LcgModel random;
    PixelModel screen;
    PixelModel snapshot;
};

// After the run, the next number the program's generator gives must be the model's next one:
// then both took exactly the same count of numbers.
void ExpectSameDraws(LcgModel& random) {
    EXPECT_EQ(NextRandom(), random.next());
}

// A line is a column for vertical bands and a row for horizontal ones.
std::vector<Pixel> LineOf(const Surface& surface, int index, bool vertical) {
    std::vector<Pixel> line;
    if (vertical)
        for (int y = 0; y < surface.height(); ++y) line.push_back(surface.pixel(index, y));
    else
        for (int x = 0; x < surface.width(); ++x) line.push_back(surface.pixel(x, index));
    return line;
}

bool AllBlack(const Surface& surface) {
    return std::all_of(surface.data(), surface.data() + surface.pixel_count(),
                       [](Pixel p) { return p == 0; });
}

// Falling bands as the rule states it, with its own strips, 3a lines deep and black when made.
struct BandsModel {
    BandsModel(int width, int height, LcgModel& random)
        : W(width),
          H(height),
          stripH(Surface(width, 3 * (height >> 5))),
          stripV(Surface(3 * (width >> 5), height)) {
        begin(1, random);
    }

    void begin(int next_phase, LcgModel& random) {
        phase = next_phase;
        step = 0;
        vertical = random.next() % 2 == 1;
        pos = (vertical ? W : H) + 1;
    }

    void tick(PixelModel& screen, const PixelModel& snapshot, LcgModel& random) {
        const int L = vertical ? W : H, a = L >> 5, b = L >> 4;
        // A strip of no lines moves on by one line a tick, so that its phase ends.
        const int advance = std::max(a, 1);
        PixelModel& strip = vertical ? stripV : stripH;
        auto take = [&](const PixelModel& from, int p) {
            if (vertical)
                strip.copy_from(from, a, 0, b, H, p, 0);
            else
                strip.copy_from(from, 0, a, W, b, 0, p);
        };
        auto put = [&](int p) {
            if (vertical)
                screen.copy_from(strip, p, 0, 3 * a, H, 0, 0);
            else
                screen.copy_from(strip, 0, p, W, 3 * a, 0, 0);
            pos += advance;
        };
        if (phase == 1) {
            if (pos > L) {
                pos = L - ++step * b;
                take(screen, pos);
            } else if (step >= 17) {
                begin(0, random);
            } else {
                put(pos);
            }
        } else {
            if (L - step * b - a < pos) {
                pos = L - ++step * b;
                take(snapshot, pos);
                pos = -3 * a;
            } else if (step >= 17) {
                begin(1, random);
            } else {
                put(pos);
            }
        }
    }

    int W, H;
    PixelModel stripH, stripV;
    int phase = 1, step = 0, pos = 0;
    bool vertical = false;
};

// Peel as the rule states it.
struct PeelModel {
    void begin(LcgModel& random) {
        column = random.next() % 16;
        last = (column + 7) % 16;
    }

    void tick(PixelModel& screen, const PixelModel& snapshot, LcgModel& random) {
        const int W = screen.width, H = screen.height, c = W >> 4;
        if (column == -1)
            begin(random);
        for (int pass = 0; pass < 10; ++pass) {
            const int x = c * column, y = ++row;
            screen.copy(x, y + 1, c, y, x, y - 1);
            screen.copy_from(snapshot, x, y, c, 1, x, y);
            screen.black(x, y - 1, c * (column + 1) - x, 1);
            if (row > H) {
                row = 0;
                column = (column + 9) % 16;
                if (column == (last + 9) % 16) {
                    screen.copy_from(snapshot, 0, 0, W, H, 0, 0);
                    ++cycles;
                    begin(random);
                }
            }
        }
    }

    int column = -1, last = -1, row = 0, cycles = 0;
};

// Pinch as the rule states it.
struct PinchModel {
    void pass(PixelModel& screen, LcgModel& random) {
        const int W = screen.width, H = screen.height;
        const int r0 = radius;
        radius = r0 + 1;
        if (r0 > 150) {
            radius = 0;
            x = random.mod(W);
            y = random.mod(H);
            ++centres;
            if (screen.at(x, y) == 0) {
                radius = 151;
                ++black_centres;
            }
        }
        const int r = radius, t = r / 3, s = 2 * r / 3, cx = x, cy = y;
        screen.copy(cx - t, cy - r, s, s, cx - t, cy - r - 1);      // top
        screen.copy(cx - r, cy - t, s, s, cx - r - 1, cy - t);      // left
        screen.copy(cx + t, cy - t, s, s, cx + t + 1, cy - t);      // right
        screen.copy(cx - t, cy + t, s, s, cx - t, cy + t + 1);      // bottom
        screen.copy(cx - r, cy - r, s, s, cx - r - 1, cy - r - 1);  // top left
        screen.copy(cx + t, cy - r, s, s, cx + t + 1, cy - r - 1);  // top right
        screen.copy(cx - r, cy + t, s, s, cx - r - 1, cy + t + 1);  // bottom left
        screen.copy(cx + t, cy + t, s, s, cx + t + 1, cy + t + 1);  // bottom right
        // Each line runs from centre - r up to, not including, centre + r.
        if (cy + r > H)
            screen.black(cx - r, H - 1, 2 * r, 1);
        if (cx + r > W)
            screen.black(W - 1, cy - r, 1, 2 * r);
        if (cy - r < 0)
            screen.black(cx - r, 0, 2 * r, 1);
        if (cx - r < 0)
            screen.black(0, cy - r, 1, 2 * r);
    }

    void tick(PixelModel& screen, LcgModel& random) {
        for (int i = 0; i < 4; ++i) pass(screen, random);
    }

    int radius = 151, x = 0, y = 0, centres = 0, black_centres = 0;
};

// The number the engine draws at a change of effect, checked against the effect it chose.
void ModelChange(EffectRun& r, int expected_effect) {
    ASSERT_EQ(r.random.next() % 7, expected_effect);
    ASSERT_EQ(currentEffect, expected_effect);
}

// --- Falling bands ---------------------------------------------------------------------------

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

// --- Peel ------------------------------------------------------------------------------------

// After the pass with fold row y the column shows, from the top: y black rows, the snapshot's
// row y, its rows y - 1 down to 1, the column's first row as it was when begun, and rows that
// were never touched. In these runs the column was begun on the desktop.
void ExpectFoldedColumn(const Surface& screen, const Surface& desktop, int left, int c, int y) {
    for (int row = 0; row < screen.height(); ++row)
        for (int x = left; x < left + c; ++x) {
            Pixel want = row < y        ? 0
                         : row == y     ? desktop.pixel(x, y)
                         : row < 2 * y  ? desktop.pixel(x, 2 * y - row)
                         : row == 2 * y ? desktop.pixel(x, 0)
                                        : desktop.pixel(x, row);
            ASSERT_EQ(screen.pixel(x, row), want) << "fold " << y << ", at " << x << "," << row;
        }
}

class EffectPeelTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EffectPeelTest, ColumnsFoldAsTheRuleSaysAndEachCycleTakesOneNumber) {
    auto [W, H] = GetParam();
    const long ticks = 400;
    const uint32_t clock = clock_choosing(kEffectPeel);
    EffectRun r(clock, UniqueDesktop(W, H));
    PeelModel peel;
    const int c = W >> 4;
    r.run.run_saver_ticks(ticks, [&](long tick) {
        peel.tick(r.screen, r.snapshot, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        ASSERT_EQ(peelColumn, peel.column);
        ASSERT_EQ(peelRow, peel.row);
        if (c > 0 && peelRow > 0)
            ExpectFoldedColumn(r.run.screen(), r.run.desktop(), c * peelColumn, c, peelRow);
    });
    // One number at the first use and one at the end of each cycle of 16 x (H + 1) passes.
    const long cycles = ticks * 10 / (16 * (H + 1));
    EXPECT_EQ(peel.cycles, cycles);
    LcgModel count(seed_for_clock(clock));
    for (long i = 0; i < 2 + cycles; ++i) count.next();
    ExpectSameDraws(count);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EffectPeelTest,
                         ::testing::Values(std::pair{64, 29}, std::pair{50, 23}, std::pair{160, 12},
                                           std::pair{33, 65}));

TEST(EffectPeelCycleTest, FinishedCycleRestoresTheSnapshot) {
    // 16 columns of H + 1 = 30 passes end a cycle exactly with the 48th tick.
    const int W = 64, H = 29;
    EffectRun r(clock_choosing(kEffectPeel), UniqueDesktop(W, H));
    PeelModel peel;
    int restores = 0;
    r.run.run_saver_ticks(150, [&](long tick) {
        peel.tick(r.screen, r.snapshot, r.random);
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        if (tick % 48 == 47) {
            EXPECT_NE(r.run.screen(), r.run.desktop());
        }
        if (tick % 48 == 0) {
            ++restores;
            EXPECT_EQ(r.run.screen(), r.run.desktop()) << "tick " << tick;
            EXPECT_EQ(peelRow, 0);
            EXPECT_EQ(peelLastColumn, (peelColumn + 7) % 16);
        }
    });
    EXPECT_EQ(restores, 3);
    ExpectSameDraws(r.random);
}

// Effect 5 chosen again goes on in the column and at the row where it stopped, on the screen
// that Reset 1 restored, and takes no new first column.
TEST(EffectPeelCycleTest, ChosenAgainResumesWhereItStopped) {
    const int W = 64, H = 29;  // a cycle ends with every 48th tick
    long change = 0;
    auto clock = ClockWhere([&](LcgModel& m) {
        std::vector<int> n;
        for (int i = 0; i < 8; ++i) n.push_back(m.next());
        for (long at : {20L, 70L, 120L}) {
            const long before = 2 + at / 48;  // first effect, first column, one per cycle
            if (n[0] % 7 == kEffectPeel && n[before] % 7 == kEffectPeel && at % 48 != 0) {
                change = at;
                return true;
            }
        }
        return false;
    });
    ASSERT_TRUE(clock) << "no start clock chooses effect 5 twice";
    EffectRun r(*clock, UniqueDesktop(W, H));
    PeelModel peel;
    int column_before = -1, row_before = -1;
    r.run.run_saver_ticks(
        change + std::min(change - 1, 80L),  // the next change would come at 2 x change
        [&](long tick) {
            peel.tick(r.screen, r.snapshot, r.random);
            ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
            if (tick == change) {
                column_before = peelColumn;
                row_before = peelRow;
            }
        },
        change,
        [&] {
            ModelChange(r, kEffectPeel);
            EXPECT_EQ(r.run.screen(), r.run.desktop());
            EXPECT_EQ(peelColumn, column_before);
            EXPECT_EQ(peelRow, row_before);
            r.screen = r.snapshot;
        });
    EXPECT_GT(row_before, 0);
    ExpectSameDraws(r.random);
}

// --- Pinch -----------------------------------------------------------------------------------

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

// --- Odd and large screens -------------------------------------------------------------------

// One model for each effect, stepping the model screen as the effect's rule says.
struct AnyModel {
    AnyModel(int effect, EffectRun& r) : effect(effect), r(r) {
        if (effect == kEffectFallingBands)
            bands.emplace(r.screen.width, r.screen.height, r.random);
    }
    void tick() {
        if (effect == kEffectFallingBands)
            bands->tick(r.screen, r.snapshot, r.random);
        if (effect == kEffectPeel)
            peel.tick(r.screen, r.snapshot, r.random);
        if (effect == kEffectPinch)
            pinch.tick(r.screen, r.random);
    }
    int effect;
    EffectRun& r;
    std::optional<BandsModel> bands;
    PeelModel peel;
    PinchModel pinch;
};

struct SizeCase {
    int width, height, effect;
};
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " effect " << c.effect;
}

class LastEffectsOddScreenTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LastEffectsOddScreenTest, RunsThousandsOfTicksByTheRuleWithoutLeaking) {
    const SizeCase& c = GetParam();
    EffectRun r(clock_choosing(c.effect), UniqueDesktop(c.width, c.height));
    r.run.write_control_ini("[ScreenSaver.Morvelle]\nRestart=0\n");
    AnyModel model(c.effect, r);
    auto& gdi = r.run.platform().gdi();
    const size_t objects = c.effect == kEffectFallingBands ? 3 : 1;
    long ticks = 0;
    r.run.run_saver_ticks(3000, [&](long tick) {
        ticks = tick;
        model.tick();
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        ASSERT_EQ(gdi.live_contexts(), 0u);
        ASSERT_EQ(gdi.live_objects(), objects);
    });
    EXPECT_EQ(ticks, 3000);
    EXPECT_EQ(gdi.live_objects(), 0u);
    ExpectSameDraws(r.random);
}

std::vector<SizeCase> OddSizes() {
    std::vector<SizeCase> cases;
    const std::pair<int, int> sizes[] = {{1, 1},   {2, 3},    {15, 31}, {31, 15},
                                         {33, 65}, {8192, 8}, {8, 8192}};
    for (int effect : {kEffectFallingBands, kEffectPeel, kEffectPinch})
        for (auto [w, h] : sizes) cases.push_back({w, h, effect});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LastEffectsOddScreenTest, ::testing::ValuesIn(OddSizes()));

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

// A column of no pixels (W < 16) is peeled without painting; the cycles still end, each
// putting the snapshot back and drawing the next first column.
TEST(EffectPeelTinyTest, ColumnsOfNoPixelsPaintNothingButCyclesStillEnd) {
    const int W = 15, H = 9;
    const uint32_t clock = clock_choosing(kEffectPeel);
    HeadlessRun run(HeadlessRun::Options{W, H, clock}, UniqueDesktop(W, H));
    run.write_control_ini("[ScreenSaver.Morvelle]\nRestart=0\n");
    const long ticks = 160;  // ten cycles of 16 x 10 passes
    run.run_saver_ticks(
        ticks, [&](long tick) { ASSERT_EQ(run.screen(), run.desktop()) << "tick " << tick; });
    LcgModel count(seed_for_clock(clock));
    for (long i = 0; i < 2 + 10; ++i) count.next();
    ExpectSameDraws(count);
}

class LastEffectsHugeScreenTest : public ::testing::TestWithParam<int> {};

TEST_P(LastEffectsHugeScreenTest, LargestScreenRunsAFewTicksWithoutLeaking) {
    const int effect = GetParam();
    HeadlessRun run(HeadlessRun::Options{8192, 8192, clock_choosing(effect)});
    run.write_control_ini("[ScreenSaver.Morvelle]\nRestart=0\n");
    auto& gdi = run.platform().gdi();
    long ticks = 0;
    run.run_saver_ticks(4, [&](long tick) {
        ticks = tick;
        ASSERT_EQ(currentEffect, effect);
        ASSERT_EQ(gdi.live_contexts(), 0u);
    });
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(gdi.live_objects(), 0u);
    EXPECT_EQ(gdi.live_contexts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Effects, LastEffectsHugeScreenTest,
                         ::testing::Values(kEffectFallingBands, kEffectPeel, kEffectPinch));

}  // namespace
