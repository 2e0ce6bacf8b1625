// The built-in desktop's glyphs, as data, and text drawn with them.
#include "desktop/builtin/desktop_glyphs.h"

namespace win16::detail::builtin {

namespace {

// The glyphs of the printable characters, twelve to a band, from the space up. In a band the
// first row names each glyph's character and the rows below draw it, in a cell 7 columns wide:
// '#' is inked, '.' is blank within the glyph's width and ' ' is beyond it. The first band begins
// with the space, whose name is blank.
constexpr int kCellWidth = 7;
using GlyphBand = std::array<std::string_view, 1 + kTextHeight>;

constexpr GlyphBand kBands[] = {
    {R"(       !      "      #      $      %      &      '      (      )      *      +)",
     R"(..     #      ####   #...   #..#   ####   ####   ####   .#     #.     #...   ####)",
     R"(..     #      #...   #...   #..#   ..#.   ..#.   ..#.   #.     .#     #...   ..#.)",
     R"(..     #      #...   #...   #..#   ..#.   ..#.   ..#.   #.     .#     #...   ..#.)",
     R"(..     #      ####   #...   ####   ..#.   ..#.   ..#.   #.     .#     #...   ..#.)",
     R"(..     #      #...   #...   #..#   ..#.   ..#.   ..#.   #.     .#     #...   ..#.)",
     R"(..     .      #...   #...   #..#   ..#.   ..#.   ..#.   #.     .#     #...   ..#.)",
     R"(..     #      #...   ####   #..#   ..#.   ..#.   ..#.   .#     #.     ####   ..#.)",
     R"(..     .      ....   ....   ....   ....   ....   ....   ..     ..     ....   ....)",
     R"(..     .      ....   ....   ....   ....   ....   ....   ..     ..     ....   ....)"},
    {R"(,      -      .      /      0      1      2      3      4      5      6      7)",
     R"(.      ...    .      ...#   ####   .#     ####   ####   #..#   ####   ####   ####)",
     R"(.      ...    .      ...#   #..#   ##     #..#   #..#   #..#   #..#   ...#   #..#)",
     R"(.      ...    .      ..#.   #..#   .#     #..#   #..#   #..#   #..#   ...#   #..#)",
     R"(.      ###    .      ..#.   #..#   .#     ####   ####   ####   #..#   ####   ####)",
     R"(.      ...    .      .#..   #..#   .#     #..#   #..#   #..#   #..#   ...#   #..#)",
     R"(.      ...    .      .#..   #..#   .#     #..#   #..#   #..#   #..#   ...#   #..#)",
     R"(#      ...    #      #...   ####   .#     #..#   ####   #..#   #..#   ####   ####)",
     R"(#      ...    .      ....   ....   ..     ....   ....   ....   ....   ....   ....)",
     R"(.      ...    .      ....   ....   ..     ....   ....   ....   ....   ....   ....)"},
    {R"(8      9      :      ;      <      =      >      ?      @      A      B      C)",
     R"(####   ####   .      ####   ...    #..#   ...    ####   ####   #..#   ####   ####)",
     R"(#..#   #...   .      ...#   ..#    #..#   #..    ....   ...#   #..#   #...   ....)",
     R"(#..#   #...   #      ...#   .#.    #..#   .#.    ....   ...#   #..#   #...   ....)",
     R"(####   ####   .      ####   #..    ####   ..#    ####   ####   ####   #...   ####)",
     R"(#..#   #...   .      ...#   .#.    #..#   .#.    ....   ...#   #..#   #...   ....)",
     R"(#..#   #...   .      ...#   ..#    #..#   #..    ....   ...#   #..#   #...   ....)",
     R"(#..#   ####   #      ####   ...    #..#   ...    ####   ####   #..#   ####   ####)",
     R"(....   ....   .      ....   ...    ....   ...    ....   ....   ....   ....   ....)",
     R"(....   ....   .      ....   ...    ....   ...    ....   ....   ....   ....   ....)"},
    {R"(D      E      F      G      H      I      J      K      L      M      N      O)",
     R"(#..#   ####   ####   #..#   ####   #      ####   ####   #..#   #####  ####   ####)",
     R"(#..#   #..#   #..#   #..#   #..#   #      ...#   #...   #..#   #.#.#  ...#   #..#)",
     R"(#..#   #..#   #..#   #..#   #..#   #      ...#   #...   #..#   #.#.#  ...#   #..#)",
     R"(#..#   #..#   ####   #..#   #..#   #      ####   #...   ####   #.#.#  ####   #..#)",
     R"(#..#   #..#   #..#   #..#   #..#   #      ...#   #...   #..#   #.#.#  ...#   #..#)",
     R"(#..#   #..#   #..#   #..#   #..#   #      ...#   #...   #..#   #.#.#  ...#   #..#)",
     R"(####   ####   ####   ####   ####   #      ####   ####   #..#   #.#.#  ####   ####)",
     R"(....   ....   ....   ....   ....   .      ....   ....   ....   .....  ....   ....)",
     R"(....   ....   ....   ....   ....   .      ....   ....   ....   .....  ....   ....)"},
    {R"(P      Q      R      S      T      U      V      W      X      Y      Z      [)",
     R"(#..#   ####   ####   ####   ####   ####   ####   #.#.#  ####   #..#   ####   ##)",
     R"(#..#   ....   ....   ...#   ...#   ...#   ...#   #.#.#  #..#   #..#   ...#   #.)",
     R"(#..#   ....   ....   ...#   ...#   ...#   ...#   #.#.#  #..#   #..#   ...#   #.)",
     R"(#..#   ####   ####   ####   ####   ####   ####   #.#.#  #..#   #..#   ####   #.)",
     R"(#..#   ....   ....   ...#   ...#   ...#   ...#   #.#.#  #..#   #..#   ...#   #.)",
     R"(#..#   ....   ....   ...#   ...#   ...#   ...#   #.#.#  #..#   #..#   ...#   #.)",
     R"(####   ####   ####   ####   ####   ####   ####   #####  ####   ####   ####   ##)",
     R"(....   ....   ....   ....   ....   ....   ....   .....  ....   ....   ....   ..)",
     R"(....   ....   ....   ....   ....   ....   ....   .....  ....   ....   ....   ..)"},
    {R"(\      ]      ^      _      `      a      b      c      d      e      f      g)",
     R"(#...   ##     ####   .....  ####   ....   #...   ....   ...#   ....   .#.    ....)",
     R"(#...   .#     #...   .....  #..#   ....   #...   ....   ...#   ....   .#.    ....)",
     R"(.#..   .#     #...   .....  #..#   ....   ####   ####   #..#   ####   ###    #..#)",
     R"(.#..   .#     ####   .....  ####   #...   #...   #..#   #...   #..#   .#.    #..#)",
     R"(..#.   .#     #...   .....  #..#   #...   ####   #..#   #...   ####   .#.    ####)",
     R"(..#.   .#     #...   .....  #..#   #...   #...   #..#   #...   #..#   .#.    #..#)",
     R"(...#   ##     ####   .....  #..#   ####   #...   #..#   ####   #..#   .#.    #..#)",
     R"(....   ..     ....   .....  ....   ....   ....   ....   ....   ....   ...    ...#)",
     R"(....   ..     ....   #####  ....   ....   ....   ....   ....   ....   ...    ####)"},
    {R"(h      i      j      k      l      m      n      o      p      q      r      s)",
     R"(#...   #      #      #...   #      .....  ....   ....   ....   ....   ....   ....)",
     R"(#...   .      .      #...   #      .....  ....   ....   ....   ....   ....   ....)",
     R"(####   #      #      .##.   #      #####  ....   ####   #..#   ####   .##.   ####)",
     R"(....   #      #      #..#   #      #.#.#  #...   ...#   #..#   ...#   ....   #..#)",
     R"(####   #      #      ####   #      #.#.#  #...   ####   ####   ####   ####   ####)",
     R"(....   #      #      #..#   #      #.#.#  #...   ...#   #..#   ...#   ....   #..#)",
     R"(.##.   #      #      #..#   #      #.#.#  .##.   .##.   ....   ####   .##.   ####)",
     R"(....   .      #      ....   .      .....  ....   ....   #...   ...#   ....   ....)",
     R"(....   .      #      ....   .      .....  ....   ....   #...   ####   ....   ....)"},
    {R"(t      u      v      w      x      y      z      {      |      }      ~)",
     R"(...    ....   ....   .....  ....   ....   ....   ####   #      ####   ####)",
     R"(.#.    ....   ....   .....  ....   ....   ....   #...   #      #..#   #..#)",
     R"(###    ####   ####   #.#.#  ####   ####   ####   #...   #      #..#   #..#)",
     R"(.#.    #..#   #..#   #.#.#  ..#.   ..#.   ...#   #...   #      #..#   ####)",
     R"(.#.    ####   ####   #.#.#  ..#.   ..#.   ####   #...   #      #..#   #..#)",
     R"(.#.    #..#   #..#   #.#.#  ..#.   ..#.   ...#   #...   #      #..#   #..#)",
     R"(.#.    #..#   ####   #####  ..#.   ..#.   .##.   ####   #      ####   ####)",
     R"(...    ....   ....   .....  ....   ...#   ....   ....   .      ....   ....)",
     R"(...    ....   ....   .....  ....   ####   ....   ....   .      ....   ....)"},
};

constexpr char kFirstGlyph = ' ';
constexpr char kLastGlyph = '~';
constexpr size_t kGlyphCount = kLastGlyph - kFirstGlyph + 1;
using GlyphTable = std::array<Glyph, kGlyphCount>;

// Reads the bands while compiling; a band that names a character twice or leaves one out, or a
// glyph whose rows differ in width, stops the build.
constexpr GlyphTable read_bands() {
    GlyphTable table{};
    std::array<bool, kGlyphCount> named{};
    for (const GlyphBand& band : kBands) {
        const std::string_view names = band[0];
        for (size_t cell = 0; cell * kCellWidth < names.size(); ++cell) {
            const size_t left = cell * kCellWidth;
            const char c = names[left];
            if (c < kFirstGlyph || c > kLastGlyph || named[static_cast<size_t>(c - kFirstGlyph)])
                throw "a glyph band names a character that is not printable or already drawn";
            named[static_cast<size_t>(c - kFirstGlyph)] = true;
            Glyph& glyph = table[static_cast<size_t>(c - kFirstGlyph)];
            for (int row = 0; row < kTextHeight; ++row) {
                const std::string_view line = band[static_cast<size_t>(row) + 1];
                int width = 0;
                while (width < kCellWidth && left + width < line.size() &&
                       line[left + width] != ' ') {
                    if (line[left + width] == '#')
                        glyph.rows[static_cast<size_t>(row)] |= static_cast<uint8_t>(1u << width);
                    ++width;
                }
                if (row > 0 && width != glyph.width)
                    throw "a glyph's rows differ in width";
                glyph.width = width;
            }
        }
    }
    for (bool is_named : named)
        if (!is_named)
            throw "a printable character has no glyph";
    return table;
}

constexpr GlyphTable kGlyphs = read_bands();

}  // namespace

const Glyph& glyph_for(char c) {
    if (c < kFirstGlyph || c > kLastGlyph)
        c = ' ';
    return kGlyphs[static_cast<size_t>(c - kFirstGlyph)];
}

int text_width(std::string_view text) {
    int width = 0;
    for (char c : text) width += glyph_for(c).width + 1;
    return width > 0 ? width - 1 : 0;
}

int draw_text(DesktopPainter& p, int x, int y, std::string_view text, COLORREF colour, int cell) {
    for (char c : text) {
        const Glyph& g = glyph_for(c);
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

}  // namespace win16::detail::builtin
