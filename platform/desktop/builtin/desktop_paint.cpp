// The paint program on the built-in desktop: tool buttons, line widths, a palette of solid and
// dithered colours, and a picture of shapes being painted, with scroll bars.
#include <algorithm>
#include <array>
#include <cstdint>

#include "desktop/builtin/desktop_chrome.h"
#include "desktop/builtin/desktop_glyphs.h"
#include "desktop/builtin/desktop_windows.h"

namespace win16::detail::builtin {

namespace {

// A tool button of the paint program, with a small picture of what the tool draws.
void draw_paint_tool(DesktopPainter& p, const Rect& b, int tool, bool selected) {
    if (selected) {
        p.fill(b, VGA_GREY);
        p.bevel(b, VGA_BLACK, VGA_SILVER);
    } else {
        draw_button(p, b);
    }
    const int x = b.left + 4;
    const int y = b.top + 4;
    const int w = b.width() - 8;
    const int h = b.height() - 8;
    const COLORREF ink = selected ? VGA_WHITE : VGA_BLACK;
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
            p.box(rect_at(x + 1, y + 2, w - 2, h - 3), VGA_WHITE, ink);
            break;
        case 5:  // fill
            p.triangle(x, y + h / 2, x + w / 2, y, x + w, y + h / 2, ink);
            p.fill(x + w - 2, y + h / 2, 2, h / 2, VGA_BLUE);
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
            p.box(rect_at(x, y + 1, w, h - 1), VGA_GREY, ink);
            break;
        default:  // ellipse
            p.ellipse_outline(x + w / 2, y + h / 2, w / 2, h / 2, ink);
            break;
    }
}

// The colours in the paint program's palette: pure VGA colours and a few dithered mixtures.
struct Swatch {
    COLORREF a;
    COLORREF b;
};
constexpr std::array<Swatch, 28> kSwatches = {{
    {VGA_BLACK, VGA_BLACK},     {VGA_GREY, VGA_GREY},     {VGA_MAROON, VGA_MAROON},
    {VGA_OLIVE, VGA_OLIVE},     {VGA_GREEN, VGA_GREEN},   {VGA_TEAL, VGA_TEAL},
    {VGA_NAVY, VGA_NAVY},       {VGA_PURPLE, VGA_PURPLE}, {VGA_OLIVE, VGA_YELLOW},
    {VGA_GREEN, VGA_TEAL},      {VGA_BLUE, VGA_CYAN},     {VGA_NAVY, VGA_BLUE},
    {VGA_PURPLE, VGA_BLUE},     {VGA_MAROON, VGA_RED},    {VGA_WHITE, VGA_WHITE},
    {VGA_SILVER, VGA_SILVER},   {VGA_RED, VGA_RED},       {VGA_YELLOW, VGA_YELLOW},
    {VGA_LIME, VGA_LIME},       {VGA_CYAN, VGA_CYAN},     {VGA_BLUE, VGA_BLUE},
    {VGA_MAGENTA, VGA_MAGENTA}, {VGA_YELLOW, VGA_WHITE},  {VGA_LIME, VGA_WHITE},
    {VGA_CYAN, VGA_WHITE},      {VGA_SILVER, VGA_BLUE},   {VGA_MAGENTA, VGA_WHITE},
    {VGA_RED, VGA_YELLOW},
}};

// The picture being painted: coloured shapes laid out relative to the canvas.
void draw_paint_canvas(DesktopPainter& p, const Rect& c) {
    DesktopPainter q = p.clipped(c);
    q.fill(c, VGA_WHITE);
    const int w = c.width();
    const int h = c.height();
    const int unit = std::max(1, std::min(w, h));
    auto X = [&](double f) { return c.left + static_cast<int>(w * f); };
    auto Y = [&](double f) { return c.top + static_cast<int>(h * f); };
    // A dithered purple square behind everything.
    q.checker({X(0.70), Y(0.06), X(0.95), Y(0.36)}, VGA_PURPLE, VGA_WHITE);
    q.frame({X(0.70), Y(0.06), X(0.95), Y(0.36)}, VGA_BLACK);
    // Blue rectangle with a black outline.
    q.box({X(0.05), Y(0.08), X(0.36), Y(0.50)}, VGA_BLUE, VGA_BLACK);
    q.box({X(0.09), Y(0.14), X(0.20), Y(0.28)}, VGA_YELLOW, VGA_BLACK);
    // Red disc, overlapping it.
    q.disc(X(0.48), Y(0.34), unit * 22 / 100, VGA_BLACK);
    q.disc(X(0.48), Y(0.34), unit * 22 / 100 - 1, VGA_RED);
    // Cyan ring.
    q.ellipse_outline(X(0.30), Y(0.62), unit * 14 / 100, unit * 14 / 100, VGA_CYAN, 3);
    // Yellow triangle with a black outline.
    const int tx0 = X(0.06), ty0 = Y(0.94), tx1 = X(0.26), ty1 = Y(0.50), tx2 = X(0.46),
              ty2 = Y(0.94);
    q.triangle(tx0, ty0, tx1, ty1, tx2, ty2, VGA_YELLOW);
    q.triangle_outline(tx0, ty0, tx1, ty1, tx2, ty2, VGA_BLACK);
    // Green ellipse.
    q.ellipse(X(0.76), Y(0.70), w * 17 / 100, h * 17 / 100, VGA_GREEN);
    q.ellipse_outline(X(0.76), Y(0.70), w * 17 / 100, h * 17 / 100, VGA_BLACK, 2);
    q.ellipse(X(0.72), Y(0.64), w * 4 / 100, h * 4 / 100, VGA_LIME);
    // A magenta zigzag drawn with the brush.
    const int steps = 6;
    for (int i = 0; i < steps; ++i) {
        const double f0 = 0.42 + 0.5 * i / steps;
        const double f1 = 0.42 + 0.5 * (i + 1) / steps;
        q.thick_line(X(f0), Y(i % 2 ? 0.50 : 0.58), X(f1), Y(i % 2 ? 0.58 : 0.50), 3, VGA_MAGENTA);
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
            q.dot(sx + dx, sy + dy, VGA_NAVY);
    }
    draw_text(q, X(0.56), Y(0.12), "Hello there", VGA_BLACK);
    draw_text(q, X(0.56), Y(0.12) + 12, "from paint", VGA_MAROON);
}

}  // namespace

