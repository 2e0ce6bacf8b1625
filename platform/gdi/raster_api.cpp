// The GDI calls that paint a rectangle without a source: PatBlt and InvertRect. They clip as
// every other call does, through the context's Target.
#include <win16.h>

#include "gdi/draw_target.h"
#include "platform.h"

using namespace win16::detail;

namespace {

constexpr Pixel kAllColourBits = 0xFFFFFF;

// Inverts `area` (surface coordinates) within the target's clipping.
void invert(const Target& target, const Rect& area) {
    for (const Rect& clip : target.clips) {
        Rect part = area.intersect(clip).intersect(target.surface->bounds());
        if (part.empty())
            continue;
        for (int y = part.top; y < part.bottom; ++y) {
            Pixel* row = target.surface->row(y);
            for (int x = part.left; x < part.right; ++x) row[x] ^= kAllColourBits;
        }
    }
    note_change(target, area);
}

}  // namespace

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    Platform& p = Platform::current();
    Target target;
    DeviceContext* context = p.gdi().find_context(dc);
    if (!context || !p.draw_targets().resolve(dc, target))
        return FALSE;
    x = static_cast<int16_t>(x);
    y = static_cast<int16_t>(y);
    width = static_cast<int16_t>(width);
    height = static_cast<int16_t>(height);
    if (width <= 0 || height <= 0)
        return TRUE;
    const Rect area = Rect{x, y, x + width, y + height}.offset(target.origin_x, target.origin_y);
    switch (rop) {
        case PATCOPY: {
            const Brush* brush = p.gdi().find_as<Brush>(context->brush);
            if (!brush)
                return FALSE;
            if (!brush->null)
                fill(target, area, brush->colour);
            return TRUE;
        }
        case DSTINVERT:
            invert(target, area);
            return TRUE;
        case BLACKNESS:
            fill(target, area, kBlack);
            return TRUE;
        case WHITENESS:
            fill(target, area, rgb_pixel(255, 255, 255));
            return TRUE;
        default:
            return FALSE;
    }
}

void InvertRect(HDC dc, const RECT* rect) {
    if (!rect)
        return;
    PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
           DSTINVERT);
}
