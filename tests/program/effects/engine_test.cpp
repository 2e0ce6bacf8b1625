// The effect engine: the seed and the first effect, the snapshot, the minute logic with Restart
// and Reset, the strips of effect 4, failed timers, and nothing leaking over a long run.
#include <gtest/gtest.h>

#include <vector>

#include "effects/effects.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/headless_run.h"
#include "support/lcg_model.h"

using namespace morvelle::testing;
using win16::detail::Bitmap;

namespace {

// Looks the handle up at the moment of the call, so the result is the platform's own bitmap
// surface rather than a copy, or null when the handle names no bitmap.
const Surface* Snapshot(HeadlessRun& run) {
    auto* bitmap = run.platform().gdi().find_as<Bitmap>(desktopSnapshot);
    return bitmap ? &bitmap->surface : nullptr;
}

class FirstEffectTest : public ::testing::TestWithParam<uint32_t> {};

// The low word is taken before the remainder: clock 65539 has low word 3 and so seed 3, while
// 65539 % 200 would give 139.
TEST_P(FirstEffectTest, SeedIsTheLowWordOfTheTickCountModulo200) {
    uint32_t clock = GetParam();
    HeadlessRun run(HeadlessRun::Options{64, 48, clock});
    run.run_saver_ticks(1);
    LcgModel model(static_cast<uint16_t>(clock) % 200);
    EXPECT_EQ(currentEffect, model.next() % 7);
}

// 199 and 200 stand on either side of the wrap to seed 0. 4000000000 has low word 10240, hence
// seed 40, where the full value would give 0.
INSTANTIATE_TEST_SUITE_P(Clocks, FirstEffectTest,
                         ::testing::Values(0u, 1u, 7u, 199u, 200u, 401u, 65535u, 65536u + 3u,
                                           4000000000u));

TEST(EngineTest, SnapshotHoldsTheDesktopAsTheUserLeftIt) {
    HeadlessRun run(HeadlessRun::Options{80, 60, clock_choosing(kEffectCrumble)});
    // A failed ASSERT in the callback leaves just the callback, and a run that ended before tick 5
    // would compare nothing; the flag shows that the checks were reached.
    bool checked = false;
    run.run_saver_ticks(5, [&](long tick) {
        if (tick != 5)
            return;
        const Surface* snapshot = Snapshot(run);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(*snapshot, run.desktop());
        EXPECT_NE(run.screen(), run.desktop()) << "crumble has changed the screen by now";
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(screenWidth, 80);
    EXPECT_EQ(screenHeight, 60);
}

TEST(EngineTest, TimersRunAtTenMillisecondsAndAMinute) {
    HeadlessRun run;
    // The timers are looked up from inside the run, while the saver's window and its timers still
    // exist.
    run.run_saver_ticks(3, [&](long tick) {
        if (tick != 3)
            return;
        const auto* draw = run.platform().timers().find(saverWindow, kDrawTimerId);
        const auto* minute = run.platform().timers().find(saverWindow, kMinuteTimerId);
        ASSERT_NE(draw, nullptr);
        ASSERT_NE(minute, nullptr);
        EXPECT_EQ(draw->period, 10);
        EXPECT_EQ(minute->period, 60000);
        EXPECT_EQ(GetTickCount(), 30u) << "three ticks of the virtual clock";
    });
    // The ids stay readable after the run. 0 would mean that the timer did not start, which the
    // tests with Restart=0 and with a full timer table expect.
    EXPECT_EQ(drawTimer, kDrawTimerId);
    EXPECT_EQ(minuteTimer, kMinuteTimerId);
}

TEST(EngineTest, RestartZeroStartsNoMinuteTimerAndKeepsTheFirstEffect) {
    HeadlessRun run;
    run.write_control_ini("[ScreenSaver.Morvelle]\nRestart=0\n");
    int first = -1;
    // With a minute asked for every 10 ticks, a working minute timer would have about twenty
    // chances to change the effect within these 200 ticks.
    run.run_saver_ticks(
        200,
        [&](long tick) {
            if (tick == 1)
                first = currentEffect;
            ASSERT_EQ(run.platform().timers().find(saverWindow, kMinuteTimerId), nullptr);
            ASSERT_EQ(currentEffect, first);
        },
        /*minute_every=*/10);
    EXPECT_EQ(minuteTimer, 0);
}

struct RestartCase {
    const char* value;
    std::vector<int> counts;  // minuteCount after each minute tick
};
// GoogleTest finds this overload by the argument's type and uses it to name the case in a failure
// message.
void PrintTo(const RestartCase& c, std::ostream* out) {
    *out << "Restart=" << c.value;
}

class RestartTest : public ::testing::TestWithParam<RestartCase> {};

// The count starts at 1 and returns to 1 with the change. For Restart=3 the minutes leave 2, 3,
// then 1, so the first change comes at the third minute.
TEST_P(RestartTest, EffectChangesEveryRestartMinutes) {
    const RestartCase& c = GetParam();
    HeadlessRun run;
    run.write_control_ini(std::string("[ScreenSaver.Morvelle]\nRestart=") + c.value + "\n");
    std::vector<int> counts;
    // Minutes come every 5 ticks, and one more tick follows the last: seven counts need 7 x 5 + 1
    // = 36 ticks. Comparing whole vectors also checks how many minutes came.
    run.run_saver_ticks(static_cast<long>(c.counts.size()) * 5 + 1, {}, 5,
                        [&] { counts.push_back(minuteCount); });
    EXPECT_EQ(counts, c.counts);
}

// In 16 bits 40000 becomes -25536 and 65535 becomes -1. The count is past such a limit at once, so
// it is back at 1 after every minute.
INSTANTIATE_TEST_SUITE_P(Minutes, RestartTest,
                         ::testing::Values(RestartCase{"1", {1, 1, 1, 1}},
                                           RestartCase{"3", {2, 3, 1, 2, 3, 1, 2}},
                                           RestartCase{"2", {2, 1, 2, 1}},
                                           // Read as negative in 16 bits: a change every minute.
                                           RestartCase{"40000", {1, 1, 1}},
                                           RestartCase{"65535", {1, 1}}));

TEST(EngineTest, ChangeDrawsTheNextEffectAfterTheTicksNumbers) {
    // Crumble takes 502 numbers a tick; the change after the first tick takes the next one.
    uint32_t clock = clock_choosing(kEffectCrumble);
    HeadlessRun run(HeadlessRun::Options{64, 48, clock});
    LcgModel model(seed_for_clock(clock));
    // Skips the number that chose crumble at the start. With the 502 of the first tick, 503 are
    // gone and the 504th chooses the next effect.
    model.next();
    for (int i = 0; i < 502; ++i) model.next();
    int expected = model.next() % 7;
    int changed_to = -1;
    // A minute follows the first tick. The guard keeps the effect seen there, since a later minute
    // could choose another.
    run.run_saver_ticks(2, {}, 1, [&] {
        if (changed_to < 0)
            changed_to = currentEffect;
    });
    EXPECT_EQ(changed_to, expected);
}

TEST(EngineTest, ResetOnePutsTheUntouchedDesktopBackAtEachChange) {
    HeadlessRun run(HeadlessRun::Options{64, 48, clock_choosing(kEffectCrumble)});
    int changes = 0;
    // Minutes fall after ticks 20, 40 and 60, and the callback compares before the next tick can
    // paint. No Reset is written, so this also pins the default.
    run.run_saver_ticks(61, {}, 20, [&] {
        ++changes;
        EXPECT_EQ(run.screen(), run.desktop()) << "change " << changes;
        EXPECT_EQ(*Snapshot(run), run.desktop());
    });
    EXPECT_EQ(changes, 3);
}

TEST(EngineTest, ResetZeroKeepsTheDistortedPictureAndMakesItTheSnapshot) {
    HeadlessRun run(HeadlessRun::Options{64, 48, clock_choosing(kEffectCrumble)});
    run.write_control_ini("[ScreenSaver.Morvelle]\nReset=0\n");
    Surface before;
    int changes = 0;
    // The tick callback keeps a copy of every frame, so at the minutes after ticks 20 and 40 it
    // holds the last one painted before the change.
    run.run_saver_ticks(
        41, [&](long) { before = run.screen().clone(); }, 20,
        [&] {
            ++changes;
            EXPECT_EQ(run.screen(), before) << "the screen stays as the effect left it";
            EXPECT_EQ(*Snapshot(run), before) << "and becomes the snapshot";
            // Without this the two checks above would also pass if the desktop had been put back
            // or the effect had painted nothing.
            EXPECT_NE(before, run.desktop());
        });
    EXPECT_EQ(changes, 2);
}

TEST(EngineTest, BandStripsExistExactlyWhileEffectFourRuns) {
    // Change at every tick so that many effects, 4 among them, come and go.
    HeadlessRun run(HeadlessRun::Options{64, 48, clock_choosing(kEffectFallingBands)});
    auto& gdi = run.platform().gdi();
    int fours = 0;
    run.run_saver_ticks(
        300,
        [&](long) {
            bool four = currentEffect == kEffectFallingBands;
            fours += four;
            // The snapshot is the one object that is there under any effect; the two strips make
            // three. A strip not freed on leaving effect 4 would show up here at the next tick.
            ASSERT_EQ(gdi.live_objects(), four ? 3u : 1u);
            if (!four)
                return;
            auto* horizontal = gdi.find_as<Bitmap>(bandStripH);
            auto* vertical = gdi.find_as<Bitmap>(bandStripV);
            ASSERT_TRUE(horizontal && vertical);
            EXPECT_EQ(horizontal->surface.width(), 64);
            EXPECT_EQ(horizontal->surface.height(), 3);  // 3 x (48 >> 5)
            EXPECT_EQ(vertical->surface.width(), 6);     // 3 x (64 >> 5)
            EXPECT_EQ(vertical->surface.height(), 48);
        },
        1);
    // The strip checks are skipped under other effects, so the test must have met effect 4 at
    // least once to mean anything.
    EXPECT_GT(fours, 0);
}

TEST(EngineTest, StripsOfAFreshEffectFourAreBlack) {
    HeadlessRun run(HeadlessRun::Options{640, 480, clock_choosing(kEffectFallingBands)});
    run.run_saver_ticks(1, [&](long) {
        auto* horizontal = run.platform().gdi().find_as<Bitmap>(bandStripH);
        ASSERT_NE(horizontal, nullptr);
        EXPECT_EQ(horizontal->surface.width(), 640);
        // 480 >> 5 is 15, and the strip is three times that high.
        EXPECT_EQ(horizontal->surface.height(), 45);
        // The first 15 lines are never written, whatever the effect does with the rest.
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 640; ++x) ASSERT_EQ(horizontal->surface.pixel(x, y), 0u);
    });
}

TEST(EngineTest, WithoutTimersNothingIsPaintedAndTheWindowNeverErases) {
    HeadlessRun run;
    // Fill the system's timer table so that neither of the saver's timers can start.
    auto noop = [](HWND, UINT, UINT, DWORD) {};
    // Checking every call for a nonzero id proves that the table took exactly its capacity, so the
    // saver's own SetTimer calls find no room.
    for (size_t i = 0; i < win16::detail::TimerTable::kCapacity; ++i)
        ASSERT_NE(SetTimer(0, 0, 60000, noop), 0);
    // A key press long after, the only thing that ever happens, ends the saver.
    run.key_down(200000, 'A', 'a');
    // The key comes at 200000 ms, more than three minute periods in, so a minute timer that had
    // started after all would have had time to fire.
    EXPECT_EQ(run.run("/s"), 0);
    EXPECT_EQ(drawTimer, 0);
    EXPECT_EQ(minuteTimer, 0);
    EXPECT_EQ(run.screen(), run.desktop());
}

TEST(EngineTest, NothingLeaksOverAHundredThousandTicks) {
    HeadlessRun run(HeadlessRun::Options{48, 36, 12345});
    auto& platform = run.platform();
    std::vector<int> seen(7);
    // 100000 ticks with a minute every 997 give 100 changes. The fixed clock, 12345, gives seed
    // 145, so the same effects come in every run.
    run.run_saver_ticks(
        100000,
        [&](long) {
            // Effects are numbers below 7, drawn with % 7, so they index the vector directly.
            // Storing 1 instead of counting lets the last check count the effects met.
            seen[currentEffect] = 1;
            ASSERT_EQ(platform.gdi().live_contexts(), 0u) << "every tick releases its contexts";
        },
        997);
    EXPECT_EQ(platform.gdi().live_contexts(), 0u);
    // Checked after the run because the snapshot, and under effect 4 the strips, are rightly alive
    // during it; closing the saver must free them.
    EXPECT_EQ(platform.gdi().live_objects(), 0u);
    EXPECT_EQ(platform.modules().live_proc_instances(), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 7) << "every effect ran";
}

}  // namespace
