// The changed rectangles of a frame as told to the compositor: few of them, and covering not
// much more than what changed.
#pragma once

#include <cstddef>
#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

// At most `most` rectangles (at least one) covering all of `rects`, which come in the order a
// region lists them (rows of bands from the top, each from the left). When there are more, each
// band becomes one rectangle, and neighbouring bands are merged into their bounding box, always
// the pair that adds the least area first, so that boxes scattered over the screen become a
// few row bands rather than one box around them all.
std::vector<Rect> merge_damage(const std::vector<Rect>& rects, size_t most);

}  // namespace win16::detail
