// Polygon: the shape filled with the context's brush and outlined with its pen, in logical
// points through the context's mapping.
#include <win16.h>

#include <vector>

#include "gdi/draw_target.h"
#include "gdi/polygon.h"
#include "platform.h"

using namespace win16::detail;

BOOL Polygon(HDC dc, const POINT* points, int count) {
    Platform& p = Platform::current();
    DeviceContext* context = p.gdi().find_context(dc);
    Target target;
    if (!context || !points || count < 2 || !p.draw_targets().resolve(dc, target))
        return FALSE;
    std::vector<PolygonPoint> corners;
    corners.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        corners.push_back({context->mapping.device_x(points[i].x) + target.origin_x,
                           context->mapping.device_y(points[i].y) + target.origin_y});
    if (const Brush* brush = p.gdi().find_as<Brush>(context->brush); brush && !brush->null)
        for (const Rect& span : polygon_spans(corners)) fill(target, span, brush->colour);
    if (const Pen* pen = p.gdi().find_as<Pen>(context->pen); pen && !pen->null)
        for (size_t i = 0; i < corners.size(); ++i) {
            const PolygonPoint& from = corners[i];
            const PolygonPoint& to = corners[(i + 1) % corners.size()];
            draw_line(target, from.x, from.y, to.x, to.y, pen->colour);
        }
    return TRUE;
}
