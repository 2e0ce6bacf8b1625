// When a grab that another client holds is tried again, and when the saver gives up.
#include <gtest/gtest.h>

#include "display/sdl/x11_input_grab.h"

using namespace win16::detail;

namespace {

TEST(GrabRetryTest, TriesQuicklyThenGivesUpOnceAndGoesOnSlowly) {
    GrabRetry retry;
    EXPECT_FALSE(retry.due(0));  // not started
    retry.start(1000);
    EXPECT_FALSE(retry.due(1019));
    EXPECT_TRUE(retry.due(1020));
    EXPECT_FALSE(retry.due(1030));
    EXPECT_EQ(retry.next(1030), 1040u);
    EXPECT_TRUE(retry.due(1045));
    EXPECT_TRUE(retry.due(1990));
    EXPECT_FALSE(retry.given_up);
    // A second after the first try the user is told, and the tries go on every half second.
    EXPECT_FALSE(retry.due(2000));
    EXPECT_TRUE(retry.given_up);
    retry.given_up = false;
    EXPECT_FALSE(retry.due(2100));
    EXPECT_EQ(retry.next(2100), 2490u);
    EXPECT_TRUE(retry.due(2490));
    EXPECT_FALSE(retry.due(2980));
    EXPECT_TRUE(retry.due(2990));
    EXPECT_FALSE(retry.given_up);  // said once
    EXPECT_TRUE(retry.running);
}

TEST(GrabRetryTest, StartingAgainTriesQuicklyAgain) {
    GrabRetry retry;
    retry.start(0);
    retry.due(1000);
    ASSERT_TRUE(retry.patient);
    retry.start(5000);
    EXPECT_FALSE(retry.patient);
    EXPECT_FALSE(retry.given_up);
    EXPECT_TRUE(retry.due(5020));
}

TEST(GrabRetryTest, CountsAcrossTheWrapOfTheTickCounter) {
    GrabRetry retry;
    retry.start(0xFFFFFFF0u);
    EXPECT_TRUE(retry.due(0x00000010u));  // 32 ms later
    EXPECT_FALSE(retry.given_up);
}

}  // namespace
