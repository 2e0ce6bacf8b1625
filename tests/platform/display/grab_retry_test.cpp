// When a grab that another client holds is tried again, and when the saver gives up.
#include <gtest/gtest.h>

#include "display/sdl/x11_input_grab.h"

using namespace win16::detail;

namespace {

TEST(GrabRetryTest, TriesEveryIntervalUntilItGivesUpOnce) {
    GrabRetry retry;
    EXPECT_FALSE(retry.due(0));  // not started
    retry.start(1000);
    EXPECT_FALSE(retry.due(1019));
    EXPECT_TRUE(retry.due(1020));
    EXPECT_FALSE(retry.due(1030));
    EXPECT_EQ(retry.next(1030), 1040u);
    EXPECT_TRUE(retry.due(1045));
    EXPECT_FALSE(retry.given_up);
    EXPECT_FALSE(retry.due(2000));
    EXPECT_TRUE(retry.given_up);
    EXPECT_FALSE(retry.running);
    EXPECT_FALSE(retry.due(2100));
}

TEST(GrabRetryTest, CountsAcrossTheWrapOfTheTickCounter) {
    GrabRetry retry;
    retry.start(0xFFFFFFF0u);
    EXPECT_TRUE(retry.due(0x00000010u));  // 32 ms later
    EXPECT_FALSE(retry.given_up);
}

}  // namespace
