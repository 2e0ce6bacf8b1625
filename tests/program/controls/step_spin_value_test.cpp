// StepSpinValue: the candidate of each scroll code, the 16-bit wrap of the steps and the clamp.
#include <gtest/gtest.h>

#include "controls/controls.h"

namespace {

struct StepCase {
    WORD code;
    int16_t current;
    int16_t want;
    // Expected clampResult: 0 when the candidate lies within the limits, 2 when it was cut to the
    // upper one, 4 when raised to the lower one.
    uint8_t clamp;
};

// Up steps raise the value, down steps lower it; limits 1..10; presets 3 and 8.
SpinStepTable Table() {
    // The last field, clampResult, starts at 0xEE, which no case expects, so a call that fails to
    // write it shows up.
    return SpinStepTable{1, -1, 5, -5, 10, 1, 3, 8, 0xEE};
}

class StepSpinValueTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepSpinValueTest, GivesTheClampedCandidate) {
    const StepCase& c = GetParam();
    SpinStepTable table = Table();
    EXPECT_EQ(StepSpinValue(c.code, c.current, &table), c.want);
    EXPECT_EQ(table.clampResult, c.clamp);
}

// Landing exactly on a limit is no clamp: page up from 5 gives 10 with 0, while from 6 it gives
// 11, cut to 10 with 2. Codes without a step, such as 9 and 0xFFFF, keep the current value as
// candidate, yet it is still clamped: 12 becomes 10.
INSTANTIATE_TEST_SUITE_P(
    Codes, StepSpinValueTest,
    ::testing::Values(StepCase{SB_LINEUP, 5, 6, 0}, StepCase{SB_LINEUP, 10, 10, 2},
                      StepCase{SB_LINEDOWN, 5, 4, 0}, StepCase{SB_LINEDOWN, 1, 1, 4},
                      StepCase{SB_PAGEUP, 5, 10, 0}, StepCase{SB_PAGEUP, 6, 10, 2},
                      StepCase{SB_PAGEDOWN, 6, 1, 0}, StepCase{SB_PAGEDOWN, 5, 1, 4},
                      StepCase{SB_THUMBPOSITION, 5, 3, 0}, StepCase{SB_THUMBTRACK, 5, 8, 0},
                      StepCase{SB_TOP, 5, 10, 0}, StepCase{SB_BOTTOM, 5, 1, 0},
                      StepCase{SB_ENDSCROLL, 7, 7, 0}, StepCase{SB_ENDSCROLL, 12, 10, 2},
                      StepCase{SB_ENDSCROLL, -3, 1, 4}, StepCase{9, 12, 10, 2},
                      StepCase{0xFFFF, 4, 4, 0}));

TEST(StepSpinValueEdgeTest, StepsWrapAtSixteenBits) {
    SpinStepTable table{1, -1, 0, 0, 32767, 0, 0, 0, 0};
    // 32767 + 1 wraps to -32768, which lies below the lower limit.
    EXPECT_EQ(StepSpinValue(SB_LINEUP, 32767, &table), 0);
    EXPECT_EQ(table.clampResult, 4);
    // With the lower limit at the 16-bit minimum, the wrapped value is in range and comes back
    // unclamped.
    table.minValue = -32768;
    EXPECT_EQ(StepSpinValue(SB_LINEUP, 32767, &table), -32768);
    EXPECT_EQ(table.clampResult, 0);
    EXPECT_EQ(StepSpinValue(SB_LINEDOWN, -32768, &table), 32767) << "and the other way round";
}

TEST(StepSpinValueEdgeTest, UpperLimitIsTestedFirst) {
    SpinStepTable table{1, -1, 0, 0, 2, 8, 0, 0, 0};  // minValue above maxValue
    EXPECT_EQ(StepSpinValue(SB_ENDSCROLL, 5, &table), 2);
    EXPECT_EQ(table.clampResult, 2);
    // 1 passes the upper test and is raised to 8, which is not tested against maxValue again.
    EXPECT_EQ(StepSpinValue(SB_ENDSCROLL, 1, &table), 8);
    EXPECT_EQ(table.clampResult, 4);
}

}  // namespace
