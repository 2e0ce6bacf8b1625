// The GDI calls of win16.h over the object table and the surfaces. A window context draws on
// the screen, offset to the window and clipped to its visible part; a memory context draws on
// its bitmap. Every drawing rule itself lives in surface.h.
#include <win16.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <unordered_map>
#include <utility>

#include "gdi/draw_target.h"
#include "gdi/system_colours.h"
#include "platform.h"

using namespace win16::detail;

namespace {

Platform& platform() {
    return Platform::current();
}

// Bitmaps larger than this are refused, as a real driver would run out of memory.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;
constexpr COLORREF kInvalidColour = 0xFFFFFFFF;

}  // namespace

HDC GetDC(HWND window) {
    Platform& p = platform();
    if (window && !p.windows().exists(window))
        return 0;
    DeviceContext context;
    context.window = window;
    context.pen = p.gdi().stock(BLACK_PEN);
    context.brush = p.gdi().stock(WHITE_BRUSH);
    context.font = p.gdi().stock(SYSTEM_FONT);
    return p.gdi().add_context(context);
}

HDC GetWindowDC(HWND window) {
    HDC dc = GetDC(window);
    if (DeviceContext* context = platform().gdi().find_context(dc))
        context->whole_window = true;
    return dc;
}

int ReleaseDC(HWND /*window*/, HDC dc) {
    GdiTable& gdi = platform().gdi();
    DeviceContext* context = gdi.find_context(dc);
    if (!context || context->memory)
        return 0;
    return gdi.remove_context(dc) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC /*dc*/) {
    GdiTable& gdi = platform().gdi();
    DeviceContext context;
    context.memory = true;
    context.bitmap = gdi.default_bitmap();
    context.pen = gdi.stock(BLACK_PEN);
    context.brush = gdi.stock(WHITE_BRUSH);
    context.font = gdi.stock(SYSTEM_FONT);
    return gdi.add_context(context);
}

BOOL DeleteDC(HDC dc) {
    GdiTable& gdi = platform().gdi();
    DeviceContext* context = gdi.find_context(dc);
    if (!context || !context->memory)
        return FALSE;
    return gdi.remove_context(dc) ? TRUE : FALSE;
}

