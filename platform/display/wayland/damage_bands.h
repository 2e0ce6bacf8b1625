// The changed rectangles of a frame as told to the compositor: few of them, and covering not
// much more than what changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

// Makes `rects` at most `most` rectangles (at least one) covering all of them. They come best
// in the order a region lists them (rows of bands from the top, each from the left): when
// there are more, each band becomes one rectangle, and neighbouring ones in the list are
// merged into their bounding box, always the pair that adds the least area first, so that
// boxes scattered over the screen become a few row bands rather than one box around them all.
// Keeps its scratch space, so that a merge allocates nothing once it has grown.
class DamageMerger {
  public:
    void merge(std::vector<Rect>& rects, size_t most);

  private:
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
    void consider(int first, int second);

    std::vector<Entry> m_entries;
    std::vector<Pair> m_pairs;  // a heap, least added on top
};

}  // namespace win16::detail
