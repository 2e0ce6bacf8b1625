// The interface font: the bitmap faces of one family, read with FreeType, and the choice of a
// face and of the metrics a program sees for what it asks for in a LOGFONT.
//
// The faces are the X11 bitmap Helvetica of Debian's xfonts-75dpi, the closest free match for the
// crisp interface fonts of the era: hand-tuned one-bit glyphs at fixed sizes, no grey edges.
// "System" is the bold face with the era's 16-pixel cell at every requested size, as the system
// font had one size; every other face name maps to the same family, chosen by height and weight.
#pragma once

#include <win16.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace win16::detail {

// One glyph as one bit a pixel, placed against the pen position on the baseline.
struct Glyph {
    int left = 0;  // columns from the pen to the glyph's first column
    int top = 0;   // rows from the baseline up to the glyph's first row
    int width = 0;
    int rows = 0;
    int advance = 0;           // how far the pen moves on
    std::vector<uint8_t> ink;  // width x rows, row by row; nonzero where the glyph is drawn

    bool ink_at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x] != 0; }
};

// A face at its one size, with a glyph for every byte of code page 1252. A byte the face has
// no character for gets the face's default glyph.
struct FontFace {
    std::filesystem::path path;
    int em = 0;  // the face's size in pixels
    int ascent = 0;
    int descent = 0;
    bool bold = false;
    bool loaded = false;  // glyphs are read on first use
    std::array<Glyph, 256> glyphs;
};

// What a font request comes to: a face and the metrics that GetTextMetrics reports.
struct TextFont {
    const FontFace* face = nullptr;
    int height = 0;  // the cell, ascent + descent
    int ascent = 0;  // from the top of the cell to the baseline
    int descent = 0;
    int internal_leading = 0;
    int average_width = 0;
    int max_width = 0;
    int weight = FW_NORMAL;

    const Glyph& glyph(uint8_t byte) const { return face->glyphs[byte]; }
    int advance(uint8_t byte) const { return face->glyphs[byte].advance; }
};

class FontLibrary {
  public:
    // The family's upright regular and bold faces as fontconfig knows them, wherever the system
    // keeps them: one folder's set (the 75-dpi one when there are more, as the sizes were chosen
    // for it), the file with the most characters for each size and weight. Empty without any.
    static std::vector<std::filesystem::path> fontconfig_faces();
    // Where Debian installs the faces, in the order they are preferred: the fallback when
    // fontconfig knows none.
    static std::vector<std::filesystem::path> debian_folders();
    // The family's face files in each folder, as Debian names them: one set for each folder.
    static std::vector<std::vector<std::filesystem::path>> faces_in(
        const std::vector<std::filesystem::path>& folders);
    // The package that brings them, for the message when none is found.
    static constexpr const char* kPackage = "xfonts-75dpi";

    // Reads the faces of the first of `sets` that has any, so that the sizes come from one set.
    // Returns null, with `error` saying where it looked and which package to install, when no
    // face of the family is there.
    static std::unique_ptr<FontLibrary> open(
        const std::vector<std::vector<std::filesystem::path>>& sets, std::string& error);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    TextFont realise(const LOGFONT& request);
    const std::vector<FontFace>& faces() const { return m_faces; }

  private:
    struct FreeType;
    explicit FontLibrary(std::unique_ptr<FreeType> freetype);
    void load_glyphs(FontFace& face);
    FontFace& choose(int em, bool bold);

    std::unique_ptr<FreeType> m_freetype;
    std::vector<FontFace> m_faces;  // smallest first
};

// The library that the text calls use, opened from the Debian folders on first use. When no
// face is found it says so in one line on stderr, naming the package, and ends the process with
// a nonzero code: no dialog can be shown without a font. A host may call it at start-up to fail
// there instead.
FontLibrary& interface_fonts();

}  // namespace win16::detail
