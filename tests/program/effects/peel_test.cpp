// Peel on whole frames: each tick against the rule stated pixel by pixel, the folded column,
// the snapshot put back at the end of each cycle, the state kept when chosen again, the numbers
// each cycle takes, and columns too narrow to paint.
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

// The rules stated on their own: the fold only moves pixels down their own column, so every
// pixel shows black or the desktop's pixel of its column at its row or above; the pixels right
// of the sixteenth column, which no column covers, keep the desktop.
TEST(EffectPeelTest, PixelsMoveOnlyDownTheirOwnColumn) {
    const int W = 50, H = 23;  // c = 3: columns 48 and 49 belong to none
    HeadlessRun run(HeadlessRun::Options{W, H, clock_choosing(kEffectPeel)}, UniqueDesktop(W, H));
    run.run_saver_ticks(400, [&](long tick) {
        const Surface& screen = run.screen();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Pixel pixel = screen.pixel(x, y);
                if (x >= 16 * (W >> 4)) {
                    ASSERT_EQ(pixel, run.desktop().pixel(x, y)) << "tick " << tick << " at " << x;
                    continue;
                }
                if (pixel == 0)
                    continue;
                const Place from = PlaceOf(pixel, W);
                ASSERT_EQ(from.x, x) << "tick " << tick << " at " << x << "," << y;
                ASSERT_LE(from.y, y) << "tick " << tick << " at " << x << "," << y;
            }
    });
}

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

}  // namespace
