// The part of the screen that changed and is not shown yet, and the choice of what to show
// next when showing all of it at once would cost more than the time allows.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

// Merges rectangles, in place, wherever sending their bounding box costs the display server
// no more than sending them apart (every request and every row of one has a cost of its own)
// and takes in few pixels that are in none of them: at most an eighth of those it holds, and
// 256 more. So boxes in the same rows with a small gap go as one band. The rectangles are
// meant to be disjoint, as a region's boxes are; overlapping ones are still all covered, but
// their overlap counts as held twice. Rectangles of the result may overlap. `covered` is
// scratch space, kept by the caller so that a merge allocates nothing once it has grown.
void merge_rects(std::vector<Rect>& rects, std::vector<int64_t>& covered);
void merge_rects(std::vector<Rect>& rects);

// What sending one rectangle costs the X server, in pixels copied: its pixels, and as many
// again for the request and for each of its rows.
int64_t upload_cost(const Rect& r);

class PendingChanges {
  public:
    PendingChanges(int width, int height);
    ~PendingChanges();
    PendingChanges(const PendingChanges&) = delete;
    PendingChanges& operator=(const PendingChanges&) = delete;

    // Adds changed rectangles, which may overlap, clipped to the screen; returns how many
    // pixels they cover together.
    uint64_t add(const std::vector<Rect>& rects);
    void add_everything();
    bool empty() const;
    uint64_t area();

    // Takes at most about `budget` pixels of what is pending, and at least one row when
    // anything is, merged into few rectangles to send. Each take goes on below where the last
    // one stopped and wraps to the top, so that no part of the screen waits for ever behind
    // parts that keep changing. The rectangles stay valid until the next take.
    const std::vector<Rect>& take(uint64_t budget);

  private:
    void take_rows(uint64_t budget);
    // Takes all that is pending, boxes of the region that continue one another joined.
    void take_joining_rows();
    // Adds the rectangles not yet in the region to it.
    void join();
    // The number of pixels that `rects` cover together.
    uint64_t union_area(const std::vector<Rect>& rects);
    // Makes the scratch region the union of `rects`.
    void set_scratch(const std::vector<Rect>& rects);

    int m_width;
    int m_height;
    int m_next_row = 0;
    pixman_region32_t m_region;
    pixman_region32_t m_scratch;
    // Kept from call to call, so that a tick allocates nothing of ours.
    std::vector<Rect> m_added;
    std::vector<Rect> m_unjoined;  // added, not yet in the region
    std::vector<Rect> m_taken;
    std::vector<pixman_box32_t> m_boxes;
    std::vector<int64_t> m_covered;
    std::vector<size_t> m_open, m_next_open;
    std::vector<Rect> m_by_top, m_open_rects;
};

// The number of pixels in a set of rectangles, counting any overlap as often as it occurs.
uint64_t area_of(const std::vector<Rect>& rects);

}  // namespace win16::detail
