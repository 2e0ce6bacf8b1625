// The part of the screen that changed and is not shown yet, and the choice of what to show
// next when showing all of it at once would cost more than the time allows.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

// Merges rectangles, in place, wherever sending their bounding box costs the display server
// no more than sending them apart: every request and every row of one has a cost of its own,
// so boxes in the same rows with a small gap go as one. The result covers every pixel of the
// input and may take in pixels between them; rectangles of it may overlap.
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

    // Adds changed rectangles, which may overlap, clipped to the screen and merged as
    // merge_rects does; returns how many pixels they cover together, merged.
    uint64_t add(const std::vector<Rect>& rects);
    void add_everything();
    bool empty() const;
    uint64_t area() const;

    // Takes at most about `budget` pixels of what is pending, and at least one row when
    // anything is, merged into few rectangles to send. Each take goes on below where the last
    // one stopped and wraps to the top, so that no part of the screen waits for ever behind
    // parts that keep changing. The rectangles stay valid until the next take.
    const std::vector<Rect>& take(uint64_t budget);

  private:
    void take_rows(uint64_t budget);

    int m_width;
    int m_height;
    int m_next_row = 0;
    pixman_region32_t m_region;
    pixman_region32_t m_scratch;
    // Kept from call to call, so that a tick allocates nothing of ours.
    std::vector<Rect> m_added;
    std::vector<Rect> m_taken;
    std::vector<pixman_box32_t> m_boxes;
};

// The number of pixels in a set of rectangles, counting any overlap as often as it occurs.
uint64_t area_of(const std::vector<Rect>& rects);

}  // namespace win16::detail
