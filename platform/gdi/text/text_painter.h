// Drawing laid-out lines of text onto a context's target, one bit a pixel: a glyph's pixels take
// the text colour and every other pixel keeps its value, unless the cell is filled first.
#pragma once

#include <optional>

#include "gdi/draw_target.h"
#include "gdi/text/text_layout.h"

namespace win16::detail {

// Paints `line` with the top-left corner of its cell at (x, y), surface coordinates. Nothing is
// drawn outside `limit` or the target's clipping, and each character stays inside its own cell
// (its advance across, the font's height down), as the era's bitmap fonts did. With a
// background colour the line's cell is filled with it first. Underlined characters get a line
// one row below the baseline, across their advance. Returns the cell, clipped to `limit`.
Rect paint_line(const Target& target, const TextFont& font, const TextLine& line, int x, int y,
                Pixel colour, std::optional<Pixel> background, const Rect& limit);

// A limit that clips nothing.
constexpr Rect kNoLimit{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

}  // namespace win16::detail
