// The built-in desktop picture: a desktop of the 16-colour VGA era, drawn entirely by this file.
//
// Sections:
//   1. the palette and the painter (clipped drawing primitives)
//   2. marks standing for text
//   3. icons, 32x32 each
//   4. window frames, scroll bars and buttons
//   5. the windows: program manager, paint program, console
//   6. layout and pixel scaling
#include "desktop/builtin/builtin_desktop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win16::detail {

namespace {

// ---------------------------------------------------------------------------------------------
// 1. The palette and the painter
// ---------------------------------------------------------------------------------------------

// The 16 colours of the VGA palette; nothing else is ever drawn, so the picture stays exact in a
// 256-colour GIF.
namespace vga {
constexpr Pixel black = 0x000000;
constexpr Pixel navy = 0x000080;
constexpr Pixel green = 0x008000;
constexpr Pixel teal = 0x008080;
constexpr Pixel maroon = 0x800000;
constexpr Pixel purple = 0x800080;
constexpr Pixel olive = 0x808000;
constexpr Pixel silver = 0xC0C0C0;
constexpr Pixel grey = 0x808080;
constexpr Pixel blue = 0x0000FF;
constexpr Pixel lime = 0x00FF00;
constexpr Pixel cyan = 0x00FFFF;
constexpr Pixel red = 0xFF0000;
constexpr Pixel magenta = 0xFF00FF;
constexpr Pixel yellow = 0xFFFF00;
constexpr Pixel white = 0xFFFFFF;
}  // namespace vga

Rect inset(const Rect& r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

Rect rect_at(int x, int y, int w, int h) {
    return {x, y, x + w, y + h};
}

// A small integer hash, so that "random" details are the same on every run and machine.
uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

// Draws onto a surface, never outside its clip rectangle.
class Painter {
  public:
    Painter(Surface& surface, const Rect& clip)
        : m_surface(surface), m_clip(clip.intersect(surface.bounds())) {}

    Painter clipped(const Rect& area) const { return Painter(m_surface, m_clip.intersect(area)); }
    const Rect& clip() const { return m_clip; }

    void fill(const Rect& area, Pixel colour) { fill_rect(m_surface, area, colour, m_clip); }
    void fill(int x, int y, int w, int h, Pixel colour) { fill(rect_at(x, y, w, h), colour); }
    void dot(int x, int y, Pixel colour) {
        if (m_clip.contains(x, y))
            m_surface.set_pixel(x, y, colour);
    }
    void hline(int x, int y, int w, Pixel colour) { fill(x, y, w, 1, colour); }
    void vline(int x, int y, int h, Pixel colour) { fill(x, y, 1, h, colour); }

    // A one-pixel outline along the inside of `area`.
    void frame(const Rect& area, Pixel colour) {
        if (area.empty())
            return;
        hline(area.left, area.top, area.width(), colour);
        hline(area.left, area.bottom - 1, area.width(), colour);
        vline(area.left, area.top, area.height(), colour);
        vline(area.right - 1, area.top, area.height(), colour);
    }
    void box(const Rect& area, Pixel inside, Pixel outline) {
        fill(area, inside);
        frame(area, outline);
    }
    // A raised edge: light along the top and left, dark along the bottom and right.
    void bevel(const Rect& area, Pixel light, Pixel dark, int depth = 1) {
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
    // Alternating pixels of two colours: how a 16-colour display showed the colours between.
    void checker(const Rect& area, Pixel a, Pixel b) {
        Rect r = area.intersect(m_clip);
        for (int y = r.top; y < r.bottom; ++y) {
            Pixel* row = m_surface.row(y);
            for (int x = r.left; x < r.right; ++x) row[x] = ((x + y) & 1) ? b : a;
        }
    }

    // A line including both end points.
    void line(int x0, int y0, int x1, int y1, Pixel colour) {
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
    // A line drawn with a square pen `width` pixels across.
    void thick_line(int x0, int y0, int x1, int y1, int width, Pixel colour) {
        for (int oy = 0; oy < width; ++oy)
            for (int ox = 0; ox < width; ++ox) line(x0 + ox, y0 + oy, x1 + ox, y1 + oy, colour);
    }

    // A filled ellipse centred on (cx, cy) reaching rx and ry pixels out.
    void ellipse(int cx, int cy, int rx, int ry, Pixel colour) {
        if (rx < 0 || ry < 0)
            return;
        for (int dy = -ry; dy <= ry; ++dy) {
            const int half = half_width(rx, ry, dy);
            hline(cx - half, cy + dy, 2 * half + 1, colour);
        }
    }
    // The outline of that ellipse, `thickness` pixels wide.
    void ellipse_outline(int cx, int cy, int rx, int ry, Pixel colour, int thickness = 1) {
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
    void disc(int cx, int cy, int r, Pixel colour) { ellipse(cx, cy, r, r, colour); }
    void ring(int cx, int cy, int r, Pixel colour) { ellipse_outline(cx, cy, r, r, colour); }

    // A filled triangle: every pixel whose centre lies inside it.
    void triangle(int x0, int y0, int x1, int y1, int x2, int y2, Pixel colour) {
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
                        low = std::min<double>(
                            {low, static_cast<double>(ax), static_cast<double>(bx)});
                        high = std::max<double>(
                            {high, static_cast<double>(ax), static_cast<double>(bx)});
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
    void triangle_outline(int x0, int y0, int x1, int y1, int x2, int y2, Pixel colour) {
        line(x0, y0, x1, y1, colour);
        line(x1, y1, x2, y2, colour);
        line(x2, y2, x0, y0, colour);
    }

  private:
    static int half_width(int rx, int ry, int dy) {
        if (ry == 0)
            return rx;
        const double t = static_cast<double>(dy) / (ry + 0.5);
        return static_cast<int>((rx + 0.5) * std::sqrt(std::max(0.0, 1.0 - t * t)));
    }

    Surface& m_surface;
    Rect m_clip;
};

// Draws at an offset, so an icon can be written in its own 32x32 coordinates.
class Pen {
  public:
    Pen(Painter& painter, int x, int y) : m_p(painter), m_x(x), m_y(y) {}
    void fill(int x, int y, int w, int h, Pixel c) { m_p.fill(m_x + x, m_y + y, w, h, c); }
    void box(int x, int y, int w, int h, Pixel inside, Pixel outline) {
        m_p.box(rect_at(m_x + x, m_y + y, w, h), inside, outline);
    }
    void frame(int x, int y, int w, int h, Pixel c) {
        m_p.frame(rect_at(m_x + x, m_y + y, w, h), c);
    }
    void bevel(int x, int y, int w, int h, Pixel light, Pixel dark, int depth = 1) {
        m_p.bevel(rect_at(m_x + x, m_y + y, w, h), light, dark, depth);
    }
    void checker(int x, int y, int w, int h, Pixel a, Pixel b) {
        m_p.checker(rect_at(m_x + x, m_y + y, w, h), a, b);
    }
    void dot(int x, int y, Pixel c) { m_p.dot(m_x + x, m_y + y, c); }
    void hline(int x, int y, int w, Pixel c) { m_p.hline(m_x + x, m_y + y, w, c); }
    void vline(int x, int y, int h, Pixel c) { m_p.vline(m_x + x, m_y + y, h, c); }
    void line(int x0, int y0, int x1, int y1, Pixel c) {
        m_p.line(m_x + x0, m_y + y0, m_x + x1, m_y + y1, c);
    }
    void thick_line(int x0, int y0, int x1, int y1, int w, Pixel c) {
        m_p.thick_line(m_x + x0, m_y + y0, m_x + x1, m_y + y1, w, c);
    }
    void ellipse(int cx, int cy, int rx, int ry, Pixel c) {
        m_p.ellipse(m_x + cx, m_y + cy, rx, ry, c);
    }
    void ellipse_outline(int cx, int cy, int rx, int ry, Pixel c) {
        m_p.ellipse_outline(m_x + cx, m_y + cy, rx, ry, c);
    }
    void disc(int cx, int cy, int r, Pixel c) { m_p.disc(m_x + cx, m_y + cy, r, c); }
    void ring(int cx, int cy, int r, Pixel c) { m_p.ring(m_x + cx, m_y + cy, r, c); }
    void triangle(int x0, int y0, int x1, int y1, int x2, int y2, Pixel c) {
        m_p.triangle(m_x + x0, m_y + y0, m_x + x1, m_y + y1, m_x + x2, m_y + y2, c);
    }

  private:
    Painter& m_p;
    int m_x;
    int m_y;
};

// ---------------------------------------------------------------------------------------------
// 2. Marks standing for text
// ---------------------------------------------------------------------------------------------
//
// Each character becomes a small made-up glyph built from a few strokes, the same glyph for the
// same character everywhere, so labels and listings read as text without any font.

// The height of a line of marks: 7 rows above the base line and 2 for descenders.
constexpr int kTextHeight = 9;
constexpr int kBaseRow = 6;

struct Glyph {
    int width = 0;
    std::array<uint8_t, kTextHeight> rows{};  // bit x set: column x is inked

    void set(int x, int y) { rows[static_cast<size_t>(y)] |= static_cast<uint8_t>(1u << x); }
    void unset(int x, int y) { rows[static_cast<size_t>(y)] &= static_cast<uint8_t>(~(1u << x)); }
    void column(int x, int from, int to) {
        for (int y = from; y <= to; ++y) set(x, y);
    }
    void bar(int y, int from, int to) {
        for (int x = from; x <= to; ++x) set(x, y);
    }
};

// Strokes a letter is made of.
enum Stroke : unsigned {
    kLeft = 1,     // left stem
    kRight = 2,    // right stem
    kTop = 4,      // bar along the top
    kMiddle = 8,   // bar across the middle
    kBottom = 16,  // bar along the base line
    kCentre = 32,  // stem down the middle
};

// Combinations that look like letters (o, n, c, e, u, h, f, 3, L, T, H, a, z, A).
constexpr std::array<unsigned, 14> kLetterShapes = {kLeft | kRight | kTop | kBottom,
                                                    kLeft | kRight | kTop,
                                                    kLeft | kTop | kBottom,
                                                    kLeft | kTop | kMiddle | kBottom,
                                                    kLeft | kRight | kBottom,
                                                    kLeft | kRight | kMiddle,
                                                    kLeft | kTop | kMiddle,
                                                    kRight | kTop | kMiddle | kBottom,
                                                    kLeft | kBottom,
                                                    kTop | kCentre,
                                                    kLeft | kRight | kMiddle | kTop,
                                                    kRight | kMiddle | kBottom | kTop,
                                                    kTop | kMiddle | kBottom,
                                                    kLeft | kRight | kTop | kMiddle | kBottom};

bool is_one_of(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

Glyph glyph_for(char c) {
    Glyph g;
    switch (c) {
        case ' ':
            g.width = 2;
            return g;
        case '.':
            g.width = 1;
            g.set(0, kBaseRow);
            return g;
        case ',':
            g.width = 1;
            g.column(0, kBaseRow, kBaseRow + 1);
            return g;
        case ':':
            g.width = 1;
            g.set(0, 2);
            g.set(0, kBaseRow);
            return g;
        case '-':
            g.width = 3;
            g.bar(3, 0, 2);
            return g;
        case '_':
            g.width = 5;
            g.bar(kBaseRow + 2, 0, 4);
            return g;
        case '\\':
        case '/':
            g.width = 4;
            for (int y = 0; y <= kBaseRow; ++y)
                g.set(c == '\\' ? y * 3 / kBaseRow : 3 - y * 3 / kBaseRow, y);
            return g;
        case '>':
        case '<':
            g.width = 3;
            for (int y = 1; y <= 5; ++y) {
                const int x = 2 - std::abs(y - 3);
                g.set(c == '>' ? x : 2 - x, y);
            }
            return g;
        case '(':
        case ')':
        case '[':
        case ']':
            g.width = 2;
            g.column(c == '(' || c == '[' ? 0 : 1, c == '(' || c == ')' ? 1 : 0,
                     c == '(' || c == ')' ? kBaseRow - 1 : kBaseRow);
            g.bar(0, 0, 1);
            g.bar(kBaseRow, 0, 1);
            // Round brackets lose their corners.
            if (c == '(' || c == ')') {
                const int corner = c == '(' ? 0 : 1;
                g.unset(corner, 0);
                g.unset(corner, kBaseRow);
            }
            return g;
        case 'i':
        case 'j':
            g.width = 1;
            g.set(0, 0);
            g.column(0, 2, c == 'j' ? kBaseRow + 2 : kBaseRow);
            return g;
        case 'l':
        case 'I':
        case '1':
        case '|':
        case '!':
            g.width = c == '1' ? 2 : 1;
            g.column(g.width - 1, 0, c == '!' ? kBaseRow - 2 : kBaseRow);
            if (c == '!')
                g.set(0, kBaseRow);
            if (c == '1')
                g.set(0, 1);
            return g;
        case 't':
        case 'f':
            g.width = 3;
            g.column(1, c == 't' ? 1 : 0, kBaseRow);
            g.bar(2, 0, 2);
            return g;
        default:
            break;
    }
    const bool tall = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || !(c >= 'a' && c <= 'z');
    const bool wide = is_one_of(c, "mwMW");
    g.width = wide ? 5 : 4;
    const int top = tall ? 0 : 2;
    const int middle = tall ? 3 : 4;
    const int right = g.width - 1;
    const uint32_t hash = mix(static_cast<uint8_t>(c) * 0x9E3779B9u + 17);
    unsigned shape = kLetterShapes[hash % kLetterShapes.size()];
    if (wide)
        shape = kLeft | kRight | kCentre | (c == 'm' || c == 'M' ? kTop : kBottom);
    if (shape & kLeft)
        g.column(0, top, kBaseRow);
    if (shape & kRight)
        g.column(right, top, kBaseRow);
    if (shape & kCentre)
        g.column(g.width / 2, top, kBaseRow);
    if (shape & kTop)
        g.bar(top, 0, right);
    if (shape & kMiddle)
        g.bar(middle, 0, right);
    if (shape & kBottom)
        g.bar(kBaseRow, 0, right);
    // Ascenders and descenders make a line of lower-case marks read as words.
    if (is_one_of(c, "bhkl"))
        g.column(0, 0, top);
    if (c == 'd')
        g.column(right, 0, top);
    if (is_one_of(c, "gqy")) {
        g.column(right, kBaseRow, kBaseRow + 2);
        g.bar(kBaseRow + 2, 0, right - 1);
    }
    if (c == 'p')
        g.column(0, kBaseRow, kBaseRow + 2);
    // Some letters get round shoulders.
    if (!tall && (hash >> 8) % 3 == 0) {
        g.unset(0, top);
        g.unset(right, top);
    }
    if (!tall && (hash >> 12) % 3 == 0) {
        g.unset(0, kBaseRow);
        g.unset(right, kBaseRow);
    }
    return g;
}

// The width of `text` in marks, one column of space after each glyph but the last.
int text_width(std::string_view text) {
    int width = 0;
    for (char c : text) width += glyph_for(c).width + 1;
    return width > 0 ? width - 1 : 0;
}

// Draws `text` with the top of its tallest marks at y; `cell` > 0 sets a fixed advance, as on a
// text-mode screen. Returns the x after the last glyph.
int draw_text(Painter& p, int x, int y, std::string_view text, Pixel colour, int cell = 0) {
    for (char c : text) {
        const Glyph g = glyph_for(c);
        for (int row = 0; row < kTextHeight; ++row) {
            const uint8_t bits = g.rows[static_cast<size_t>(row)];
            if (!bits)
                continue;
            for (int column = 0; column < g.width; ++column)
                if (bits & (1u << column))
                    p.dot(x + column, y + row, colour);
        }
        x += cell > 0 ? cell : g.width + 1;
    }
    return x;
}

// ---------------------------------------------------------------------------------------------
// 3. Icons
// ---------------------------------------------------------------------------------------------

constexpr int kIconSize = 32;

using IconDrawer = void (*)(Pen&);

void icon_computer(Pen& d) {
    d.box(4, 1, 24, 19, vga::silver, vga::black);
    d.hline(5, 18, 22, vga::grey);
    d.vline(26, 2, 17, vga::grey);
    d.box(7, 4, 18, 12, vga::black, vga::black);
    d.fill(8, 5, 16, 10, vga::teal);
    d.fill(8, 5, 16, 2, vga::navy);
    d.box(10, 8, 9, 6, vga::white, vga::black);
    d.dot(24, 17, vga::lime);
    d.box(12, 20, 8, 3, vga::grey, vga::black);
    d.box(2, 24, 28, 7, vga::silver, vga::black);
    for (int x = 4; x < 28; x += 2) {
        d.dot(x, 26, vga::grey);
        d.dot(x + 1, 28, vga::grey);
    }
}

void icon_folder(Pen& d) {
    d.box(3, 5, 11, 6, vga::yellow, vga::black);
    d.box(6, 7, 20, 6, vga::white, vga::black);
    d.hline(8, 9, 14, vga::grey);
    d.box(2, 10, 28, 19, vga::yellow, vga::black);
    d.hline(3, 11, 26, vga::white);
    d.hline(3, 27, 26, vga::olive);
    d.vline(28, 11, 17, vga::olive);
}

void icon_cabinet(Pen& d) {
    d.box(6, 1, 20, 30, vga::silver, vga::black);
    d.vline(7, 2, 28, vga::white);
    d.hline(7, 2, 18, vga::white);
    d.vline(24, 2, 28, vga::grey);
    for (int i = 0; i < 3; ++i) {
        const int y = 4 + i * 9;
        d.box(9, y, 14, 8, vga::silver, vga::black);
        d.fill(14, y + 2, 4, 2, vga::white);
        d.fill(13, y + 5, 6, 1, vga::black);
    }
    d.fill(1, 18, 8, 11, vga::yellow);
    d.frame(1, 18, 8, 11, vga::black);
    d.hline(2, 19, 6, vga::white);
}

// Where the twelve hour marks sit on a clock face of radius 11.
constexpr std::array<std::pair<int, int>, 12> kHourMarks = {{{0, -11},
                                                             {5, -10},
                                                             {10, -5},
                                                             {11, 0},
                                                             {10, 5},
                                                             {5, 10},
                                                             {0, 11},
                                                             {-5, 10},
                                                             {-10, 5},
                                                             {-11, 0},
                                                             {-10, -5},
                                                             {-5, -10}}};

void icon_clock(Pen& d) {
    d.disc(16, 16, 14, vga::black);
    d.disc(16, 16, 13, vga::white);
    d.ring(16, 16, 13, vga::grey);
    for (size_t i = 0; i < kHourMarks.size(); ++i) {
        auto [x, y] = kHourMarks[i];
        if (i % 3 == 0)
            d.fill(16 + x - (x > 0), 16 + y - (y > 0), 2, 2, vga::navy);
        else
            d.dot(16 + x, 16 + y, vga::black);
    }
    d.thick_line(16, 16, 16, 8, 2, vga::black);
    d.thick_line(16, 16, 21, 19, 2, vga::black);
    d.line(16, 16, 10, 23, vga::red);
    d.fill(16, 16, 2, 2, vga::red);
}

void icon_console(Pen& d) {
    d.box(1, 3, 30, 26, vga::silver, vga::black);
    d.fill(2, 4, 28, 4, vga::navy);
    d.fill(3, 5, 3, 2, vga::silver);
    d.fill(3, 9, 26, 18, vga::black);
    // A prompt and two lines of output.
    static constexpr std::array<std::pair<int, int>, 7> kRuns = {
        {{5, 3}, {9, 6}, {5, 8}, {14, 5}, {5, 5}, {11, 9}, {5, 4}}};
    const int rows[] = {11, 11, 15, 15, 18, 18, 22};
    for (size_t i = 0; i < kRuns.size(); ++i)
        d.hline(kRuns[i].first, rows[i], kRuns[i].second, vga::silver);
    d.fill(10, 23, 3, 2, vga::white);
}

void icon_settings(Pen& d) {
    d.box(2, 2, 28, 28, vga::silver, vga::black);
    d.bevel(3, 3, 26, 26, vga::white, vga::grey);
    d.box(5, 5, 12, 9, vga::black, vga::black);
    d.fill(6, 6, 10, 7, vga::teal);
    d.fill(6, 6, 10, 1, vga::navy);
    d.ellipse(23, 9, 3, 4, vga::white);
    d.ellipse_outline(23, 9, 3, 4, vga::black);
    d.vline(23, 5, 4, vga::black);
    const Pixel knobs[] = {vga::red, vga::lime, vga::blue};
    for (int i = 0; i < 3; ++i) {
        const int x = 8 + i * 8;
        d.vline(x, 16, 11, vga::black);
        d.box(x - 2, 17 + i * 3, 5, 4, knobs[i], vga::black);
    }
}

void icon_paint(Pen& d) {
    d.ellipse(15, 18, 14, 11, vga::black);
    d.ellipse(15, 18, 13, 10, vga::silver);
    d.ellipse(10, 24, 2, 2, vga::white);
    d.disc(7, 15, 2, vga::red);
    d.disc(12, 11, 2, vga::yellow);
    d.disc(19, 11, 2, vga::lime);
    d.disc(24, 17, 2, vga::blue);
    d.disc(18, 24, 2, vga::magenta);
    d.thick_line(28, 1, 16, 17, 2, vga::olive);
    d.fill(14, 17, 3, 3, vga::black);
}

void icon_notes(Pen& d) {
    d.box(6, 3, 21, 28, vga::white, vga::black);
    for (int y = 10; y < 29; y += 3) d.hline(7, y, 19, vga::cyan);
    d.vline(11, 4, 26, vga::red);
    for (int x = 8; x < 26; x += 3) d.fill(x, 1, 1, 5, vga::black);
    d.hline(13, 13, 9, vga::navy);
    d.hline(13, 16, 6, vga::navy);
}

void icon_calculator(Pen& d) {
    d.box(7, 1, 19, 30, vga::grey, vga::black);
    d.vline(8, 2, 28, vga::silver);
    d.hline(8, 2, 17, vga::silver);
    d.box(9, 4, 15, 7, vga::green, vga::black);
    d.fill(16, 6, 2, 3, vga::lime);
    d.fill(19, 6, 2, 3, vga::lime);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int x = 9 + column * 4;
            const int y = 13 + row * 3 + row / 2;
            const bool equals = row == 4 && column == 3;
            d.fill(x, y, 3, 2, equals ? vga::red : vga::silver);
            d.hline(x, y + 2, 3, vga::black);
        }
    }
}

void icon_calendar(Pen& d) {
    d.box(4, 4, 25, 26, vga::white, vga::black);
    d.fill(5, 5, 23, 6, vga::red);
    d.hline(12, 7, 9, vga::white);
    d.fill(9, 2, 2, 5, vga::black);
    d.fill(21, 2, 2, 5, vga::black);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 7; ++column)
            d.fill(6 + column * 3, 13 + row * 4, 2, 2,
                   row == 2 && column == 4 ? vga::red : vga::navy);
}

void icon_cards(Pen& d) {
    d.box(3, 2, 17, 23, vga::white, vga::black);
    d.checker(5, 4, 13, 19, vga::navy, vga::blue);
    d.box(12, 8, 17, 23, vga::white, vga::black);
    d.disc(18, 16, 2, vga::red);
    d.disc(22, 16, 2, vga::red);
    d.triangle(15, 17, 25, 17, 20, 23, vga::red);
    d.fill(14, 10, 1, 3, vga::red);
    d.fill(26, 26, 1, 3, vga::red);
}

void icon_mines(Pen& d) {
    d.fill(1, 1, 30, 30, vga::silver);
    d.bevel(1, 1, 30, 30, vga::white, vga::grey, 2);
    d.line(16, 5, 16, 27, vga::black);
    d.line(5, 16, 27, 16, vga::black);
    d.line(9, 9, 23, 23, vga::black);
    d.line(9, 23, 23, 9, vga::black);
    d.disc(16, 16, 7, vga::black);
    d.fill(13, 13, 2, 2, vga::white);
}

void icon_floppy(Pen& d) {
    d.box(4, 3, 25, 26, vga::navy, vga::black);
    d.box(11, 3, 12, 10, vga::silver, vga::black);
    d.fill(18, 5, 2, 6, vga::navy);
    d.box(8, 16, 18, 11, vga::white, vga::black);
    d.hline(10, 19, 13, vga::blue);
    d.hline(10, 22, 9, vga::blue);
    d.fill(6, 5, 2, 2, vga::black);
}

void icon_printer(Pen& d) {
    d.box(9, 2, 14, 12, vga::white, vga::black);
    for (int y = 5; y < 12; y += 2) d.hline(11, y, y == 9 ? 6 : 10, vga::black);
    d.box(3, 12, 26, 12, vga::silver, vga::black);
    d.bevel(4, 13, 24, 10, vga::white, vga::grey);
    d.hline(8, 15, 16, vga::black);
    d.fill(24, 18, 2, 2, vga::lime);
    d.box(6, 24, 20, 5, vga::grey, vga::black);
    d.fill(9, 23, 14, 2, vga::white);
}

void icon_clipboard(Pen& d) {
    d.box(6, 3, 21, 28, vga::olive, vga::black);
    d.box(8, 7, 17, 22, vga::white, vga::black);
    for (int y = 11; y < 27; y += 3) d.hline(10, y, y == 20 ? 8 : 13, vga::grey);
    d.box(12, 1, 9, 5, vga::silver, vga::black);
    d.fill(15, 2, 3, 2, vga::black);
}

void icon_help(Pen& d) {
    d.box(6, 2, 21, 28, vga::blue, vga::black);
    d.fill(22, 4, 4, 25, vga::white);
    d.vline(22, 3, 26, vga::black);
    d.vline(9, 3, 26, vga::navy);
    d.fill(12, 8, 7, 2, vga::yellow);
    d.fill(11, 10, 2, 2, vga::yellow);
    d.fill(18, 10, 2, 4, vga::yellow);
    d.fill(15, 14, 3, 2, vga::yellow);
    d.fill(15, 16, 2, 3, vga::yellow);
    d.fill(15, 21, 2, 2, vga::yellow);
}

void icon_write(Pen& d) {
    d.box(4, 2, 20, 28, vga::white, vga::black);
    d.line(7, 16, 12, 5, vga::blue);
    d.line(8, 16, 13, 5, vga::blue);
    d.line(13, 5, 18, 16, vga::blue);
    d.line(14, 5, 19, 16, vga::blue);
    d.hline(10, 12, 7, vga::blue);
    for (int y = 19; y < 28; y += 3) d.hline(7, y, y == 25 ? 8 : 14, vga::black);
    d.thick_line(29, 6, 20, 25, 2, vga::maroon);
    d.fill(19, 26, 2, 3, vga::black);
}

void icon_terminal(Pen& d) {
    d.box(1, 2, 24, 19, vga::silver, vga::black);
    d.fill(3, 4, 20, 14, vga::black);
    d.hline(5, 6, 9, vga::lime);
    d.hline(5, 9, 13, vga::lime);
    d.hline(5, 12, 6, vga::lime);
    d.fill(12, 12, 2, 2, vga::lime);
    d.box(16, 19, 15, 11, vga::maroon, vga::black);
    d.fill(17, 16, 13, 4, vga::maroon);
    d.frame(17, 16, 13, 4, vga::black);
    d.ring(23, 25, 3, vga::white);
}

// The icon of a group window shrunk to an icon: a small window full of smaller icons.
void icon_group(Pen& d) {
    d.box(2, 4, 28, 24, vga::white, vga::black);
    d.fill(3, 5, 26, 4, vga::navy);
    const Pixel colours[] = {vga::yellow, vga::red, vga::lime, vga::cyan, vga::magenta, vga::blue};
    for (int i = 0; i < 6; ++i)
        d.box(5 + (i % 3) * 8, 12 + (i / 3) * 7, 6, 5, colours[i], vga::black);
}

struct IconEntry {
    std::string_view label;
    IconDrawer draw;
};

// Thirteen of each, so that when a big group repeats them the rows do not line up.
constexpr std::array<IconEntry, 13> kMainIcons = {{
    {"File Manager", icon_cabinet},
    {"Control Panel", icon_settings},
    {"Console", icon_console},
    {"Print Manager", icon_printer},
    {"Clipboard", icon_clipboard},
    {"Setup", icon_floppy},
    {"Read Me", icon_write},
    {"System Info", icon_computer},
    {"Documents", icon_folder},
    {"Help", icon_help},
    {"Backup", icon_floppy},
    {"Projects", icon_folder},
    {"Network", icon_computer},
}};

constexpr std::array<IconEntry, 13> kAccessoryIcons = {{
    {"Paint", icon_paint},
    {"Clock", icon_clock},
    {"Notepad", icon_notes},
    {"Calculator", icon_calculator},
    {"Calendar", icon_calendar},
    {"Terminal", icon_terminal},
    {"Write", icon_write},
    {"Card File", icon_folder},
    {"Patience", icon_cards},
    {"Mines", icon_mines},
    {"Help", icon_help},
    {"My Computer", icon_computer},
    {"Sketches", icon_paint},
}};

constexpr std::array<std::string_view, 6> kGroupNames = {"Games",     "Start Up", "Network",
                                                         "Utilities", "Office",   "Tools"};

constexpr std::array<IconEntry, 7> kMinimisedIcons = {{
    {"Clock", icon_clock},
    {"Notepad", icon_notes},
    {"Calculator", icon_calculator},
    {"Terminal", icon_terminal},
    {"Patience", icon_cards},
    {"Mines", icon_mines},
    {"Files", icon_cabinet},
}};

// Draws an icon with its label centred below; a selected label is white on navy.
void draw_icon(Painter& p, int x, int y, const IconEntry& icon, Pixel label_colour,
               bool selected = false) {
    Pen pen(p, x, y);
    icon.draw(pen);
    const int width = text_width(icon.label);
    const int left = x + kIconSize / 2 - width / 2;
    const int top = y + kIconSize + 3;
    if (selected) {
        p.fill(left - 2, top - 1, width + 4, kTextHeight + 2, vga::navy);
        label_colour = vga::white;
    }
    draw_text(p, left, top, icon.label, label_colour);
}

// ---------------------------------------------------------------------------------------------
// 4. Window frames, scroll bars and buttons
// ---------------------------------------------------------------------------------------------

constexpr int kFrame = 5;     // black line, three of grey, black line
constexpr int kCaption = 18;  // the title bar, without the line below it
constexpr int kMenuBar = 18;
constexpr int kScrollBar = 17;

struct WindowLook {
    std::string_view title;
    bool active = false;
    std::string_view menu;  // items separated by '|'; empty for none
    bool scroll_bars = false;
};

// A raised grey button face.
void draw_button(Painter& p, const Rect& r) {
    p.fill(r, vga::silver);
    p.bevel(r, vga::white, vga::grey, 2);
}

// A small solid triangle pointing up, down, left or right, centred on (cx, cy).
void draw_arrow(Painter& p, int cx, int cy, int dx, int dy) {
    for (int i = 0; i < 4; ++i) {
        const int half = 3 - i;
        if (dy != 0)
            p.hline(cx - half, cy + (dy < 0 ? i - 1 : 2 - i), 2 * half + 1, vga::black);
        else
            p.vline(cx + (dx < 0 ? i - 1 : 2 - i), cy - half, 2 * half + 1, vga::black);
    }
}

// A scroll bar filling `r`, with its thumb `position` (0..1) along it.
void draw_scroll_bar(Painter& p, const Rect& r, bool vertical, double position) {
    if (r.empty())
        return;
    Painter q = p.clipped(r);
    q.fill(r, vga::silver);
    q.checker(inset(r, 1), vga::silver, vga::white);
    q.frame(r, vga::black);
    const int across = vertical ? r.width() : r.height();
    const int along = vertical ? r.height() : r.width();
    if (along < 3 * across)
        return;
    auto cell = [&](int offset) {
        return vertical ? rect_at(r.left, r.top + offset, across, across)
                        : rect_at(r.left + offset, r.top, across, across);
    };
    Rect first = cell(0);
    Rect last = cell(along - across);
    const int travel = along - 3 * across + 2;
    Rect thumb = cell(across - 1 + static_cast<int>(position * travel));
    for (const Rect& b : {first, last}) {
        draw_button(q, inset(b, 1));
        q.frame(b, vga::black);
    }
    draw_button(q, inset(thumb, 1));
    q.frame(thumb, vga::black);
    if (vertical) {
        draw_arrow(q, first.left + across / 2, first.top + across / 2 - 1, 0, -1);
        draw_arrow(q, first.left + across / 2, last.top + across / 2 - 1, 0, 1);
    } else {
        draw_arrow(q, first.left + across / 2 - 1, first.top + across / 2, -1, 0);
        draw_arrow(q, last.left + across / 2 - 1, last.top + across / 2, 1, 0);
    }
}

// Draws a sizable window with a title bar (and a menu bar if it has one) and returns the client
// area, which is left for the caller to fill.
Rect draw_window(Painter& painter, const Rect& r, const WindowLook& look) {
    if (r.empty())
        return {};
    Painter p = painter.clipped(r);
    p.fill(r, vga::silver);
    p.frame(r, vga::black);
    p.frame(inset(r, kFrame - 1), vga::black);
    // The marks across the border where the corner sizing areas begin.
    const int corner = kFrame + kCaption;
    if (r.width() > 2 * corner + 2 && r.height() > 2 * corner + 2) {
        for (int x : {r.left + corner, r.right - 1 - corner}) {
            p.vline(x, r.top, kFrame, vga::black);
            p.vline(x, r.bottom - kFrame, kFrame, vga::black);
        }
        for (int y : {r.top + corner, r.bottom - 1 - corner}) {
            p.hline(r.left, y, kFrame, vga::black);
            p.hline(r.right - kFrame, y, kFrame, vga::black);
        }
    }
    const Rect inside = inset(r, kFrame);
    if (inside.empty())
        return {};
    Painter q = p.clipped(inside);

    // Title bar: control-menu box, title, minimise and maximise buttons.
    const Rect caption{inside.left, inside.top, inside.right, inside.top + kCaption};
    q.fill(caption, look.active ? vga::navy : vga::white);
    q.hline(inside.left, caption.bottom, inside.width(), vga::black);
    const Rect menu_box{caption.left, caption.top, caption.left + kCaption, caption.bottom};
    q.fill(menu_box, vga::silver);
    q.vline(menu_box.right, caption.top, kCaption, vga::black);
    q.fill(menu_box.left + 4, caption.top + 8, 12, 4, vga::grey);
    q.box(rect_at(menu_box.left + 3, caption.top + 7, 12, 4), vga::white, vga::black);
    const int buttons_left = caption.right - 2 * (kCaption + 1);
    for (int i = 0; i < 2; ++i) {
        const Rect b =
            rect_at(buttons_left + i * (kCaption + 1) + 1, caption.top, kCaption, kCaption);
        q.vline(b.left - 1, caption.top, kCaption, vga::black);
        draw_button(q, b);
        draw_arrow(q, b.left + kCaption / 2 - 1, caption.top + kCaption / 2 - 1, 0,
                   i == 0 ? 1 : -1);
    }
    const Rect title_area{menu_box.right + 1, caption.top, buttons_left, caption.bottom};
    Painter t = q.clipped(title_area);
    const int title_x =
        title_area.left + std::max(2, (title_area.width() - text_width(look.title)) / 2);
    draw_text(t, title_x, caption.top + 5, look.title, look.active ? vga::white : vga::black);

    int client_top = caption.bottom + 1;
    if (!look.menu.empty()) {
        const Rect bar{inside.left, client_top, inside.right, client_top + kMenuBar};
        q.fill(bar, vga::white);
        int x = bar.left + 6;
        std::string_view items = look.menu;
        while (!items.empty()) {
            const size_t split = items.find('|');
            const std::string_view item = items.substr(0, split);
            // The first letter is underlined, as the keyboard mnemonic was.
            q.hline(x, bar.top + 5 + kBaseRow + 2, glyph_for(item.front()).width, vga::black);
            x = draw_text(q, x, bar.top + 5, item, vga::black) + 9;
            items = split == std::string_view::npos ? std::string_view{} : items.substr(split + 1);
        }
        q.hline(inside.left, bar.bottom, inside.width(), vga::black);
        client_top = bar.bottom + 1;
    }
    Rect client{inside.left, client_top, inside.right, inside.bottom};
    if (look.scroll_bars && client.width() > 3 * kScrollBar && client.height() > 3 * kScrollBar) {
        const Rect vertical{client.right - kScrollBar, client.top - 1, client.right + 1,
                            client.bottom - kScrollBar + 1};
        const Rect horizontal{client.left - 1, client.bottom - kScrollBar,
                              client.right - kScrollBar + 1, client.bottom + 1};
        draw_scroll_bar(q, vertical, true, 0.0);
        draw_scroll_bar(q, horizontal, false, 0.0);
        q.fill(rect_at(client.right - kScrollBar + 1, client.bottom - kScrollBar + 1,
                       kScrollBar - 1, kScrollBar - 1),
               vga::silver);
        client.right -= kScrollBar;
        client.bottom -= kScrollBar;
    }
    return client.empty() ? Rect{} : client;
}

// ---------------------------------------------------------------------------------------------
// 5. The windows
// ---------------------------------------------------------------------------------------------

// Points and rectangles given as fractions of the way across and down `r`.
int across(const Rect& r, double f) {
    return r.left + static_cast<int>(r.width() * f);
}
int down(const Rect& r, double f) {
    return r.top + static_cast<int>(r.height() * f);
}
Rect part(const Rect& r, double left, double top, double right, double bottom) {
    return {across(r, left), down(r, top), across(r, right), down(r, bottom)};
}

constexpr int kIconCellWidth = 76;
constexpr int kIconCellHeight = 54;

// Fills a group window's client area with rows of icons, as many whole ones as fit.
template <size_t N>
void fill_with_icons(Painter& p, const Rect& client, const std::array<IconEntry, N>& icons,
                     bool active) {
    Painter q = p.clipped(client);
    q.fill(client, vga::white);
    const int columns = client.width() / kIconCellWidth;
    const int rows = (client.height() - 4) / kIconCellHeight;
    const int margin = (client.width() - columns * kIconCellWidth) / 2;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const size_t index = static_cast<size_t>(row * columns + column);
            const int x =
                client.left + margin + column * kIconCellWidth + (kIconCellWidth - kIconSize) / 2;
            const int y = client.top + 6 + row * kIconCellHeight;
            draw_icon(q, x, y, icons[index % N], vga::black, active && index == 0);
        }
    }
}

void draw_program_manager(Painter& p, const Rect& r) {
    const Rect client = draw_window(p, r, {"Programs", true, "File|Options|Window|Help"});
    if (client.empty())
        return;
    Painter q = p.clipped(client);
    q.fill(client, vga::white);
    // Minimised groups along the bottom of the workspace.
    Rect groups = client;
    if (client.height() > 4 * kIconCellHeight) {
        groups.bottom = client.bottom - kIconCellHeight;
        int x = client.left + 8 + (kIconCellWidth - kIconSize) / 2;
        for (size_t i = 0; x + kIconCellWidth <= client.right + (kIconCellWidth - kIconSize) / 2 &&
                           i < kGroupNames.size();
             ++i, x += kIconCellWidth)
            draw_icon(q, x, groups.bottom + 6, {kGroupNames[i], icon_group}, vga::black);
    }
    const Rect accessories =
        draw_window(q, part(groups, 0.22, 0.50, 0.985, 0.985), {"Accessories", false, {}, true});
    fill_with_icons(q, accessories, kAccessoryIcons, false);
    const Rect main = draw_window(q, part(groups, 0.015, 0.02, 0.68, 0.56), {"Main", true});
    fill_with_icons(q, main, kMainIcons, true);
}

// A tool button of the paint program, with a small picture of what the tool draws.
void draw_paint_tool(Painter& p, const Rect& b, int tool, bool selected) {
    if (selected) {
        p.fill(b, vga::grey);
        p.bevel(b, vga::black, vga::silver);
    } else {
        draw_button(p, b);
    }
    const int x = b.left + 4;
    const int y = b.top + 4;
    const int w = b.width() - 8;
    const int h = b.height() - 8;
    const Pixel ink = selected ? vga::white : vga::black;
    switch (tool % 12) {
        case 0:  // free-form selection
            p.line(x, y + h, x + w / 2, y, ink);
            p.line(x + w / 2, y, x + w, y + h / 2, ink);
            break;
        case 1:  // rectangle selection, dotted
            for (int i = 0; i < w; i += 2) {
                p.dot(x + i, y, ink);
                p.dot(x + i, y + h - 1, ink);
            }
            for (int i = 0; i < h; i += 2) {
                p.dot(x, y + i, ink);
                p.dot(x + w - 1, y + i, ink);
            }
            break;
        case 2:  // spray can
            for (int i = 0; i < 9; ++i) {
                const uint32_t m = mix(static_cast<uint32_t>(i) + 99);
                p.dot(x + static_cast<int>(m % static_cast<uint32_t>(std::max(w, 1))),
                      y + static_cast<int>((m >> 8) % static_cast<uint32_t>(std::max(h, 1))), ink);
            }
            break;
        case 3:  // text
            draw_text(p, x + w / 2 - 2, y, "A", ink);
            break;
        case 4:  // eraser
            p.box(rect_at(x + 1, y + 2, w - 2, h - 3), vga::white, ink);
            break;
        case 5:  // fill
            p.triangle(x, y + h / 2, x + w / 2, y, x + w, y + h / 2, ink);
            p.fill(x + w - 2, y + h / 2, 2, h / 2, vga::blue);
            break;
        case 6:  // brush
            p.thick_line(x + w, y, x + 2, y + h - 2, 2, ink);
            break;
        case 7:  // curve
            p.line(x, y + h, x + w / 3, y, ink);
            p.line(x + w / 3, y, x + w, y + h / 2, ink);
            break;
        case 8:  // line
            p.line(x, y + h, x + w, y, ink);
            break;
        case 9:  // rectangle
            p.frame(rect_at(x, y + 1, w, h - 1), ink);
            break;
        case 10:  // filled rectangle
            p.box(rect_at(x, y + 1, w, h - 1), vga::grey, ink);
            break;
        default:  // ellipse
            p.ellipse_outline(x + w / 2, y + h / 2, w / 2, h / 2, ink);
            break;
    }
}

// The colours in the paint program's palette: pure VGA colours and a few dithered mixtures.
struct Swatch {
    Pixel a;
    Pixel b;
};
constexpr std::array<Swatch, 28> kSwatches = {{
    {vga::black, vga::black},     {vga::grey, vga::grey},     {vga::maroon, vga::maroon},
    {vga::olive, vga::olive},     {vga::green, vga::green},   {vga::teal, vga::teal},
    {vga::navy, vga::navy},       {vga::purple, vga::purple}, {vga::olive, vga::yellow},
    {vga::green, vga::teal},      {vga::blue, vga::cyan},     {vga::navy, vga::blue},
    {vga::purple, vga::blue},     {vga::maroon, vga::red},    {vga::white, vga::white},
    {vga::silver, vga::silver},   {vga::red, vga::red},       {vga::yellow, vga::yellow},
    {vga::lime, vga::lime},       {vga::cyan, vga::cyan},     {vga::blue, vga::blue},
    {vga::magenta, vga::magenta}, {vga::yellow, vga::white},  {vga::lime, vga::white},
    {vga::cyan, vga::white},      {vga::silver, vga::blue},   {vga::magenta, vga::white},
    {vga::red, vga::yellow},
}};

// The picture being painted: coloured shapes laid out relative to the canvas.
void draw_paint_canvas(Painter& p, const Rect& c) {
    Painter q = p.clipped(c);
    q.fill(c, vga::white);
    const int w = c.width();
    const int h = c.height();
    const int unit = std::max(1, std::min(w, h));
    auto X = [&](double f) { return c.left + static_cast<int>(w * f); };
    auto Y = [&](double f) { return c.top + static_cast<int>(h * f); };
    // A dithered purple square behind everything.
    q.checker({X(0.70), Y(0.06), X(0.95), Y(0.36)}, vga::purple, vga::white);
    q.frame({X(0.70), Y(0.06), X(0.95), Y(0.36)}, vga::black);
    // Blue rectangle with a black outline.
    q.box({X(0.05), Y(0.08), X(0.36), Y(0.50)}, vga::blue, vga::black);
    q.box({X(0.09), Y(0.14), X(0.20), Y(0.28)}, vga::yellow, vga::black);
    // Red disc, overlapping it.
    q.disc(X(0.48), Y(0.34), unit * 22 / 100, vga::black);
    q.disc(X(0.48), Y(0.34), unit * 22 / 100 - 1, vga::red);
    // Cyan ring.
    q.ellipse_outline(X(0.30), Y(0.62), unit * 14 / 100, unit * 14 / 100, vga::cyan, 3);
    // Yellow triangle with a black outline.
    const int tx0 = X(0.06), ty0 = Y(0.94), tx1 = X(0.26), ty1 = Y(0.50), tx2 = X(0.46),
              ty2 = Y(0.94);
    q.triangle(tx0, ty0, tx1, ty1, tx2, ty2, vga::yellow);
    q.triangle_outline(tx0, ty0, tx1, ty1, tx2, ty2, vga::black);
    // Green ellipse.
    q.ellipse(X(0.76), Y(0.70), w * 17 / 100, h * 17 / 100, vga::green);
    q.ellipse_outline(X(0.76), Y(0.70), w * 17 / 100, h * 17 / 100, vga::black, 2);
    q.ellipse(X(0.72), Y(0.64), w * 4 / 100, h * 4 / 100, vga::lime);
    // A magenta zigzag drawn with the brush.
    const int steps = 6;
    for (int i = 0; i < steps; ++i) {
        const double f0 = 0.42 + 0.5 * i / steps;
        const double f1 = 0.42 + 0.5 * (i + 1) / steps;
        q.thick_line(X(f0), Y(i % 2 ? 0.50 : 0.58), X(f1), Y(i % 2 ? 0.58 : 0.50), 3, vga::magenta);
    }
    // A cloud of spray-can dots.
    const int sx = X(0.60);
    const int sy = Y(0.85);
    const int radius = std::max(2, unit / 10);
    for (uint32_t i = 0; i < static_cast<uint32_t>(radius * radius); ++i) {
        const uint32_t m = mix(i * 7919 + 5);
        const int dx = static_cast<int>(m % static_cast<uint32_t>(2 * radius + 1)) - radius;
        const int dy = static_cast<int>((m >> 12) % static_cast<uint32_t>(2 * radius + 1)) - radius;
        if (dx * dx + dy * dy <= radius * radius)
            q.dot(sx + dx, sy + dy, vga::navy);
    }
    draw_text(q, X(0.56), Y(0.12), "Hello there", vga::black);
    draw_text(q, X(0.56), Y(0.12) + 12, "from paint", vga::maroon);
}

void draw_paint(Painter& p, const Rect& r) {
    const Rect client =
        draw_window(p, r, {"Paint - DESKTOP.BMP", false, "File|Edit|View|Text|Pick|Options|Help"});
    if (client.empty())
        return;
    Painter q = p.clipped(client);
    q.fill(client, vga::silver);
    // Tools down the left, two to a row.
    constexpr int kToolWidth = 22;
    constexpr int kToolHeight = 18;
    const int palette_height = client.height() > 120 ? 36 : 0;
    const Rect tools{client.left + 2, client.top + 2, client.left + 2 + 2 * kToolWidth,
                     client.bottom - palette_height - 2};
    const int tool_rows = std::min(6, tools.height() / kToolHeight);
    for (int i = 0; i < 2 * tool_rows; ++i)
        draw_paint_tool(q,
                        rect_at(tools.left + (i % 2) * kToolWidth,
                                tools.top + (i / 2) * kToolHeight, kToolWidth, kToolHeight),
                        i, i == 6);
    // The line widths below the tools.
    const Rect widths =
        rect_at(tools.left, tools.top + tool_rows * kToolHeight + 4, 2 * kToolWidth, 40);
    if (widths.bottom <= tools.bottom) {
        q.box(widths, vga::white, vga::black);
        int y = widths.top + 5;
        for (int thickness = 1; thickness <= 5; ++thickness, y += thickness + 3)
            q.fill(widths.left + 6, y, widths.width() - 12, thickness, vga::black);
        q.frame(rect_at(widths.left + 2, widths.top + 3, widths.width() - 4, 5), vga::black);
    }
    // The palette along the bottom: current colours, then the swatches in two rows.
    if (palette_height > 0) {
        const Rect bar{client.left, client.bottom - palette_height, client.right, client.bottom};
        q.hline(bar.left, bar.top, bar.width(), vga::black);
        const Rect current = rect_at(bar.left + 4, bar.top + 4, 28, 28);
        q.box(current, vga::white, vga::black);
        q.box(rect_at(current.left + 7, current.top + 7, 14, 14), vga::red, vga::black);
        for (size_t i = 0; i < kSwatches.size(); ++i) {
            const Rect s = rect_at(current.right + 6 + static_cast<int>(i % 14) * 15,
                                   bar.top + 4 + static_cast<int>(i / 14) * 15, 14, 14);
            if (s.right > bar.right - 2)
                continue;
            q.checker(s, kSwatches[i].a, kSwatches[i].b);
            q.frame(s, vga::black);
        }
    }
    // The picture, with scroll bars, in what is left.
    Rect view{tools.right + 6, client.top + 4, client.right - 4,
              client.bottom - palette_height - 4};
    if (view.width() > 3 * kScrollBar && view.height() > 3 * kScrollBar) {
        draw_scroll_bar(
            q, {view.right - kScrollBar, view.top, view.right, view.bottom - kScrollBar + 1}, true,
            0.3);
        draw_scroll_bar(
            q, {view.left, view.bottom - kScrollBar, view.right - kScrollBar + 1, view.bottom},
            false, 0.1);
        view.right -= kScrollBar;
        view.bottom -= kScrollBar;
    }
    q.frame(view, vga::black);
    draw_paint_canvas(q, inset(view, 1));
}

// The lines of the text-mode session: a directory listing and a prompt waiting with its cursor.
std::vector<std::string> console_lines(int rows) {
    static constexpr std::array<std::string_view, 18> kNames = {
        "AUTORUN  BAT",       "CONFIG   SYS",       "SHELL    COM",       "DESKTOP  BMP",
        "GAMES        <DIR>", "TOOLS        <DIR>", "README   TXT",       "SETUP    EXE",
        "MOUSE    DRV",       "PAINT    EXE",       "LETTERS      <DIR>", "BUDGET   WK1",
        "NOTES    TXT",       "DRIVERS      <DIR>", "CLOCK    EXE",       "HIMEM    SYS",
        "REPORT   DOC",       "PHOTO    PCX"};
    std::vector<std::string> head = {"C:\\WORK>dir",
                                     "",
                                     " Volume in drive C is SYSTEM",
                                     " Directory of C:\\WORK",
                                     "",
                                     ".            <DIR>     03-14-92   9:41a",
                                     "..           <DIR>     03-14-92   9:41a"};
    const int listing = std::max(0, rows - static_cast<int>(head.size()) - 4);
    long total = 0;
    for (int i = 0; i < listing; ++i) {
        const std::string_view name = kNames[static_cast<size_t>(i) % kNames.size()];
        const uint32_t m = mix(static_cast<uint32_t>(i) * 31 + 7);
        std::string line(name);
        if (name.find("<DIR>") == std::string_view::npos) {
            const long size = 100 + static_cast<long>(m % 250000);
            total += size;
            std::string digits = std::to_string(size);
            line += std::string(std::max<size_t>(1, 11 - digits.size()), ' ') + digits;
        } else {
            line += "    ";
        }
        const int month = 1 + static_cast<int>(m >> 20) % 12;
        const int day = 1 + static_cast<int>(m >> 8) % 28;
        const int hour = 1 + static_cast<int>(m >> 4) % 12;
        const int minute = static_cast<int>(m >> 14) % 60;
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, " %02d-%02d-92  %2d:%02d%c", month, day, hour, minute,
                      (m & 1) ? 'p' : 'a');
        line += stamp;
        head.push_back(line);
    }
    head.push_back("   " + std::to_string(listing + 2) + " file(s)   " + std::to_string(total) +
                   " bytes");
    head.push_back("                 4866048 bytes free");
    head.push_back("");
    head.push_back("C:\\WORK>");
    return head;
}

constexpr int kConsoleCellWidth = 7;
constexpr int kConsoleCellHeight = 11;

void draw_console(Painter& p, const Rect& r) {
    const Rect client = draw_window(p, r, {"Console", false, {}, false});
    if (client.empty())
        return;
    Painter q = p.clipped(client);
    q.fill(client, vga::black);
    const int rows = (client.height() - 4) / kConsoleCellHeight;
    const std::vector<std::string> lines = console_lines(rows);
    // A full screen scrolls: the last lines stay in view, the prompt on the bottom row.
    const size_t first = lines.size() > static_cast<size_t>(std::max(rows, 0))
                             ? lines.size() - static_cast<size_t>(std::max(rows, 0))
                             : 0;
    int y = client.top + 3;
    for (size_t i = first; i < lines.size(); ++i, y += kConsoleCellHeight) {
        const Pixel colour = i == 0 ? vga::white : vga::silver;
        const int end = draw_text(q, client.left + 4, y, lines[i], colour, kConsoleCellWidth);
        if (i + 1 == lines.size())
            q.fill(end, y + kBaseRow + 1, kConsoleCellWidth - 1, 2, vga::white);
    }
}

// ---------------------------------------------------------------------------------------------
// 6. Layout and pixel scaling
// ---------------------------------------------------------------------------------------------

// The picture is laid out for a screen between about 640x480 and twice that; bigger screens get
// it drawn with whole-number fat pixels, as a low resolution looked on a big monitor.
constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;
// Height of the strip along the bottom that holds the minimised icons.
constexpr int kIconStrip = 64;

void draw_desktop(Surface& canvas) {
    Painter p(canvas, canvas.bounds());
    const Rect screen = canvas.bounds();
    p.fill(screen, vga::teal);
    const int strip = screen.height() >= 4 * kIconStrip ? kIconStrip : 0;
    const Rect area{0, 0, screen.width(), screen.height() - strip};

    draw_paint(p, part(area, 0.615, 0.035, 0.985, 0.56));
    draw_console(p, part(area, 0.50, 0.50, 0.965, 0.985));
    draw_program_manager(p, part(area, 0.015, 0.03, 0.60, 0.93));

    if (strip > 0) {
        int x = 24;
        for (size_t i = 0; i < kMinimisedIcons.size() && x + kIconSize + 20 <= screen.width();
             ++i, x += 84)
            draw_icon(p, x, area.bottom + 8, kMinimisedIcons[i], vga::white);
    }
}

// Enlarges `canvas` by `scale` in each direction and cuts it to width x height.
Surface enlarge(const Surface& canvas, int scale, int width, int height) {
    Surface out(width, height);
    for (int y = 0; y < height; ++y) {
        Pixel* row = out.row(y);
        if (y % scale != 0) {
            std::memcpy(row, out.row(y - 1), static_cast<size_t>(width) * sizeof(Pixel));
            continue;
        }
        const Pixel* in = canvas.row(y / scale);
        for (int x = 0; x < width; x += scale)
            std::fill(row + x, row + std::min(width, x + scale), in[x / scale]);
    }
    return out;
}

}  // namespace

Surface draw_builtin_desktop(int width, int height) {
    if (width <= 0 || height <= 0)
        return Surface(std::max(width, 0), std::max(height, 0));
    const int scale = std::max(1, std::min(width / kBaseWidth, height / kBaseHeight));
    Surface canvas((width + scale - 1) / scale, (height + scale - 1) / scale);
    draw_desktop(canvas);
    if (scale == 1)
        return canvas;
    return enlarge(canvas, scale, width, height);
}

}  // namespace win16::detail
