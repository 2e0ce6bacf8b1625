// What of a buffer does not show the screen as it is now, kept as the rectangles that changed.
#pragma once

#include <cstdint>
#include <vector>

#include "display/wayland/damage_bands.h"
#include "gdi/surface.h"

namespace win16::detail {

// The rectangles are kept as they come, overlapping or not: copying a pixel twice takes the
// screen as it is now both times, and hundreds of small overlapping blocks cost far less
// copied as they are than joined into a region, which cuts them into thousands of boxes or,
// merged into a few bands, copies whole rows of pixels that did not change. Only a list that
// grows past a few thousand, or holds more pixels than its bounding box, is joined
// into a region and merged into row bands. Allocates nothing once its vectors have grown, unless it
// joins.
class BufferChanges {
  public:
    void add(const Rect& r);
    void add(const BufferChanges& other);
    void clear();
    bool empty() const { return m_rects.empty(); }
    const std::vector<Rect>& rects() const { return m_rects; }

    // Merges the rectangles where copying their bounding box costs less than copying them
    // apart (merge_rects), to copy them; valid until the next change.
    const std::vector<Rect>& merged_to_copy();
    // At most `most` rectangles covering them all, to tell the compositor; valid until the
    // next change.
    const std::vector<Rect>& merged_to_tell(size_t most);

  private:
    void join();

    std::vector<Rect> m_rects;
    Rect m_bounds;        // the bounding box of them all
    int64_t m_area = 0;   // the sum of their areas, overlap counted as often as it occurs
    size_t m_joined = 0;  // the first this many are the disjoint bands of the last join
    std::vector<Rect> m_merged;
    std::vector<int64_t> m_covered;
    DamageMerger m_merger;
};

}  // namespace win16::detail
