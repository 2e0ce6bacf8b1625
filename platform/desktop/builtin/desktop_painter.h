// The drawing primitives the built-in desktop is made of: fills, outlines, lines, ellipses,
// triangles and icons, in the 16 VGA colours, never outside a clip rectangle.
#pragma once

#include <vga_palette.h>

#include <cstdint>

#include "gdi/surface.h"

namespace win16::detail::builtin {

inline Rect inset(const Rect& r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

inline Rect rect_at(int x, int y, int w, int h) {
    return {x, y, x + w, y + h};
}

// A rectangle given as fractions of the way across and down another.
struct Fractions {
    double left;
    double top;
    double right;
    double bottom;
};

inline Rect part(const Rect& r, const Fractions& f) {
    auto across = [&r](double x) { return r.left + static_cast<int>(r.width() * x); };
    auto down = [&r](double y) { return r.top + static_cast<int>(r.height() * y); };
    return {across(f.left), down(f.top), across(f.right), down(f.bottom)};
}

// A small integer hash, so that "random" details are the same on every run and machine.
constexpr uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

// Draws onto a surface, never outside its clip rectangle. Colours are the palette's, so the
// picture stays exact in a 256-colour GIF.
class DesktopPainter {
  public:
    DesktopPainter(Surface& surface, const Rect& clip)
        : m_surface(surface), m_clip(clip.intersect(surface.bounds())) {}

    DesktopPainter clipped(const Rect& area) const {
        return DesktopPainter(m_surface, m_clip.intersect(area));
    }

    void fill(const Rect& area, COLORREF colour);
    void fill(int x, int y, int w, int h, COLORREF colour) { fill(rect_at(x, y, w, h), colour); }
    void dot(int x, int y, COLORREF colour);
    void hline(int x, int y, int w, COLORREF colour) { fill(x, y, w, 1, colour); }
    void vline(int x, int y, int h, COLORREF colour) { fill(x, y, 1, h, colour); }

    // A one-pixel outline along the inside of `area`.
    void frame(const Rect& area, COLORREF colour);
    void box(const Rect& area, COLORREF inside, COLORREF outline) {
        fill(area, inside);
        frame(area, outline);
    }
    // A raised edge: light along the top and left, dark along the bottom and right.
    void bevel(const Rect& area, COLORREF light, COLORREF dark, int depth = 1);
    // Alternating pixels of two colours: how a 16-colour display showed the colours between.
    void checker(const Rect& area, COLORREF a, COLORREF b);

    // A line including both end points.
    void line(int x0, int y0, int x1, int y1, COLORREF colour);
    // A line drawn with a square pen `width` pixels across.
    void thick_line(int x0, int y0, int x1, int y1, int width, COLORREF colour);

    // A filled ellipse centred on (cx, cy) reaching rx and ry pixels out.
    void ellipse(int cx, int cy, int rx, int ry, COLORREF colour);
    // The outline of that ellipse, `thickness` pixels wide.
    void ellipse_outline(int cx, int cy, int rx, int ry, COLORREF colour, int thickness = 1);
    void disc(int cx, int cy, int r, COLORREF colour) { ellipse(cx, cy, r, r, colour); }

    // A filled triangle: every pixel whose centre lies inside it.
    void triangle(int x0, int y0, int x1, int y1, int x2, int y2, COLORREF colour);
    void triangle_outline(int x0, int y0, int x1, int y1, int x2, int y2, COLORREF colour);

    // An icon with its top-left corner at (x, y): its opaque pixels, the rest left as it was. The
    // icon's dither of `dither_a` and `dither_b` lies in step with the screen's pixels, so where
    // x + y is odd those two colours change places.
    void icon(int x, int y, const ICONIMAGE& image, COLORREF dither_a, COLORREF dither_b);

  private:
    Surface& m_surface;
    Rect m_clip;
};

}  // namespace win16::detail::builtin
