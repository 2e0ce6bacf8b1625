// What is left to show of the screen, and how it is shown in parts.
#include "display/sdl/pending_changes.h"

#include <gtest/gtest.h>

#include <random>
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

TEST(PendingChangesTest, WhatChangedCountsEveryPixelOnceHoweverTheRectanglesMeet) {
    struct Case {
        const char* what;
        std::vector<Rect> rects;
    };
    const Case cases[] = {
        {"one inside another", {{2, 2, 20, 20}, {5, 5, 8, 8}}},
        {"the same twice", {{1, 1, 9, 9}, {1, 1, 9, 9}}},
        {"edge to edge", {{0, 0, 10, 5}, {10, 0, 20, 5}, {0, 5, 20, 9}}},
        {"a cross", {{10, 0, 14, 30}, {0, 12, 40, 16}}},
        {"staggered steps", {{0, 0, 10, 10}, {5, 5, 15, 15}, {10, 10, 20, 20}, {3, 8, 30, 9}}},
        {"beside with a gap, then bridged", {{0, 0, 5, 5}, {8, 0, 12, 5}, {4, 2, 9, 3}}},
        {"rows of nothing between",
         {{0, 0, 10, 5}, {3, 12, 8, 20}, {2, 12, 4, 14}, {0, 25, 1, 26}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PendingChanges pending(40, 30);
        EXPECT_EQ(pending.add(c.rects), pixels_of(c.rects).size());
    }
}

bool covers(const std::vector<Rect>& outer, const std::vector<Rect>& inner) {
    Pixels all = pixels_of(outer);
    for (const auto& p : pixels_of(inner))
        if (!all.count(p))
            return false;
    return true;
}

// Blocks as the crumbling effect draws them: 250 a tick, 24 to 39 pixels a side, anywhere.
std::vector<Rect> crumble_blocks(std::mt19937& random, int width, int height) {
    std::uniform_int_distribution<int> side(24, 39), x(-20, width), y(-20, height);
    const int w = side(random), h = side(random);
    std::vector<Rect> blocks;
    for (int i = 0; i < 250; ++i) {
        int left = x(random), top = y(random);
        blocks.push_back({left, top, left + w, top + h});
    }
    return blocks;
}

TEST(PendingChangesTest, AGenerousBudgetShowsAllThatChangedAndNothingFarFromIt) {
    PendingChanges pending(64, 48);
    std::vector<Rect> changed = {{2, 2, 20, 9}, {10, 5, 30, 20}, {40, 30, 41, 48}};
    pending.add(changed);
    std::vector<Rect> shown = pending.take(UINT64_MAX);
    EXPECT_TRUE(covers(shown, changed));
    // The overlapping boxes cover 386 pixels; their bounding box would send 118 more, past
    // the 386 / 8 + 64 allowed, so they go as they are, and the sliver far from them alone.
    EXPECT_EQ(pixels_of(shown), pixels_of(changed));
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_TRUE(pending.empty());
}

TEST(PendingChangesTest, RectanglesMergeOnlyWhereThatCostsLittleAndSendsFewPixelsMore) {
    struct Case {
        const char* what;
        std::vector<Rect> rects;
        std::vector<Rect> merged;
    };
    // Two 30x30 boxes hold 1800 pixels, so their bounding box may take in 1800 / 8 + 64 = 289
    // pixels more.
    const Case cases[] = {
        {"same rows, a 5-pixel gap (150 more)",
         {{0, 0, 30, 30}, {35, 0, 65, 30}},
         {{0, 0, 65, 30}}},
        {"same rows, a 20-pixel gap (600 more)",
         {{0, 0, 30, 30}, {50, 0, 80, 30}},
         {{0, 0, 30, 30}, {50, 0, 80, 30}}},
        {"side by side, 4 rows lower (240 more)",
         {{0, 0, 30, 30}, {30, 4, 60, 34}},
         {{0, 0, 60, 34}}},
        {"side by side, 12 rows lower (720 more)",
         {{0, 0, 30, 30}, {30, 12, 60, 42}},
         {{0, 0, 30, 30}, {30, 12, 60, 42}}},
        {"a band of three, 5-pixel gaps",
         {{0, 0, 30, 30}, {35, 0, 65, 30}, {70, 0, 100, 30}},
         {{0, 0, 100, 30}}},
        {"two pixels 8 apart in a row", {{0, 0, 1, 1}, {9, 0, 10, 1}}, {{0, 0, 10, 1}}},
        {"same rows, a wide gap",
         {{0, 0, 30, 30}, {900, 0, 930, 30}},
         {{0, 0, 30, 30}, {900, 0, 930, 30}}},
        {"far apart in rows",
         {{0, 0, 30, 30}, {0, 100, 30, 130}},
         {{0, 0, 30, 30}, {0, 100, 30, 130}}},
        {"one inside another", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
        {"overlapping diagonally (288 more than the 1476 held, their overlap counted once)",
         {{0, 0, 30, 30}, {12, 12, 42, 42}},
         {{0, 0, 30, 30}, {12, 12, 42, 42}}},
        {"rows of one band", {{0, 0, 50, 10}, {0, 10, 50, 20}}, {{0, 0, 50, 20}}},
    };
    for (const Case& c : cases) {
        std::vector<Rect> rects = c.rects;
        merge_rects(rects);
        EXPECT_EQ(pixels_of(rects), pixels_of(c.merged)) << c.what;
        EXPECT_EQ(rects.size(), c.merged.size()) << c.what;
    }
}

TEST(PendingChangesTest, CrumblingBlocksGoInFewRectanglesThatCostNoMoreThanTheBlocks) {
    // Two ticks of blocks pending at once, as between two frames.
    std::mt19937 random(12);
    PendingChanges pending(1920, 1080);
    std::vector<Rect> blocks = crumble_blocks(random, 1920, 1080);
    std::vector<Rect> more = crumble_blocks(random, 1920, 1080);
    blocks.insert(blocks.end(), more.begin(), more.end());
    std::vector<Rect> on_screen;
    for (const Rect& b : blocks) on_screen.push_back(b.intersect({0, 0, 1920, 1080}));
    // Each tick counts what its blocks cover on the screen, overlaps once.
    EXPECT_EQ(pending.add({blocks.begin(), blocks.begin() + 250}),
              pixels_of({on_screen.begin(), on_screen.begin() + 250}).size());
    EXPECT_EQ(pending.add({blocks.begin() + 250, blocks.end()}),
              pixels_of({on_screen.begin() + 250, on_screen.end()}).size());
    std::vector<Rect> shown = pending.take(UINT64_MAX);
    EXPECT_TRUE(covers(shown, on_screen));
    int64_t cost_shown = 0, cost_blocks = 0;
    for (const Rect& r : shown) cost_shown += upload_cost(r);
    for (const Rect& r : on_screen)
        if (!r.empty())
            cost_blocks += upload_cost(r);
    EXPECT_LE(cost_shown, cost_blocks);
    // Few pixels that did not change go with them.
    const double changed = static_cast<double>(pixels_of(on_screen).size());
    EXPECT_LE(static_cast<double>(area_of(shown)), 1.2 * changed);
    // The region alone cuts 500 such blocks into thousands of boxes.
    EXPECT_LT(shown.size(), 500u);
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
