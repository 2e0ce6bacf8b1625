// Merging damage rectangles.
#include "display/wayland/damage_bands.h"

#include <algorithm>
#include <cstdint>
#include <queue>

namespace win16::detail {

namespace {

int64_t area(const Rect& r) {
    return int64_t{r.width()} * r.height();
}

Rect bounding_box(const Rect& a, const Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// A rectangle in a list whose merged members leave it.
struct Entry {
    Rect rect;
    int previous = -1, next = -1;
    int version = 0;  // counts its merges, so that older pairs with it are known stale
    bool alive = true;
};

// A pair of neighbours and what merging them adds.
struct Pair {
    int64_t added;
    int first, second;
    int first_version, second_version;
    bool operator>(const Pair& other) const { return added > other.added; }
};

}  // namespace

std::vector<Rect> merge_damage(const std::vector<Rect>& rects, size_t most) {
    most = std::max<size_t>(most, 1);
    if (rects.size() <= most)
        return rects;
    // The rectangles of one band first become one: cheap, and what merging would mostly do.
    std::vector<Entry> entries;
    for (const Rect& r : rects) {
        if (!entries.empty() && entries.back().rect.top == r.top &&
            entries.back().rect.bottom == r.bottom) {
            entries.back().rect = bounding_box(entries.back().rect, r);
            continue;
        }
        Entry entry;
        entry.rect = r;
        entry.previous = static_cast<int>(entries.size()) - 1;
        entries.push_back(entry);
        if (entry.previous >= 0)
            entries[entry.previous].next = entry.previous + 1;
    }
    std::priority_queue<Pair, std::vector<Pair>, std::greater<>> pairs;
    auto consider = [&](int first, int second) {
        if (first < 0 || second < 0)
            return;
        const Entry& a = entries[first];
        const Entry& b = entries[second];
        pairs.push({area(bounding_box(a.rect, b.rect)) - area(a.rect) - area(b.rect), first, second,
                    a.version, b.version});
    };
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        consider(static_cast<int>(i), static_cast<int>(i) + 1);
    size_t left = entries.size();
    while (left > most && !pairs.empty()) {
        const Pair pair = pairs.top();
        pairs.pop();
        Entry& a = entries[pair.first];
        Entry& b = entries[pair.second];
        if (!a.alive || !b.alive || a.version != pair.first_version ||
            b.version != pair.second_version)
            continue;
        a.rect = bounding_box(a.rect, b.rect);
        ++a.version;
        b.alive = false;
        a.next = b.next;
        if (b.next >= 0)
            entries[b.next].previous = pair.first;
        --left;
        consider(a.previous, pair.first);
        consider(pair.first, a.next);
    }
    std::vector<Rect> merged;
    merged.reserve(left);
    for (const Entry& entry : entries)
        if (entry.alive)
            merged.push_back(entry.rect);
    return merged;
}

}  // namespace win16::detail
