// The changes a buffer has not caught up on, kept as rectangles.
#include "display/wayland/buffer_changes.h"

#include <gtest/gtest.h>

#include <random>

namespace win16::detail {
namespace {

constexpr int kWidth = 640, kHeight = 480;

// Which pixels a set of rectangles covers.
std::vector<bool> mask_of(const std::vector<Rect>& rects) {
    std::vector<bool> mask(kWidth * kHeight, false);
    for (const Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) mask[y * kWidth + x] = true;
    return mask;
}

// Every pixel of `wanted` is in `got`.
bool covers(const std::vector<Rect>& got, const std::vector<Rect>& wanted) {
    const std::vector<bool> have = mask_of(got), need = mask_of(wanted);
    for (size_t i = 0; i < need.size(); ++i)
        if (need[i] && !have[i])
            return false;
    return true;
}

uint64_t area_sum(const std::vector<Rect>& rects) {
    uint64_t total = 0;
    for (const Rect& r : rects) total += static_cast<uint64_t>(r.width()) * r.height();
    return total;
}

uint64_t union_area(const std::vector<Rect>& rects) {
    const std::vector<bool> mask = mask_of(rects);
    return static_cast<uint64_t>(std::count(mask.begin(), mask.end(), true));
}

// Blocks of 12 to 20 pixels at random places, as crumble's fall, many overlapping, with room
// below to fall a few rows.
std::vector<Rect> scattered_blocks(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Rect> blocks;
    for (int i = 0; i < count; ++i) {
        const int size = 12 + static_cast<int>(random() % 9);
        const int x = static_cast<int>(random() % (kWidth - size));
        const int y = static_cast<int>(random() % (kHeight - size - 4));
        blocks.push_back({x, y, x + size, y + size});
    }
    return blocks;
}

TEST(BufferChanges, ScatteredBlocksAreCopiedAsBlocksNotRows) {
    // Two ticks' blocks, the second fallen a little: what a buffer shown every other frame
    // catches up on.
    std::vector<Rect> blocks = scattered_blocks(150, 1);
    for (const Rect& r : scattered_blocks(150, 1)) blocks.push_back(r.offset(0, 3));
    BufferChanges changes;
    for (const Rect& r : blocks) changes.add(r);
    const std::vector<Rect>& copied = changes.merged_to_copy();
    EXPECT_TRUE(covers(copied, blocks));
    // Row bands around the same blocks would span nearly the whole width.
    EXPECT_LE(area_sum(copied), area_sum(blocks));
    EXPECT_LE(area_sum(copied), union_area(blocks) * 3 / 2);
    EXPECT_LT(copied.size(), blocks.size());
}

TEST(BufferChanges, WhatIsToldStaysCoveredWithinTheLimit) {
    const std::vector<Rect> blocks = scattered_blocks(300, 2);
    BufferChanges changes;
    for (const Rect& r : blocks) changes.add(r);
    for (size_t most : {1u, 32u}) {
        const std::vector<Rect>& told = changes.merged_to_tell(most);
        EXPECT_LE(told.size(), most);
        EXPECT_TRUE(covers(told, blocks));
    }
    // Telling merges a copy: the list itself is as it was.
    EXPECT_EQ(changes.rects(), blocks);
}

TEST(BufferChanges, ListsThatGrowTooLongOrTooThickAreJoined) {
    struct Case {
        const char* what;
        std::vector<Rect> added;
        size_t most_rects;
    };
    // A compositor that asks for no frames for a long while: blocks on blocks.
    std::vector<Rect> many;
    for (unsigned tick = 0; tick < 40; ++tick)
        for (const Rect& r : scattered_blocks(250, 10 + tick)) many.push_back(r);
    // The same small part changed tick after tick, a little apart.
    std::vector<Rect> same;
    for (int tick = 0; tick < 500; ++tick)
        same.push_back(tick % 2 ? Rect{100, 100, 140, 130} : Rect{110, 105, 150, 135});
    const Case cases[] = {{"thousands of blocks", many, 4096},
                          {"one place again and again", same, 3}};
    for (const Case& c : cases) {
        BufferChanges changes;
        for (const Rect& r : c.added) changes.add(r);
        EXPECT_LE(changes.rects().size(), c.most_rects) << c.what;
        EXPECT_LE(area_sum(changes.rects()), static_cast<uint64_t>(kWidth) * kHeight) << c.what;
        EXPECT_TRUE(covers(changes.rects(), c.added)) << c.what;
    }
}

TEST(BufferChanges, ARectangleAroundAllReplacesThem) {
    BufferChanges changes;
    for (const Rect& r : scattered_blocks(50, 3)) changes.add(r);
    const Rect whole{0, 0, kWidth, kHeight};
    changes.add(whole);
    EXPECT_EQ(changes.rects(), std::vector<Rect>(1, whole));
    changes.add(Rect{5, 5, 5, 9});  // empty: nothing
    EXPECT_EQ(changes.rects(), std::vector<Rect>(1, whole));
    changes.clear();
    EXPECT_TRUE(changes.empty());
    changes.add(Rect{1, 2, 3, 4});
    EXPECT_EQ(changes.rects(), std::vector<Rect>(1, Rect{1, 2, 3, 4}));
}

TEST(BufferChanges, AddingAnotherListTakesAllOfIt) {
    const std::vector<Rect> first = scattered_blocks(40, 4), second = scattered_blocks(40, 5);
    BufferChanges stale, damage;
    for (const Rect& r : first) stale.add(r);
    for (const Rect& r : second) damage.add(r);
    stale.add(damage);
    std::vector<Rect> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(covers(stale.rects(), both));
    EXPECT_TRUE(covers(stale.merged_to_copy(), both));
}

}  // namespace
}  // namespace win16::detail
