// The part of the screen that changed and is not shown yet, and the choice of what to show
// next when showing all of it at once would cost more than the time allows.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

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
    uint64_t area() const;

    // Takes at most `budget` pixels of what is pending, as disjoint rectangles, and at least
    // one row when anything is. Each take goes on below where the last one stopped and wraps
    // to the top, so that no part of the screen waits for ever behind parts that keep
    // changing.
    std::vector<Rect> take(uint64_t budget);

  private:
    int m_width;
    int m_height;
    int m_next_row = 0;
    pixman_region32_t m_region;
};

// The number of pixels in a set of disjoint rectangles.
uint64_t area_of(const std::vector<Rect>& rects);

}  // namespace win16::detail