HBITMAP CreateCompatibleBitmap(HDC /*dc*/, int width, int height) {
    // A bitmap of no size is made 1 x 1, as the system did.
    if (width <= 0 || height <= 0)
        width = height = 1;
    if (int64_t{width} * height > kMaxBitmapPixels)
        return 0;
    try {
        return platform().gdi().add(Bitmap{Surface(width, height)});
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    GdiTable& gdi = platform().gdi();
    DeviceContext* context = gdi.find_context(dc);
    GdiObject* found = gdi.find(object);
    if (!context || !found)
        return 0;
    if (std::holds_alternative<Bitmap>(*found)) {
        // A bitmap can only be in one memory context at a time.
        if (!context->memory)
            return 0;
        if (object != context->bitmap && object != gdi.default_bitmap() && gdi.is_selected(object))
            return 0;
        return std::exchange(context->bitmap, object);
    }
    if (std::holds_alternative<Pen>(*found))
        return std::exchange(context->pen, object);
    if (std::holds_alternative<Font>(*found))
        return std::exchange(context->font, object);
    return std::exchange(context->brush, object);
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiTable& gdi = platform().gdi();
    if (gdi.is_stock(object))
        return TRUE;
    return gdi.remove(object) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index) {
    return platform().gdi().stock(index);
}

HPEN CreatePen(int style, int /*width*/, COLORREF colour) {
    return platform().gdi().add(Pen{colour_pixel(colour), style != PS_SOLID});
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    return platform().gdi().add(Brush{colour_pixel(colour), false});
}

DWORD MoveTo(HDC dc, int x, int y) {
    DeviceContext* context = platform().gdi().find_context(dc);
    if (!context)
        return 0;
    DWORD previous = static_cast<DWORD>(
        MAKELONG(static_cast<WORD>(context->pen_x), static_cast<WORD>(context->pen_y)));
    context->pen_x = static_cast<int16_t>(x);
    context->pen_y = static_cast<int16_t>(y);
    return previous;
}

BOOL LineTo(HDC dc, int x, int y) {
    Platform& p = platform();
    DeviceContext* context = p.gdi().find_context(dc);
    Target target;
    if (!context || !platform().draw_targets().resolve(dc, target))
        return FALSE;
    x = static_cast<int16_t>(x);
    y = static_cast<int16_t>(y);
    int x0 = context->pen_x, y0 = context->pen_y;
    context->pen_x = x;
    context->pen_y = y;
    const Pen* pen = p.gdi().find_as<Pen>(context->pen);
    if (!pen || pen->null)
        return TRUE;
    // The current position is logical; the line is drawn between the device points.
    const Mapping& mapping = context->mapping;
    draw_line(target, mapping.device_x(x0) + target.origin_x,
              mapping.device_y(y0) + target.origin_y, mapping.device_x(x) + target.origin_x,
              mapping.device_y(y) + target.origin_y, pen->colour);
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Target target;
    if (!platform().draw_targets().resolve(dc, target))
        return kInvalidColour;
    int px = static_cast<int16_t>(x) + target.origin_x;
    int py = static_cast<int16_t>(y) + target.origin_y;
    if (!target.surface->bounds().contains(px, py))
        return kInvalidColour;
    if (target.screen) {
        // Outside the window's visible part there is nothing of this window to read.
        bool visible = std::any_of(target.clips.begin(), target.clips.end(),
                                   [&](const Rect& r) { return r.contains(px, py); });
        if (!visible)
            return kInvalidColour;
    }
    Pixel pixel = target.surface->pixel(px, py);
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8),
               static_cast<BYTE>(pixel));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Platform& p = platform();
    Target target;
    // A brush may be named by a system colour's number plus one, as window classes do.
    Brush system;
    const Brush* found =
        system_colour_brush(brush, system.colour) ? &system : p.gdi().find_as<Brush>(brush);
    if (!rect || !found || !platform().draw_targets().resolve(dc, target))
        return 0;
    if (found->null)
        return 1;
    const Mapping& mapping = p.gdi().find_context(dc)->mapping;
    int left = mapping.device_x(rect->left), right = mapping.device_x(rect->right);
    int top = mapping.device_y(rect->top), bottom = mapping.device_y(rect->bottom);
    // A mapping may turn the rectangle over; it still fills the same pixels.
    Rect area{std::min(left, right), std::min(top, bottom), std::max(left, right),
              std::max(top, bottom)};
    fill(target, area.offset(target.origin_x, target.origin_y), found->colour);
    return 1;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop) {
    Target to;
    if (!platform().draw_targets().resolve(destination, to))
        return FALSE;
    x = static_cast<int16_t>(x);
    y = static_cast<int16_t>(y);
    width = static_cast<int16_t>(width);
    height = static_cast<int16_t>(height);
    if (width <= 0 || height <= 0)
        return TRUE;
    const Rect area = Rect{x, y, x + width, y + height}.offset(to.origin_x, to.origin_y);
    switch (rop) {
        case BLACKNESS:
            fill(to, area, kBlack);
            return TRUE;
        case WHITENESS:
            fill(to, area, rgb_pixel(255, 255, 255));
            return TRUE;
        case SRCCOPY:
            break;
        default:
            return FALSE;
    }
    // The source context's own clipping does not apply to reading: reading the screen reads
    // what is on it. A context that copies within itself is not looked up twice.
    Target other;
    if (source != destination && !platform().draw_targets().resolve(source, other))
        return FALSE;
    const Target& from = source == destination ? to : other;
    const int sx = static_cast<int16_t>(sourceX) + from.origin_x;
    const int sy = static_cast<int16_t>(sourceY) + from.origin_y;
    const auto clips = to.clips;
    if (clips.size() == 1 || to.surface != from.surface) {
        for (const Rect& clip : clips)
            copy_rect(*to.surface, area.left, area.top, width, height, *from.surface, sx, sy, clip);
    } else if (!clips.empty()) {
        // Several pieces of one surface: read the whole source before any piece is written.
        Surface copy(width, height);
        copy_rect(copy, 0, 0, width, height, *from.surface, sx, sy, copy.bounds());
        // Pixels whose source lies outside the surface must keep their value, so only the part
        // that was read is written back.
        Rect readable = Rect{sx, sy, sx + width, sy + height}
                            .intersect(from.surface->bounds())
                            .offset(area.left - sx, area.top - sy);
        for (const Rect& clip : clips)
            copy_rect(*to.surface, area.left, area.top, width, height, copy, 0, 0,
                      clip.intersect(readable));
    }
    note_change(to, area);
    return TRUE;
}
