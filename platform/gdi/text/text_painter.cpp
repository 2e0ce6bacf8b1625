// Painting glyphs.
#include "gdi/text/text_painter.h"

namespace win16::detail {

namespace {

void paint_glyph(const Target& target, const Glyph& glyph, int pen_x, int baseline,
                 const Rect& cell, Pixel colour) {
    const int left = pen_x + glyph.left;
    const int top = baseline - glyph.top;
    const Rect ink = Rect{left, top, left + glyph.width, top + glyph.rows}.intersect(cell);
    if (ink.empty())
        return;
    for (const Rect& clip : target.clips) {
        const Rect area = ink.intersect(clip).intersect(target.surface->bounds());
        for (int y = area.top; y < area.bottom; ++y) {
            Pixel* row = target.surface->row(y);
            for (int x = area.left; x < area.right; ++x)
                if (glyph.ink_at(x - left, y - top))
                    row[x] = colour;
        }
    }
}

}  // namespace

Rect paint_line(const Target& target, const TextFont& font, const TextLine& line, int x, int y,
                Pixel colour, std::optional<Pixel> background, const Rect& limit) {
    const Rect cell = Rect{x, y, x + line.width, y + font.height}.intersect(limit);
    if (cell.empty())
        return cell;
    if (background)
        for (const Rect& clip : target.clips) fill_rect(*target.surface, cell, *background, clip);
    const int baseline = y + font.ascent;
    // The underline sits a row below the baseline when the font has room for it.
    const int underline = font.descent >= 2 ? baseline + 1 : baseline;
    for (const PlacedChar& placed : line.chars) {
        const int pen = x + placed.x;
        const Glyph& glyph = font.glyph(placed.byte);
        const Rect own = Rect{pen, y, pen + glyph.advance, y + font.height}.intersect(cell);
        paint_glyph(target, glyph, pen, baseline, own, colour);
        if (placed.underline) {
            const Rect bar =
                Rect{pen, underline, pen + glyph.advance, underline + 1}.intersect(own);
            for (const Rect& clip : target.clips) fill_rect(*target.surface, bar, colour, clip);
        }
    }
    note_change(target, cell);
    return cell;
}

}  // namespace win16::detail
