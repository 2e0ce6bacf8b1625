// Where DrawText and TextOut put each character: lines broken at line feeds and, on request, at
// blanks; tabs expanded on request; '&' prefixes turned into underlined characters.
#pragma once

#include <win16.h>

#include <string_view>
#include <vector>

#include "gdi/text/font_library.h"

namespace win16::detail {

struct PlacedChar {
    int x = 0;  // from the start of the line
    uint8_t byte = 0;
    bool underline = false;
};

struct TextLine {
    std::vector<PlacedChar> chars;  // an expanded tab leaves a gap, not a character
    int width = 0;                  // to the end of the last character or gap
};

// Lays `text` out as DrawText does with `format` (the DT_ flags that shape lines:
// DT_SINGLELINE, DT_WORDBREAK, DT_EXPANDTABS, DT_NOPREFIX) for a rectangle `width` pixels wide.
// Without DT_SINGLELINE a line feed, a carriage return or the pair ends a line; a break at the
// very end starts no further line, and an empty text has no lines. With DT_WORDBREAK a line also
// ends before a word that would cross the right edge, and the blanks at that break are dropped;
// a word wider than the rectangle stays whole on a line of its own. Tab stops are every eight
// average character widths.
std::vector<TextLine> layout_text(std::string_view text, UINT format, int width,
                                  const TextFont& font);

}  // namespace win16::detail