void draw_paint(DesktopPainter& p, const Rect& r, std::string_view title, bool active) {
    const Rect client = draw_window(p, r, {title, active, "File|Edit|View|Text|Pick|Options|Help"});
    if (client.empty())
        return;
    DesktopPainter q = p.clipped(client);
    q.fill(client, VGA_SILVER);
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
        q.box(widths, VGA_WHITE, VGA_BLACK);
        int y = widths.top + 5;
        for (int thickness = 1; thickness <= 5; ++thickness, y += thickness + 3)
            q.fill(widths.left + 6, y, widths.width() - 12, thickness, VGA_BLACK);
        q.frame(rect_at(widths.left + 2, widths.top + 3, widths.width() - 4, 5), VGA_BLACK);
    }
    // The palette along the bottom: current colours, then the swatches in two rows.
    if (palette_height > 0) {
        const Rect bar{client.left, client.bottom - palette_height, client.right, client.bottom};
        q.hline(bar.left, bar.top, bar.width(), VGA_BLACK);
        const Rect current = rect_at(bar.left + 4, bar.top + 4, 28, 28);
        q.box(current, VGA_WHITE, VGA_BLACK);
        q.box(rect_at(current.left + 7, current.top + 7, 14, 14), VGA_RED, VGA_BLACK);
        for (size_t i = 0; i < kSwatches.size(); ++i) {
            const Rect s = rect_at(current.right + 6 + static_cast<int>(i % 14) * 15,
                                   bar.top + 4 + static_cast<int>(i / 14) * 15, 14, 14);
            if (s.right > bar.right - 2)
                continue;
            q.checker(s, kSwatches[i].a, kSwatches[i].b);
            q.frame(s, VGA_BLACK);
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
    q.frame(view, VGA_BLACK);
    draw_paint_canvas(q, inset(view, 1));
}

}  // namespace win16::detail::builtin
