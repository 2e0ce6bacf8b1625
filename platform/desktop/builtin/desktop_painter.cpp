// The built-in desktop's drawing primitives.
#include "desktop/builtin/desktop_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace win16::detail::builtin {

namespace {

constexpr Pixel pixel_of(COLORREF colour) {
    return rgb_pixel(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Half the width of the ellipse reaching rx and ry pixels out, dy rows from its centre.
int half_width(int rx, int ry, int dy) {
    if (ry == 0)
        return rx;
    const double t = static_cast<double>(dy) / (ry + 0.5);
    return static_cast<int>((rx + 0.5) * std::sqrt(std::max(0.0, 1.0 - t * t)));
}

}  // namespace

void DesktopPainter::fill(const Rect& area, COLORREF colour) {
    fill_rect(m_surface, area, pixel_of(colour), m_clip);
}

void DesktopPainter::dot(int x, int y, COLORREF colour) {
    if (m_clip.contains(x, y))
        m_surface.set_pixel(x, y, pixel_of(colour));
}

void DesktopPainter::frame(const Rect& area, COLORREF colour) {
    if (area.empty())
        return;
    hline(area.left, area.top, area.width(), colour);
    hline(area.left, area.bottom - 1, area.width(), colour);
    vline(area.left, area.top, area.height(), colour);
    vline(area.right - 1, area.top, area.height(), colour);
}

void DesktopPainter::bevel(const Rect& area, COLORREF light, COLORREF dark, int depth) {
    for (int i = 0; i < depth; ++i) {
        Rect r = inset(area, i);
        if (r.empty())
            return;
        hline(r.left, r.top, r.width() - 1, light);
        vline(r.left, r.top, r.height() - 1, light);
        hline(r.left, r.bottom - 1, r.width(), dark);
        vline(r.right - 1, r.top, r.height(), dark);
    }
}

void DesktopPainter::checker(const Rect& area, COLORREF a, COLORREF b) {
    const Pixel even = pixel_of(a);
    const Pixel odd = pixel_of(b);
    Rect r = area.intersect(m_clip);
    for (int y = r.top; y < r.bottom; ++y) {
        Pixel* row = m_surface.row(y);
        for (int x = r.left; x < r.right; ++x) row[x] = ((x + y) & 1) ? odd : even;
    }
}

void DesktopPainter::line(int x0, int y0, int x1, int y1, COLORREF colour) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        dot(x0, y0, colour);
        if (x0 == x1 && y0 == y1)
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void DesktopPainter::thick_line(int x0, int y0, int x1, int y1, int width, COLORREF colour) {
    for (int oy = 0; oy < width; ++oy)
        for (int ox = 0; ox < width; ++ox) line(x0 + ox, y0 + oy, x1 + ox, y1 + oy, colour);
}

void DesktopPainter::ellipse(int cx, int cy, int rx, int ry, COLORREF colour) {
    if (rx < 0 || ry < 0)
        return;
    for (int dy = -ry; dy <= ry; ++dy) {
        const int half = half_width(rx, ry, dy);
        hline(cx - half, cy + dy, 2 * half + 1, colour);
    }
}

void DesktopPainter::ellipse_outline(int cx, int cy, int rx, int ry, COLORREF colour,
                                     int thickness) {
    if (rx < 0 || ry < 0)
        return;
    const int irx = rx - thickness;
    const int iry = ry - thickness;
    for (int dy = -ry; dy <= ry; ++dy) {
        const int outer = half_width(rx, ry, dy);
        const int inner =
            (irx >= 0 && iry >= 0 && std::abs(dy) <= iry) ? half_width(irx, iry, dy) : -1;
        if (inner < 0) {
            hline(cx - outer, cy + dy, 2 * outer + 1, colour);
        } else {
            hline(cx - outer, cy + dy, outer - inner, colour);
            hline(cx + inner + 1, cy + dy, outer - inner, colour);
        }
    }
}

void DesktopPainter::triangle(int x0, int y0, int x1, int y1, int x2, int y2, COLORREF colour) {
    const int top = std::min({y0, y1, y2});
    const int bottom = std::max({y0, y1, y2});
    const std::array<std::pair<int, int>, 3> points{{{x0, y0}, {x1, y1}, {x2, y2}}};
    for (int y = top; y <= bottom; ++y) {
        const double cy = y + 0.5;
        double low = 1e9;
        double high = -1e9;
        for (int i = 0; i < 3; ++i) {
            auto [ax, ay] = points[static_cast<size_t>(i)];
            auto [bx, by] = points[static_cast<size_t>((i + 1) % 3)];
            if (ay == by) {
                if (y == ay) {
                    low = std::min<double>({low, static_cast<double>(ax), static_cast<double>(bx)});
                    high =
                        std::max<double>({high, static_cast<double>(ax), static_cast<double>(bx)});
                }
                continue;
            }
            if (cy < std::min(ay, by) || cy > std::max(ay, by) + 1)
                continue;
            const double t = std::clamp((cy - ay) / (by - ay), 0.0, 1.0);
            const double x = ax + t * (bx - ax);
            low = std::min(low, x);
            high = std::max(high, x);
        }
        if (low > high)
            continue;
        const int left = static_cast<int>(std::lround(low));
        const int right = static_cast<int>(std::lround(high));
        hline(left, y, right - left + 1, colour);
    }
}

void DesktopPainter::triangle_outline(int x0, int y0, int x1, int y1, int x2, int y2,
                                      COLORREF colour) {
    line(x0, y0, x1, y1, colour);
    line(x1, y1, x2, y2, colour);
    line(x2, y2, x0, y0, colour);
}

void DesktopPainter::icon(int x, int y, const ICONIMAGE& image, COLORREF dither_a,
                          COLORREF dither_b) {
    const bool swap_dither = (x + y) & 1;
    for (int iy = 0; iy < ICON_SIZE; ++iy)
        for (int ix = 0; ix < ICON_SIZE; ++ix) {
            const int pixel = iy * ICON_SIZE + ix;
            if ((image.mask[pixel / 8] >> (7 - ix % 8)) & 1)
                continue;
            COLORREF colour = image.pixels[pixel];
            if (swap_dither && colour == dither_a)
                colour = dither_b;
            else if (swap_dither && colour == dither_b)
                colour = dither_a;
            dot(x + ix, y + iy, colour);
        }
}

}  // namespace win16::detail::builtin
