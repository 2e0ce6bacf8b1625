// Which pixels a polygon covers, by the alternate rule of Polygon (win16.h): the pixel at (x, y)
// is inside when the point (x, y) is; a point on a left or top side is inside, one on a right
// or bottom side is not. Pure geometry, so the rule can be tested without a context.
#pragma once

#include <span>
#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

struct PolygonPoint {
    int x = 0;
    int y = 0;
};

// The covered pixels as rows of spans, each one pixel high, top to bottom and left to right
// within a row. The shape closes from the last point back to the first.
std::vector<Rect> polygon_spans(std::span<const PolygonPoint> points);

}  // namespace win16::detail
