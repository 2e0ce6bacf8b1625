// Where a device context draws.
#include "gdi/draw_target.h"

#include "display/display.h"
#include "gdi/gdi_objects.h"
#include "user/screen_changes.h"
#include "user/window_manager.h"

namespace win16::detail {

bool DrawTargets::resolve(HDC handle, Target& target) {
    DeviceContext* dc = m_gdi.find_context(handle);
    if (!dc)
        return false;
    if (dc->memory) {
        Bitmap* bitmap = m_gdi.find_as<Bitmap>(dc->bitmap);
        if (!bitmap)
            return false;
        target.surface = &bitmap->surface;
        target.whole = bitmap->surface.bounds();
        target.clips = std::span<const Rect>(&target.whole, 1);
        return true;
    }
    Surface& screen = m_display.screen();
    target.surface = &screen;
    target.screen = true;
    target.changes = &m_changes;
    if (dc->window == 0) {
        target.whole = screen.bounds();
        target.clips = std::span<const Rect>(&target.whole, 1);
        return true;
    }
    const Window* window = m_windows.find(dc->window);
    if (!window)
        return false;
    const Rect area = dc->whole_window ? window->rect : window->client_rect();
    target.origin_x = area.left;
    target.origin_y = area.top;
    // The visible region is kept while the layout stays the same: effects draw hundreds of
    // times a tick and the region seldom changes.
    uint32_t generation = m_windows.layout_generation();
    ClipCache& cache = m_gdi.clip_cache(dc->window, dc->whole_window);
    if (cache.generation != generation) {
        cache.generation = generation;
        // A hidden window's context reads the screen but writes nothing.
        cache.clips.clear();
        auto region = dc->whole_window ? m_windows.visible_window_region(dc->window)
                                       : m_windows.visible_region(dc->window);
        for (const Rect& r : region) {
            Rect inside = r.intersect(screen.bounds());
            if (!inside.empty())
                cache.clips.push_back(inside);
        }
    }
    target.clips = cache.clips;
    return true;
}

Pixel colour_pixel(COLORREF colour) {
    return rgb_pixel(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void note_change(const Target& target, const Rect& area) {
    if (!target.screen)
        return;
    for (const Rect& clip : target.clips) target.changes->mark(area.intersect(clip));
}

void fill(const Target& target, const Rect& area, Pixel colour) {
    for (const Rect& clip : target.clips) fill_rect(*target.surface, area, colour, clip);
    note_change(target, area);
}

void draw_line(const Target& target, int x0, int y0, int x1, int y1, Pixel colour) {
    if (y0 == y1 || x0 == x1) {
        // The end point itself is never drawn, whichever way the line runs.
        Rect line = y0 == y1
                        ? (x1 >= x0 ? Rect{x0, y0, x1, y0 + 1} : Rect{x1 + 1, y0, x0 + 1, y0 + 1})
                        : (y1 >= y0 ? Rect{x0, y0, x0 + 1, y1} : Rect{x0, y1 + 1, x0 + 1, y0 + 1});
        fill(target, line, colour);
        return;
    }
    // Other lines step along the longer axis, the end point left out.
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx - dy;
    int cx = x0, cy = y0;
    while (cx != x1 || cy != y1) {
        fill(target, Rect{cx, cy, cx + 1, cy + 1}, colour);
        int twice = 2 * error;
        if (twice > -dy) {
            error -= dy;
            cx += sx;
        }
        if (twice < dx) {
            error += dx;
            cy += sy;
        }
    }
}

}  // namespace win16::detail
