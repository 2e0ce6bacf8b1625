// Polygon scan conversion.
#include "gdi/polygon.h"

#include <algorithm>
#include <cstdint>

namespace win16::detail {

namespace {

// The smallest integer at or above p / q, for q > 0.
int64_t ceil_div(int64_t p, int64_t q) {
    return p >= 0 ? (p + q - 1) / q : -((-p) / q);
}

}  // namespace

std::vector<Rect> polygon_spans(std::span<const PolygonPoint> points) {
    std::vector<Rect> spans;
    if (points.size() < 3)
        return spans;
    int top = points[0].y, bottom = points[0].y;
    for (const PolygonPoint& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    std::vector<int64_t> crossings;
    for (int y = top; y < bottom; ++y) {
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            PolygonPoint a = points[i], b = points[(i + 1) % points.size()];
            if (a.y == b.y)
                continue;  // a level side crosses no row
            if (a.y > b.y)
                std::swap(a, b);
            // Each side holds its top row but not its bottom one, so a row through a corner
            // where two sides meet counts one crossing, not two.
            if (y < a.y || y >= b.y)
                continue;
            // The first pixel at or right of where the side crosses the row.
            int64_t dy = b.y - a.y;
            int64_t numerator =
                static_cast<int64_t>(a.x) * dy + static_cast<int64_t>(y - a.y) * (b.x - a.x);
            crossings.push_back(ceil_div(numerator, dy));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            if (crossings[i] < crossings[i + 1])
                spans.push_back(Rect{static_cast<int>(crossings[i]), y,
                                     static_cast<int>(crossings[i + 1]), y + 1});
    }
    return spans;
}

}  // namespace win16::detail
