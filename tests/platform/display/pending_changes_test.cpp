// What is left to show of the screen, and how it is shown in parts.
#include "display/sdl/pending_changes.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace win16::detail;

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels pixels_of(const std::vector<Rect>& rects) {
    Pixels result;
    for (const Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) result.insert({x, y});
    return result;
}

bool disjoint(const std::vector<Rect>& rects) {
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (!rects[i].intersect(rects[j]).empty())
                return false;
    return true;
}

TEST(PendingChangesTest, OverlappingChangesCountOnceAndStayOnTheScreen) {
    PendingChanges pending(40, 30);
    // Two 10x10 squares sharing a 5x10 strip, and one hanging over the right edge.
    uint64_t covered = pending.add({{0, 0, 10, 10}, {5, 0, 15, 10}, {35, 20, 45, 25}});
    EXPECT_EQ(covered, 150u + 25u);
    EXPECT_EQ(pending.area(), 175u);
    EXPECT_EQ(pending.add({{100, 100, 120, 120}, {3, 3, 3, 9}}), 0u);
}

TEST(PendingChangesTest, AGenerousBudgetShowsExactlyWhatChanged) {
    PendingChanges pending(64, 48);
    std::vector<Rect> changed = {{2, 2, 20, 9}, {10, 5, 30, 20}, {40, 30, 41, 48}};
    pending.add(changed);
    std::vector<Rect> shown = pending.take(UINT64_MAX);
    EXPECT_TRUE(disjoint(shown));
    EXPECT_EQ(pixels_of(shown), pixels_of(changed));
    EXPECT_TRUE(pending.empty());
}

TEST(PendingChangesTest, ASmallBudgetShowsEverythingInPartsWithoutRepeats) {
    PendingChanges pending(50, 40);
    std::vector<Rect> changed = {{0, 0, 50, 40}};
    pending.add(changed);
    Pixels seen;
    int takes = 0;
    while (!pending.empty() && takes < 100) {
        std::vector<Rect> part = pending.take(300);
        ASSERT_TRUE(disjoint(part));
        EXPECT_LE(area_of(part), 300u);
        for (const auto& p : pixels_of(part)) EXPECT_TRUE(seen.insert(p).second);
        ++takes;
    }
    EXPECT_EQ(seen, pixels_of(changed));
    EXPECT_EQ(takes, 7);  // 2000 pixels, six rows (300 pixels) at a time
}

TEST(PendingChangesTest, ABudgetBelowOneRowStillShowsARow) {
    PendingChanges pending(50, 40);
    pending.add({{0, 10, 50, 20}});
    std::vector<Rect> part = pending.take(1);
    EXPECT_EQ(area_of(part), 50u);
    EXPECT_EQ(part.front().top, 10);
}

TEST(PendingChangesTest, PartsThatKeepChangingDoNotStarveTheRest) {
    // The top keeps changing between takes that can show only a third of the screen at a
    // time; the bottom rows are shown all the same.
    PendingChanges pending(10, 30);
    pending.add({{0, 0, 10, 30}});
    bool bottom_shown = false;
    for (int round = 0; round < 4 && !bottom_shown; ++round) {
        for (const Rect& r : pending.take(100)) bottom_shown |= r.bottom == 30;
        pending.add({{0, 0, 10, 10}});
    }
    EXPECT_TRUE(bottom_shown);
}

}  // namespace
