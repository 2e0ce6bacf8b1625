// The pace of frames on a real screen: the output's rate on average, a late frame made good by
// an earlier next one, a stall never caught up with a burst.
#include <gtest/gtest.h>

#include "display/sdl/presenter.h"

using namespace win16::detail;

namespace {

TEST(FramePacer, KeepsTheRateOnAverageWithoutABurstAfterAStall) {
    FramePacer pacer(50);  // a frame every 20000 us
    pacer.start(0);
    struct Step {
        const char* what;
        uint64_t now_us;
        bool due;
        uint64_t wait_us;
    };
    const Step steps[] = {
        {"just after the first frame", 1000, false, 19000},
        {"when the second is due", 20000, true, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(pacer.due(step.now_us), step.due);
        EXPECT_EQ(pacer.wait_us(step.now_us), step.wait_us);
    }
    // Shown 5 ms late: the next comes 15 ms after it, keeping the average.
    pacer.shown(25000);
    EXPECT_EQ(pacer.wait_us(25000), 15000u);
    EXPECT_FALSE(pacer.due(39999));
    EXPECT_TRUE(pacer.due(40000));
    // Shown after a stall of a second: the next waits half a frame, not none.
    pacer.shown(1000000);
    EXPECT_EQ(pacer.wait_us(1000000), 10000u);
}

TEST(FramePacer, AFrameGoesWithATickThatComesSoonEnoughInsteadOfAWakeUpOfItsOwn) {
    FramePacer pacer(50);  // a frame every 20000 us
    pacer.start(0);
    struct Case {
        const char* what;
        std::optional<uint64_t> tick_us;  // from now, when the next tick wakes the wait
        std::optional<uint64_t> frame_wake_us;
    };
    // Now is 5000: the frame is due in 15000 us.
    const Case cases[] = {
        {"no tick to come", std::nullopt, 15000},
        {"a tick before the frame is due", 10000, std::nullopt},
        {"a tick less than a frame after it is due", 34999, std::nullopt},
        {"a tick a whole frame after it is due", 35000, 15000},
        {"a tick much later", 1000000, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pacer.frame_wake_us(5000, c.tick_us), c.frame_wake_us);
    }
}

TEST(FramePacer, AnOutputThatDoesNotSayItsRateGetsSixty) {
    FramePacer pacer(0);
    pacer.start(0);
    EXPECT_FALSE(pacer.due(16665));
    EXPECT_TRUE(pacer.due(16666));
}

}  // namespace
