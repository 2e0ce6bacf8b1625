// What ends the saver, and what does not: keys, buttons, movement beyond the threshold, the
// cursor nudge, the system commands it swallows, and a protected saver that refuses.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "support/headless_run.h"

using morvelle::testing::HeadlessRun;

namespace {

// The saver runs on a 64 x 48 screen; a run that reaches this many ticks was not ended by
// its input.
constexpr long kTickLimit = 300;
constexpr int kStartX = 20, kStartY = 20;

struct Outcome {
    int code;
    long ticks;  // drawing ticks run before the saver closed
    bool ended_by_input() const { return ticks < kTickLimit; }
};

// The cursor rests at (20, 20) when the saver starts; the window appearing under it is the
// first movement the saver sees.
HeadlessRun& Prepared(HeadlessRun& run) {
    run.platform().queue().set_cursor_pos(kStartX, kStartY);
    return run;
}

Outcome RunSaver(HeadlessRun& run, std::function<void(long)> each_tick = {}) {
    long ticks = 0;
    int code = run.run_saver_ticks(kTickLimit, [&](long tick) {
        ticks = tick;
        if (each_tick)
            each_tick(tick);
    });
    return {code, ticks};
}

TEST(SaverDefaultProcTest, KeyPressEndsTheSaverWithCodeZero) {
    HeadlessRun run;
    run.key_down(100, 'A', 'a');
    Outcome outcome = RunSaver(Prepared(run));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.ended_by_input());
    EXPECT_EQ(outcome.ticks, 9) << "input comes before the tick due at the same moment";
    EXPECT_NE(closing, 0) << "closing stays set once closing was allowed";
}

TEST(SaverDefaultProcTest, AltKeyEndsTheSaverToo) {
    HeadlessRun run;
    run.key_down(100, VK_MENU);
    EXPECT_TRUE(RunSaver(Prepared(run)).ended_by_input());
}

TEST(SaverDefaultProcTest, ReleasesAloneDoNotEndIt) {
    HeadlessRun run;
    run.key_up(100, 'A');
    run.button_up(150, kStartX, kStartY);
    EXPECT_FALSE(RunSaver(Prepared(run)).ended_by_input());
}

struct MoveCase {
    int dx, dy;
    bool ends;
};

class MovementTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovementTest, CityBlockDistanceFromTheFirstPositionDecides) {
    const MoveCase& c = GetParam();
    HeadlessRun run;
    run.mouse_move(100, kStartX + c.dx, kStartY + c.dy);
    Outcome outcome = RunSaver(Prepared(run));
    EXPECT_EQ(outcome.ended_by_input(), c.ends) << c.dx << ", " << c.dy;
    EXPECT_EQ(mouseStart.x, kStartX);
    EXPECT_EQ(mouseStart.y, kStartY);
}

INSTANTIATE_TEST_SUITE_P(Threshold, MovementTest,
                         ::testing::Values(MoveCase{3, 0, false}, MoveCase{2, 1, false},
                                           MoveCase{-1, -2, false}, MoveCase{0, 3, false},
                                           MoveCase{2, 2, true}, MoveCase{4, 0, true},
                                           MoveCase{-3, -1, true}, MoveCase{0, -4, true}));

TEST(SaverDefaultProcTest, SlowDriftEndsTheSaverOnceItHasGoneMoreThanThreePixels) {
    HeadlessRun run;
    for (int step = 1; step <= 5; ++step) run.mouse_move(100u * step, kStartX + step, kStartY);
    Outcome outcome = RunSaver(Prepared(run));
    EXPECT_TRUE(outcome.ended_by_input());
    EXPECT_EQ(outcome.ticks, 39) << "the fourth one-pixel step, at 400 ms, is the one that ends it";
}

TEST(SaverDefaultProcTest, FirstMovementOnlyRecordsThePositionHoweverFarItIs) {
    HeadlessRun run(HeadlessRun::Options{64, 48, 0});
    // Far from the origin before the saver starts: the first movement it sees is there.
    run.platform().queue().set_cursor_pos(60, 40);
    Outcome outcome = RunSaver(run);
    EXPECT_FALSE(outcome.ended_by_input());
    EXPECT_NE(mouseStartKnown, 0);
    EXPECT_EQ(mouseStart.x, 60);
    EXPECT_EQ(mouseStart.y, 40);
}

struct NudgeCase {
    int x, y;          // where the press is
    int end_x, end_y;  // where the cursor ends
};

class NudgeTest : public ::testing::TestWithParam<NudgeCase> {};

