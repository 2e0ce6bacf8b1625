// Marks standing for text on the built-in desktop: each character a small made-up glyph of a few
// strokes, the same glyph for the same character everywhere, so labels and listings read as text
// without any font.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "desktop/builtin/desktop_painter.h"

namespace win16::detail::builtin {

// The height of a line of marks: 7 rows above the base line and 2 for descenders.
constexpr int kTextHeight = 9;
constexpr int kBaseRow = 6;

struct Glyph {
    int width = 0;
    std::array<uint8_t, kTextHeight> rows{};  // bit x set: column x is inked
};

// The glyph of a printable ASCII character; any other character is left blank, as a space.
const Glyph& glyph_for(char c);

// The width of `text` in marks, one column of space after each glyph but the last.
int text_width(std::string_view text);

// Draws `text` with the top of its tallest marks at y; `cell` > 0 sets a fixed advance, as on a
// text-mode screen. Returns the x after the last glyph.
int draw_text(DesktopPainter& p, int x, int y, std::string_view text, COLORREF colour,
              int cell = 0);

}  // namespace win16::detail::builtin