TEST_P(NudgeTest, ButtonPressMovesTheCursorOnePixelUpAndAside) {
    const NudgeCase& c = GetParam();
    HeadlessRun run;  // 64 x 48
    run.platform().queue().set_cursor_pos(c.x, c.y);
    run.button_down(100, c.x, c.y);
    Outcome outcome = RunSaver(run);
    EXPECT_TRUE(outcome.ended_by_input());
    EXPECT_EQ(run.platform().queue().cursor().x, c.end_x);
    EXPECT_EQ(run.platform().queue().cursor().y, c.end_y);
}

INSTANTIATE_TEST_SUITE_P(Corners, NudgeTest,
                         ::testing::Values(NudgeCase{10, 10, 11, 9},
                                           NudgeCase{63, 47, 62, 46},  // bottom-right pixel
                                           NudgeCase{63, 20, 63, 19},  // right edge: x stays put
                                           NudgeCase{20, 47, 21, 46},  // bottom edge
                                           NudgeCase{0, 0, 1, 0}));    // top-left: y cannot go up

class ButtonTest : public ::testing::TestWithParam<int> {};

TEST_P(ButtonTest, PressEndsTheSaver) {
    HeadlessRun run;
    run.button_down(100, kStartX, kStartY, GetParam());
    EXPECT_TRUE(RunSaver(Prepared(run)).ended_by_input());
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonTest, ::testing::Values(0, 1, 2));

TEST(SaverDefaultProcTest, SwallowsTheCloseAndScreenSaveCommandsButNotOthers) {
    HeadlessRun run;
    LRESULT close_result = -1, save_result = -1, nc_result = -1;
    Outcome outcome = RunSaver(Prepared(run), [&](long tick) {
        if (tick != 5)
            return;
        close_result = SendMessage(saverWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        save_result = SendMessage(saverWindow, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        nc_result = SendMessage(saverWindow, WM_NCACTIVATE, 0, 0);
    });
    EXPECT_FALSE(outcome.ended_by_input()) << "SC_CLOSE does nothing by itself";
    EXPECT_EQ(close_result, 0);
    EXPECT_EQ(save_result, 0);
    EXPECT_EQ(nc_result, 0) << "the saver refuses to lose its active caption";
}

TEST(SaverDefaultProcTest, HidesTheCursorOverTheWindow) {
    HeadlessRun run;
    run.platform().queue().set_cursor(0x1234);
    run.mouse_move(100, kStartX + 1, kStartY);
    RunSaver(Prepared(run));
    EXPECT_EQ(run.platform().queue().current_cursor(), 0);
}

// Esc cancels the unlock prompt that a protected saver shows, which refuses the close.
TEST(SaverDefaultProcTest, ProtectedSaverRefusedByCancelKeepsRunning) {
    HeadlessRun run;
    run.write_control_ini("[ScreenSaver.Morvelle]\nPWProtected=1\n");
    run.key_down(100, 'A', 'a');
    run.key_down(150, VK_ESCAPE);
    run.button_down(200, kStartX, kStartY);
    run.key_down(250, VK_ESCAPE);
    Outcome outcome = RunSaver(Prepared(run));
    EXPECT_FALSE(outcome.ended_by_input());
    EXPECT_EQ(closing, 0);
    EXPECT_EQ(mouseStartKnown, 1) << "a key or button refusal keeps the old start";
}

TEST(SaverDefaultProcTest, RefusedMovementRecordsANewStartAtTheNextMovement) {
    HeadlessRun run;
    run.write_control_ini("[ScreenSaver.Morvelle]\nPWProtected=1\n");
    run.mouse_move(100, kStartX + 10, kStartY);  // a close attempt, refused by Esc
    run.key_down(110, VK_ESCAPE);
    long known_after_refusal = -1;
    Outcome outcome = RunSaver(Prepared(run), [&](long tick) {
        if (tick == 15)
            known_after_refusal = mouseStartKnown;
    });
    EXPECT_FALSE(outcome.ended_by_input());
    EXPECT_EQ(known_after_refusal, 0);
}

TEST(SaverDefaultProcTest, MovementAfterARefusedMovementStartsAfresh) {
    HeadlessRun run;
    run.write_control_ini("[ScreenSaver.Morvelle]\nPWProtected=1\n");
    run.mouse_move(100, kStartX + 10, kStartY);  // a close attempt, refused by Esc
    run.key_down(110, VK_ESCAPE);
    run.mouse_move(200, kStartX + 11, kStartY);  // records the new start
    RunSaver(Prepared(run));
    EXPECT_EQ(mouseStartKnown, 1);
    EXPECT_EQ(mouseStart.x, kStartX + 11);
}

}  // namespace
