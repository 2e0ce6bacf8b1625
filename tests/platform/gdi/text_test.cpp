// Text through the API: the interface font's metrics, TextOut in both background modes, the
// characters of code page 1252, DrawText's layouts against a model built from TextOut and
// GetTextExtent, clipping to a window's visible part, and the system colours.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi_objects.h"
#include "gdi/text/font_library.h"
#include "support/headless_run.h"
#include "tests/platform/gdi/make_font.h"
#include "tests/platform/gdi/paper.h"

using namespace morvelle::testing;
using win16::detail::Rect;

namespace {

// Surface pixels keep red in the top of their 24 bits, while RGB() puts it in the low byte.
// RGB(255, 0, 0) is therefore 0x0000FF as a COLORREF but has to reach the surface as 0xFF0000.
constexpr Pixel kRed = 0xFF0000;
constexpr Pixel kGreen = 0x00FF00;

// Starts from a zeroed structure, so a failed call is reported here and then shows up as zero
// metrics in the caller's own checks.
TEXTMETRIC metrics_of(HDC dc) {
    TEXTMETRIC tm{};
    EXPECT_TRUE(GetTextMetrics(dc, &tm));
    return tm;
}

// GetTextExtent packs the width in the low word and the height in the high word. Only the width is
// kept here; the tests that need the height read HIWORD themselves.
int extent(HDC dc, const std::string& text) {
    return LOWORD(GetTextExtent(dc, text.c_str(), static_cast<int>(text.size())));
}

// --- Metrics ---------------------------------------------------------------------------------

struct MetricsCase {
    const char* face;
    // Negative asks for a character height without the internal leading, positive for the whole
    // cell. That is why -11 and 13 are both expected to give the 13-pixel cell.
    int height;
    int weight;
    int want_height;
    int want_average;  // 0: not checked
    // This can differ from the weight asked for: the System cases request FW_NORMAL and must be
    // told FW_BOLD.
    int want_weight;
};

class DialogFontTest : public PaperFixture, public ::testing::WithParamInterface<MetricsCase> {};

// The dialog manager turns these into dialog units, so they must be what the era's fonts had:
// a 13-pixel cell 6 pixels wide on average for 8-point MS Sans Serif, 16 pixels for System.
TEST_P(DialogFontTest, HasTheErasMetrics) {
    const MetricsCase& c = GetParam();
    HFONT font = make_font(c.face, c.height, c.weight);
    // The previous font is kept so that it can go back before the new one is deleted; a GDI object
    // must not be deleted while a context has it selected.
    HGDIOBJ old = SelectObject(paper.dc, font);
    TEXTMETRIC tm = metrics_of(paper.dc);
    EXPECT_EQ(tm.tmHeight, c.want_height);
    if (c.want_average) {
        EXPECT_EQ(tm.tmAveCharWidth, c.want_average);
    }
    EXPECT_EQ(tm.tmWeight, c.want_weight);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    SelectObject(paper.dc, old);
    DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(
    EightPoint, DialogFontTest,
    ::testing::Values(MetricsCase{"MS Sans Serif", -11, FW_NORMAL, 13, 6, FW_NORMAL},
                      MetricsCase{"Helv", -11, FW_NORMAL, 13, 6, FW_NORMAL},
                      MetricsCase{"ms sans serif", 13, FW_NORMAL, 13, 6, FW_NORMAL},
                      MetricsCase{"MS Sans Serif", -11, FW_BOLD, 13, 6, FW_BOLD},
                      MetricsCase{"System", -11, FW_NORMAL, 16, 0, FW_BOLD},
                      MetricsCase{"System", 0, FW_NORMAL, 16, 0, FW_BOLD}));

// The first check relies on nothing having been selected yet, so it has to stay ahead of the
// SelectObject call.
TEST_F(PaperFixture, StockFontsAreTheSystemAndTheDialogFont) {
    EXPECT_EQ(metrics_of(paper.dc).tmHeight, 16) << "a new context has the system font";
    SelectObject(paper.dc, GetStockObject(ANSI_VAR_FONT));
    TEXTMETRIC tm = metrics_of(paper.dc);
    EXPECT_EQ(tm.tmHeight, 13);
    // Ascent and descent add up to the cell, 11 + 2 = 13. Taking the internal leading away, 13 - 2
    // = 11, gives the size that a request for -11 names.
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmDescent, 2);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
}

// Walks the sizes from 6 to 40 and checks relations between the metrics instead of fixed numbers,
// so it does not depend on which sizes the face really offers.
TEST_F(PaperFixture, MetricsHangTogetherAtEverySize) {
    int previous_height = 0;
    for (int em = 6; em <= 40; ++em) {
        HFONT font = make_font("MS Sans Serif", -em);
        HGDIOBJ old = SelectObject(paper.dc, font);
        TEXTMETRIC tm = metrics_of(paper.dc);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << em;
        // Equality is allowed because neighbouring requests may be answered with the same real
        // size. The first round compares with 0.
        EXPECT_GE(tm.tmHeight, previous_height) << "a larger size is never smaller: " << em;
        EXPECT_GE(tm.tmInternalLeading, 0) << em;
        EXPECT_GT(tm.tmAveCharWidth, 0) << em;
        EXPECT_LE(tm.tmAveCharWidth, tm.tmMaxCharWidth) << em;
        // The height of an extent is that of the font's cell, whichever letters are measured.
        EXPECT_EQ(HIWORD(GetTextExtent(paper.dc, "Wg", 2)), tm.tmHeight) << em;
        previous_height = tm.tmHeight;

        // Asking again for the size the metrics report gives the same font back.
        HFONT again = make_font("MS Sans Serif", -(tm.tmHeight - tm.tmInternalLeading));
        // Selecting the second font also releases the first one from the context. Once the old
        // font is back, neither is selected and both can be deleted.
        SelectObject(paper.dc, again);
        EXPECT_EQ(metrics_of(paper.dc).tmHeight, tm.tmHeight) << em;
        SelectObject(paper.dc, old);
        DeleteObject(font);
        DeleteObject(again);
    }
}

TEST_F(PaperFixture, BoldDrawsMoreInkThanRegular) {
    // Takes ownership of the font it is given and deletes it, so each call needs a freshly made
    // one. Transparent mode leaves the paper white around the glyphs, and the black count is then
    // the ink alone.
    auto ink_of = [&](HFONT font) {
        paper.fill(kWhite);
        HGDIOBJ old = SelectObject(paper.dc, font);
        SetBkMode(paper.dc, TRANSPARENT);
        TextOut(paper.dc, 2, 2, "Change Password", 15);
        SelectObject(paper.dc, old);
        DeleteObject(font);
        return paper.count(kBlack);
    };
    const int regular = ink_of(make_font("MS Sans Serif", -11));
    const int bold = ink_of(make_font("MS Sans Serif", -11, FW_BOLD));
    EXPECT_GT(regular, 40);
    // Bold has to add more than a quarter: with 100 regular pixels, 126 would pass and 125 would
    // not.
    EXPECT_GT(bold, regular * 5 / 4);
}

TEST_F(PaperFixture, ExtentIsTheSumOfTheCharactersExtents) {
    SelectObject(paper.dc, GetStockObject(ANSI_VAR_FONT));
    // A hex escape swallows as many hex digits as follow it, so each one here is followed by a
    // space or a letter beyond f. Putting a digit or one of a to f straight after an escape would
    // change the byte.
    const std::string text = "Caf\xE9 \x93quoted\x94 \x80 5 & more";
    // Adding up single characters works only if the font's extents contain no kerning and no extra
    // overhang per call, which is the property under test.
    int sum = 0;
    for (char c : text) sum += extent(paper.dc, std::string(1, c));
    EXPECT_EQ(extent(paper.dc, text), sum);
    // The count decides how much is measured, not the terminator: 3 characters of a longer string
    // measure like "abc".
    EXPECT_EQ(LOWORD(GetTextExtent(paper.dc, "abcdef", 3)), extent(paper.dc, "abc"));
    EXPECT_EQ(LOWORD(GetTextExtent(paper.dc, "", 0)), 0);
    EXPECT_GT(extent(paper.dc, "W"), extent(paper.dc, "i")) << "the font is proportional";
}

// --- TextOut ---------------------------------------------------------------------------------

TEST_F(PaperFixture, TransparentTextChangesOnlyGlyphPixelsInsideTheCell) {
    // A patterned ground shows any stray write, which plain white paper would hide if the write
    // were white. The clone is taken before the text so that each pixel can be compared with what
    // was there.
    paper.pattern();
    const Surface before = paper.surface().clone();
    SelectObject(paper.dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(paper.dc, TRANSPARENT);
    SetTextColor(paper.dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOut(paper.dc, 7, 5, "Password", 8));
    // Right and bottom are exclusive. With the 13-pixel font the cell covers rows 5 to 17.
    const Rect cell{7, 5, 7 + extent(paper.dc, "Password"), 5 + metrics_of(paper.dc).tmHeight};
    int ink = 0;
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) {
            Pixel now = paper.surface().pixel(x, y);
            if (now == before.pixel(x, y))
                continue;
            ASSERT_EQ(now, kRed) << x << "," << y;
            ASSERT_TRUE(cell.contains(x, y)) << x << "," << y;
            ++ink;
        }
    // Without a minimum, a TextOut that drew nothing would pass the loop above.
    EXPECT_GT(ink, 30);
}

TEST_F(PaperFixture, OpaqueTextFillsItsCellWithTheBackgroundColour) {
    paper.pattern();
    const Surface before = paper.surface().clone();
    SelectObject(paper.dc, GetStockObject(ANSI_VAR_FONT));
    // SetBkMode returns the mode it replaces, so this both checks the default and leaves the
    // context opaque.
    EXPECT_EQ(SetBkMode(paper.dc, OPAQUE), OPAQUE) << "contexts start opaque";
    SetBkColor(paper.dc, RGB(0, 255, 0));
    SetTextColor(paper.dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOut(paper.dc, 7, 5, "Password", 8));
    const Rect cell{7, 5, 7 + extent(paper.dc, "Password"), 5 + metrics_of(paper.dc).tmHeight};
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) {
            Pixel now = paper.surface().pixel(x, y);
            if (cell.contains(x, y))
                ASSERT_TRUE(now == kRed || now == kGreen) << x << "," << y;
            else
                ASSERT_EQ(now, before.pixel(x, y)) << x << "," << y;
        }
    EXPECT_GT(paper.count(kRed), 30);
    // Letters are thin, so more than half of the cell must have stayed background. The count runs
    // over the whole paper, but the loop has already shown that pixels outside the cell are
    // unchanged.
    EXPECT_GT(paper.count(kGreen), cell.width() * cell.height() / 2);
}

TEST_F(PaperFixture, TextIsItsCharactersSideBySide) {
    SelectObject(paper.dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(paper.dc, TRANSPARENT);
    // Pairs such as "Wa" and "fi" are ones that a layout engine might kern or join into a
    // ligature. Either would make the whole string differ from its separate characters.
    const std::string text = "Wave fij \xC5ngstr\xF6m";
    paper.fill(kWhite);
    TextOut(paper.dc, 3, 4, text.c_str(), static_cast<int>(text.size()));
    const Surface whole = paper.surface().clone();
    paper.fill(kWhite);
    int x = 3;
    for (char c : text) {
        // A single char has no terminator after it, so the count of 1 is what keeps TextOut from
        // reading further.
        TextOut(paper.dc, x, 4, &c, 1);
        x += extent(paper.dc, std::string(1, c));
    }
    EXPECT_TRUE(paper.surface() == whole);
}

// The characters of code page 1252 drawn as the face draws their Unicode characters, rendered
// here with FreeType straight from the face's file.
TEST_F(PaperFixture, BytesDrawTheirCodePage1252Characters) {
    struct Char {
        uint8_t byte;
        char32_t unicode;
    };
    // From 0x80 to 0x9F the code page departs from Latin-1, so those bytes need their Unicode
    // values spelt out. Bytes from 0xA0 up have the same number in both, as 0xE9 shows.
    const Char chars[] = {{'A', U'A'},    {0x80, 0x20AC}, {0x8A, 0x0160}, {0x8C, 0x0152},
                          {0x93, 0x201C}, {0x94, 0x201D}, {0x96, 0x2013}, {0x99, 0x2122},
                          {0x9F, 0x0178}, {0xA9, 0x00A9}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    SelectObject(paper.dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(paper.dc, TRANSPARENT);
    const TEXTMETRIC tm = metrics_of(paper.dc);
    // The same size as the dialog font is realised through the font library to learn which file
    // the face comes from. FreeType then opens that file independently of the drawing code.
    LOGFONT dialog{};
    dialog.lfHeight = -11;
    const auto face = win16::detail::interface_fonts().realise(dialog).face;

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face ft;
    ASSERT_EQ(FT_New_Face(library, face->path.c_str(), 0, &ft), 0);
    // Picks the first bitmap size embedded in the file instead of scaling an outline, so the
    // reference pixels are the face's own.
    FT_Select_Size(ft, 0);
    for (const Char& c : chars) {
        paper.fill(kWhite);
        const char byte = static_cast<char>(c.byte);
        TextOut(paper.dc, 10, 10, &byte, 1);
        Surface expected(paper.width(), paper.height());
        std::fill_n(expected.data(), expected.pixel_count(), kWhite);
        // The mono target renders one bit per pixel, the layout that the bit test below expects.
        ASSERT_EQ(FT_Load_Char(ft, c.unicode, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_Bitmap& bitmap = ft->glyph->bitmap;
        // A character stays inside its cell: its advance across, the font's height down.
        const Rect cell{10, 10, 10 + static_cast<int>(ft->glyph->advance.x >> 6), 10 + tm.tmHeight};
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col) {
                // FreeType places a glyph relative to the pen and the baseline. bitmap_left counts
                // rightwards from the pen; bitmap_top counts upwards from the baseline, which lies
                // tmAscent below the top of the cell. With an ascent of 11 the baseline is at y =
                // 21, and a bitmap_top of 9 starts the glyph at y = 12.
                const int x = 10 + ft->glyph->bitmap_left + static_cast<int>(col);
                const int y = 10 + tm.tmAscent - ft->glyph->bitmap_top + static_cast<int>(row);
                // Rows are pitch bytes apart, and within a byte the leftmost pixel is the highest
                // bit. Column 10 is in byte 1, bit 7 - 2 = 5.
                if ((bitmap.buffer[row * bitmap.pitch + col / 8] >> (7 - col % 8)) & 1 &&
                    cell.contains(x, y))
                    expected.set_pixel(x, y, kBlack);
            }
        EXPECT_TRUE(paper.surface() == expected) << "byte 0x" << std::hex << int{c.byte};
        // The advance is in 26.6 fixed point, so shifting by 6 turns it into whole pixels.
        EXPECT_EQ(extent(paper.dc, std::string(1, byte)), ft->glyph->advance.x >> 6);
    }
    FT_Done_Face(ft);
    FT_Done_FreeType(library);

    // The bytes the code page leaves undefined all show the face's default character.
    auto picture_of = [&](char byte) {
        paper.fill(kWhite);
        TextOut(paper.dc, 10, 10, &byte, 1);
        return paper.surface().clone();
    };
    const Surface undefined = picture_of('\x81');
    EXPECT_TRUE(picture_of('\x8D') == undefined);
    EXPECT_TRUE(picture_of('\x9D') == undefined);
    // A byte that does have a character must look different; otherwise a font that drew the
    // default character for everything would satisfy the checks above.
    EXPECT_FALSE(picture_of('\x80') == undefined);
}

// --- DrawText --------------------------------------------------------------------------------

struct DrawCase {
    const char* name;
    std::string text;
    // DT_ flags handed to DrawText as they stand; the model reads the same flags to place and clip
    // its lines.
    UINT format;
    std::string fit;  // the rectangle is as wide as this text, plus `slack`
    // Extra pixels beyond the width of `fit`. Zero makes the rectangle exactly as wide as that
    // text, which tests the limit of what still fits.
    int slack;
    std::vector<std::string> lines;  // what each line shows; '_' marks an underlined character
    // 40 pixels hold three lines of the 13-pixel font, 39 in all. Cases with more lines, or that
    // want room to spare, give their own height.
    int height = 40;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// DrawCase. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const DrawCase& c, std::ostream* out) {
    *out << c.name;
}

// Holds the model that DrawText is compared with: lines measured and drawn one character at a time
// with GetTextExtent and TextOut. A fresh fixture object is built for each test, so `underlines`
// starts empty.
class DrawTextTest : public PaperFixture, public ::testing::WithParamInterface<DrawCase> {
  protected:
    // The font is selected before the metrics are read, because tm supplies the line height and
    // the tab stops of the whole model. Transparent mode leaves only glyph pixels to compare.
    void SetUp() override {
        SelectObject(paper.dc, GetStockObject(ANSI_VAR_FONT));
        SetBkMode(paper.dc, TRANSPARENT);
        tm = metrics_of(paper.dc);
    }
    // A line's width as the model sees it: tabs go to the next multiple of 8 average widths.
    int model_width(const std::string& line) {
        int x = 0;
        // With an average width of 6 a stop comes every 48 pixels. A pen at 10 moves to 48, and a
        // pen already at 48 moves on to 96, so a tab has some width even when it starts on a stop.
        const int stop = 8 * tm.tmAveCharWidth;
        for (char c : line)
            if (c == '\t')
                x = (x / stop + 1) * stop;
            else if (c != '_')
                x += extent(paper.dc, std::string(1, c));
        // The '_' marks have added nothing to the sum. A case therefore cannot expect a literal
        // underscore, since it would be taken for a mark.
        return x;
    }
    // Draws one expected line as TextOut would, character by character, with its underlines.
    void model_line(const std::string& line, int x, int y) {
        // Must advance just as model_width does, or lines that are centred or set right would be
        // placed by one width and drawn with another.
        const int stop = 8 * tm.tmAveCharWidth;
        int pen = 0;
        bool underline = false;
        for (char c : line) {
            if (c == '_') {
                // The mark holds for the next character drawn and is cleared after it, so
                // "_Password:" underlines the P alone.
                underline = true;
                continue;
            }
            if (c == '\t') {
                pen = (pen / stop + 1) * stop;
                continue;
            }
            // The underline itself is not drawn. Only the character's cell is recorded, and the
            // test later looks there for the extra pixels.
            TextOut(paper.dc, x + pen, y, &c, 1);
            int w = extent(paper.dc, std::string(1, c));
            if (underline)
                underlines.push_back(Rect{x + pen, y, x + pen + w, y + tm.tmHeight});
            pen += w;
            underline = false;
        }
    }
    TEXTMETRIC tm{};
    std::vector<Rect> underlines;  // the cells of the characters the model underlines
};

TEST_P(DrawTextTest, DrawsWhatTheModelDraws) {
    const DrawCase& c = GetParam();
    // The width comes from real text in the selected font, so the cases do not depend on pixel
    // widths written by hand.
    const int width = extent(paper.dc, c.fit) + c.slack;
    const RECT rect{20, 10, static_cast<int16_t>(20 + width), static_cast<int16_t>(10 + c.height)};
    const bool single = c.format & DT_SINGLELINE;
    const int lines = static_cast<int>(c.lines.size());
    if (c.format & DT_WORDBREAK)
        for (int i = 0; i < lines; ++i) {
            // The case itself must be right: a line of words fits, and the next word would not.
            const std::string& line = c.lines[i];
            // Only lines with a blank in them are held to the width. A single word may be wider
            // than the rectangle, as in LongWordStaysWhole.
            if (line.find(' ') != std::string::npos) {
                ASSERT_LE(model_width(line), width) << line;
            }
            // An empty line stands for a line feed in the text, so the lines next to it ended
            // there and not for want of room.
            if (i + 1 < lines && !line.empty() && !c.lines[i + 1].empty()) {
                // Takes the first word of the following line. When there is no blank, find gives
                // npos and substr returns the whole line.
                const std::string next = c.lines[i + 1].substr(0, c.lines[i + 1].find(' '));
                ASSERT_GT(model_width(line + " " + next), width) << line;
            }
        }

    // The model: each line placed by its measured width, clipped to the rectangle.
    paper.fill(kWhite);
    // The vertical flags count only together with DT_SINGLELINE. In a 40-pixel rectangle starting
    // at 10, centring a 13-pixel line gives 10 + 27 / 2 = 23, and setting it at the bottom gives
    // 50 - 13 = 37.
    int top = rect.top;
    if (single && (c.format & DT_VCENTER))
        top = rect.top + (c.height - tm.tmHeight) / 2;
    if (single && (c.format & DT_BOTTOM))
        top = rect.bottom - tm.tmHeight;
    for (int i = 0; i < lines; ++i) {
        const int w = model_width(c.lines[i]);
        int x = rect.left;
        // For text wider than the rectangle the difference is negative, so the line starts left of
        // the rectangle and sticks out on both sides. The NoClip case depends on this.
        if (c.format & DT_CENTER)
            x = rect.left + (width - w) / 2;
        if (c.format & DT_RIGHT)
            x = rect.right - w;
        model_line(c.lines[i], x, top + i * tm.tmHeight);
    }
    // The model was drawn without clipping, so the clipping is done on this copy by whitening what
    // lies outside the rectangle.
    Surface model = paper.surface().clone();
    if (!(c.format & DT_NOCLIP))
        for (int y = 0; y < paper.height(); ++y)
            for (int x = 0; x < paper.width(); ++x)
                if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
                    model.set_pixel(x, y, kWhite);

    paper.fill(kWhite);
    // DrawText gets a copy, so the original stays available to show that a drawing call leaves its
    // rectangle alone.
    RECT drawn = rect;
    const int returned = DrawText(paper.dc, c.text.c_str(), -1, &drawn, c.format);
    // The result reaches from the rectangle's top to the bottom of the last line, so it includes
    // the offset of centred or bottom text. VerticalCentre gives 13 + 13 = 26, Bottom 27 + 13 =
    // 40.
    EXPECT_EQ(returned, top - rect.top + lines * tm.tmHeight);
    EXPECT_EQ(std::memcmp(&drawn, &rect, sizeof rect), 0) << "drawing leaves the rectangle";

    // Where the pictures differ, only the underlines may: one row of text colour below the
    // baseline, across each underlined character and nowhere else.
    const Surface& actual = paper.surface();
    // One bounding box per underline, empty until the first differing pixel in its cell is found.
    std::vector<Rect> rows(underlines.size());
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) {
            if (actual.pixel(x, y) == model.pixel(x, y))
                continue;
            // Stops at the first cell that contains the pixel, or at size() if none does. A case
            // without underlines thus allows no difference at all.
            size_t which = 0;
            while (which < underlines.size() && !underlines[which].contains(x, y)) ++which;
            ASSERT_LT(which, underlines.size())
                << "drawn apart from the model at " << x << "," << y;
            ASSERT_EQ(actual.pixel(x, y), kBlack);
            ASSERT_GE(y, underlines[which].top + tm.tmAscent)
                << "an underline is below the baseline";
            Rect& row = rows[which];
            // Grows the box to take in this pixel; the + 1 is there because right and bottom are
            // exclusive.
            row = row.empty() ? Rect{x, y, x + 1, y + 1}
                              : Rect{std::min(row.left, x), std::min(row.top, y),
                                     std::max(row.right, x + 1), std::max(row.bottom, y + 1)};
        }
    for (size_t i = 0; i < underlines.size(); ++i) {
        // An underline is cut off with its character at the rectangle's edge, so only the part
        // inside is expected. The cases with underlines all draw without DT_NOCLIP.
        Rect visible = underlines[i].intersect({rect.left, rect.top, rect.right, rect.bottom});
        // A height of 1 proves that all the extra pixels lie in one row. It also fails when no
        // underline was drawn, since the box is then still empty.
        EXPECT_EQ(rows[i].height(), 1) << "underline " << i;
        EXPECT_EQ(rows[i].left, visible.left) << "underline " << i;
        EXPECT_EQ(rows[i].right, visible.right) << "underline " << i;
    }
}

TEST_P(DrawTextTest, CalcRectMeasuresWithoutDrawing) {
    const DrawCase& c = GetParam();
    const int width = extent(paper.dc, c.fit) + c.slack;
    // Not const, because DT_CALCRECT writes the measured size back into it.
    RECT rect{20, 10, static_cast<int16_t>(20 + width), static_cast<int16_t>(10 + c.height)};
    paper.pattern();
    const Surface before = paper.surface().clone();
    const int returned = DrawText(paper.dc, c.text.c_str(), -1, &rect, c.format | DT_CALCRECT);
    EXPECT_TRUE(paper.surface() == before) << "DT_CALCRECT draws nothing";

    int widest = 0;
    // The measured width is that of the widest line, whatever width came in. It shrinks for a
    // short "OK" and grows for one long line that was not broken.
    for (const std::string& line : c.lines) widest = std::max(widest, model_width(line));
    const int height = static_cast<int>(c.lines.size()) * tm.tmHeight;
    // When measuring, only the lines' own height is returned, even with DT_VCENTER or DT_BOTTOM:
    // 13 for VerticalCentre, where drawing returns 26.
    EXPECT_EQ(returned, height);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 20 + widest);
    EXPECT_EQ(rect.bottom, 10 + height);

    // Drawn into the rectangle it measured, the text is whole and stays inside it.
    if (c.format & (DT_VCENTER | DT_BOTTOM | DT_CENTER | DT_RIGHT))
        return;
    paper.fill(kWhite);
    // Each of the two calls gets its own copy of the measured rectangle, so the second does not
    // depend on what the first leaves behind.
    RECT measured = rect;
    DrawText(paper.dc, c.text.c_str(), -1, &rect, c.format | DT_NOCLIP);
    const Surface unclipped = paper.surface().clone();
    paper.fill(kWhite);
    // Clipping is forced on even for a case that asked for DT_NOCLIP. With DT_WORDBREAK the lines
    // must also break as before, although the widest now fits with no pixel to spare.
    DrawText(paper.dc, c.text.c_str(), -1, &measured, c.format & ~DT_NOCLIP);
    EXPECT_TRUE(paper.surface() == unclipped) << "nothing was clipped away";
    // Two blank papers would be equal as well, so some ink is required.
    EXPECT_GT(paper.count(kBlack), 0);
}

// Several cases spell out where this sentence breaks, so a change to its wording has to be carried
// into their `fit` and `lines`.
const std::string kMessage = "Check your saver password and try again.";

// Case names become test names, so they must be unique and contain only letters and digits. In
// EveryKindOfLineEnd a CR LF pair ends one line, a lone CR or LF ends one too, and the last LF
// opens no fifth line. BlanksAtABreakAreDropped is set right because blanks kept after "one" would
// push it visibly to the left. In PrefixInsideAndDoubled "&&" gives one plain ampersand, and only
// the single "&" underlines the C.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DrawTextTest,
    ::testing::Values(
        DrawCase{"Left", "OK", DT_SINGLELINE, "Cancel", 20, {"OK"}},
        DrawCase{"Centre", "OK", DT_SINGLELINE | DT_CENTER, "Cancel", 21, {"OK"}},
        DrawCase{"Right", "OK", DT_SINGLELINE | DT_RIGHT, "Cancel", 20, {"OK"}},
        DrawCase{
            "VerticalCentre", "OK", DT_SINGLELINE | DT_CENTER | DT_VCENTER, "Cancel", 20, {"OK"}},
        DrawCase{"Bottom", "OK", DT_SINGLELINE | DT_BOTTOM, "Cancel", 20, {"OK"}},
        DrawCase{"WordBreak",
                 kMessage,
                 DT_WORDBREAK,
                 "Check your saver password",
                 2,
                 {"Check your saver password", "and try again."}},
        DrawCase{"WordBreakAtTheExactWidth",
                 kMessage,
                 DT_WORDBREAK,
                 "password and try",
                 0,
                 {"Check your saver", "password and try", "again."},
                 60},
        DrawCase{"WordBreakCentred",
                 kMessage,
                 DT_WORDBREAK | DT_CENTER,
                 "Check your saver",
                 3,
                 {"Check your saver", "password and try", "again."},
                 60},
        DrawCase{"LineFeeds",
                 "Incorrect password;\n\n" + kMessage,
                 DT_WORDBREAK | DT_CENTER,
                 kMessage,
                 6,
                 {"Incorrect password;", "", kMessage},
                 60},
        DrawCase{"EveryKindOfLineEnd",
                 "one\r\ntwo\rthree\nfour\n",
                 0,
                 "three",
                 0,
                 {"one", "two", "three", "four"},
                 60},
        DrawCase{"NoWordBreakIsOneClippedLine", kMessage, DT_LEFT, "Check your", 0, {kMessage}},
        DrawCase{
            "NoClip", kMessage, DT_SINGLELINE | DT_CENTER | DT_NOCLIP, "Check your", 0, {kMessage}},
        DrawCase{"LongWordStaysWhole",
                 "a Supercalifragilistic b",
                 DT_WORDBREAK,
                 "a Super",
                 0,
                 {"a", "Supercalifragilistic", "b"},
                 40},
        DrawCase{"BlanksAtABreakAreDropped",
                 "one    two",
                 DT_WORDBREAK | DT_RIGHT,
                 "one  t",
                 0,
                 {"one", "two"}},
        DrawCase{"Prefix", "&Password:", DT_SINGLELINE, "Password:", 4, {"_Password:"}},
        DrawCase{"PrefixInsideAndDoubled",
                 "Fish && &Chips",
                 DT_SINGLELINE | DT_CENTER,
                 "Fish & Chips",
                 9,
                 {"Fish & _Chips"}},
        DrawCase{"PrefixOnTwoLines", "&Old\n&New", 0, "New", 2, {"_Old", "_New"}},
        DrawCase{"NoPrefix",
                 "&Password && more",
                 DT_SINGLELINE | DT_NOPREFIX,
                 "&Password && more",
                 0,
                 {"&Password && more"}},
        DrawCase{"ExpandTabs", "a\tb\t\tc", DT_SINGLELINE | DT_EXPANDTABS, "a", 200, {"a\tb\t\tc"}},
        DrawCase{"SingleLineKeepsLineFeedsAsCharacters",
                 "one\ntwo",
                 DT_SINGLELINE,
                 "one two",
                 20,
                 {"one\ntwo"}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// Nothing can mean an empty string or a count of 0 for one that is not empty. Measuring it shrinks
// the rectangle to its top left corner, here 0, 0.
TEST_F(PaperFixture, DrawTextOfNothingDrawsNothing) {
    RECT rect{0, 0, 50, 20};
    paper.pattern();
    const Surface before = paper.surface().clone();
    EXPECT_EQ(DrawText(paper.dc, "", -1, &rect, DT_CENTER), 0);
    EXPECT_EQ(DrawText(paper.dc, "abc", 0, &rect, DT_CENTER), 0);
    EXPECT_TRUE(paper.surface() == before);
    EXPECT_EQ(DrawText(paper.dc, "", -1, &rect, DT_CALCRECT), 0);
    EXPECT_EQ(rect.right, 0);
    EXPECT_EQ(rect.bottom, 0);
}

TEST_F(PaperFixture, DrawTextHonoursItsCount) {
    SelectObject(paper.dc, GetStockObject(ANSI_VAR_FONT));
    RECT rect{0, 0, 200, 20};
    DrawText(paper.dc, "Password:", 4, &rect, DT_CALCRECT | DT_SINGLELINE);
    // The count of 4 cuts "Password:" to "Pass", so the measured right edge shows how many
    // characters were read.
    EXPECT_EQ(rect.right, extent(paper.dc, "Pass"));
}

// --- Clipping to a window ---------------------------------------------------------------------

struct WindowTextFixture : ::testing::Test {
    // The run is a member, so it is set up before the constructor's body registers a window class.
    // Its white desktop makes any other colour on the screen the result of a drawing call.
    WindowTextFixture() : run(HeadlessRun::Options{200, 80, 0}, plain_desktop(200, 80, kWhite)) {
        WNDCLASS window_class{};
        // DefWindowProc with no background brush in the class leaves new windows unpainted, so
        // they add no colour of their own.
        window_class.lpfnWndProc = DefWindowProc;
        window_class.lpszClassName = "Plain";
        RegisterClass(&window_class);
    }
    HWND window(int x, int y, int w, int h, DWORD ex = 0) {
        // A bare WS_POPUP window has no border or caption. Its client area starts at x, y, and
        // client coordinates become screen coordinates by adding just those.
        return CreateWindowEx(ex, "Plain", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0, nullptr);
    }
    HeadlessRun run;
};

TEST_F(WindowTextFixture, TextIsClippedToTheWindowsVisiblePart) {
    HWND below = window(10, 10, 150, 50);
    // Covers part of the first window, from 40, 15 to 40 + 30 = 70 and 15 + 20 = 35. These are the
    // edges of `covered`, so the two have to change together.
    window(40, 15, 30, 20, WS_EX_TOPMOST);
    const Rect covered{40, 15, 70, 35};
    const Rect inside{10, 10, 160, 60};
    HDC dc = GetDC(below);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetBkColor(dc, RGB(0, 255, 0));
    // Client coordinates that reach past the window's edges. Left -20 is screen x = -10, so with
    // DT_NOCLIP only the window's own clipping can hold the text back.
    RECT all{-20, -5, 200, 60};
    DrawText(dc, "Incorrect password; check your saver password and try again, then again.", -1,
             &all, DT_WORDBREAK | DT_NOCLIP);
    // Starts at screen x = 7, three pixels left of the window, to test TextOut's clipping by
    // itself. The 43 is the length of the sentence.
    TextOut(dc, -3, 30, "The quick brown fox jumps over the lazy dog", 43);
    ReleaseDC(below, dc);
    int drawn = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x) {
            const Pixel p = run.screen().pixel(x, y);
            if (covered.contains(x, y) || !inside.contains(x, y))
                ASSERT_EQ(p, kWhite) << x << "," << y;
            else if (p != kWhite)
                ++drawn;
        }
    // The visible part has 150 * 50 - 30 * 20 = 6900 pixels. The context is still opaque, so the
    // green cells count along with the letters.
    EXPECT_GT(drawn, 1000) << "the visible part was drawn, background and all";
}

TEST_F(WindowTextFixture, DrawTextIsClippedToItsRectangleUnlessNoClip) {
    HWND w = window(0, 0, 200, 80);
    HDC dc = GetDC(w);
    SetBkColor(dc, RGB(0, 255, 0));
    // Ten pixels wide and high, too narrow for the text, which is centred and so overflows on both
    // sides.
    RECT narrow{50, 20, 60, 30};
    DrawText(dc, "Wide text that overflows", -1, &narrow, DT_SINGLELINE | DT_CENTER);
    const Rect limit{50, 20, 60, 30};
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            if (!limit.contains(x, y)) {
                ASSERT_EQ(run.screen().pixel(x, y), kWhite) << x << "," << y;
            }
    DrawText(dc, "Wide text that overflows", -1, &narrow, DT_SINGLELINE | DT_CENTER | DT_NOCLIP);
    // A point 5 pixels left of the rectangle, inside the overflowing text. Opaque mode makes it
    // green or black, so it need not hit a letter.
    EXPECT_NE(run.screen().pixel(45, 22), kWhite);
    ReleaseDC(w, dc);
}

// --- Colours ---------------------------------------------------------------------------------

TEST(SystemColourTest, AreTheErasDefaultScheme) {
    HeadlessRun run;
    const std::pair<int, COLORREF> colours[] = {
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
        {COLOR_INACTIVECAPTION, RGB(255, 255, 255)},
        {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
        {COLOR_INACTIVECAPTIONTEXT, RGB(0, 0, 0)},
        {COLOR_WINDOW, RGB(255, 255, 255)},
        {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
        {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_MENU, RGB(255, 255, 255)},
        {COLOR_MENUTEXT, RGB(0, 0, 0)},
        {COLOR_SCROLLBAR, RGB(192, 192, 192)},
        {COLOR_APPWORKSPACE, RGB(255, 255, 255)},
        {COLOR_ACTIVEBORDER, RGB(192, 192, 192)},
        {COLOR_INACTIVEBORDER, RGB(192, 192, 192)},
    };
    for (const auto& [index, colour] : colours) EXPECT_EQ(GetSysColor(index), colour) << index;
    // An index outside the table gives 0, which is also the value of black, so a caller cannot
    // tell the two apart from the result.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT + 1), 0u);
}

TEST_F(PaperFixture, FillRectTakesASystemColourNumberPlusOneAsABrush) {
    paper.fill(kWhite);
    RECT face{0, 0, 10, 10}, highlight{10, 0, 20, 10};
    // A brush may be given as a system colour number plus one. The one is added so that colour
    // number 0 is not mistaken for a null brush.
    EXPECT_EQ(FillRect(paper.dc, &face, static_cast<HBRUSH>(COLOR_BTNFACE + 1)), 1);
    EXPECT_EQ(FillRect(paper.dc, &highlight, static_cast<HBRUSH>(COLOR_HIGHLIGHT + 1)), 1);
    EXPECT_EQ(paper.surface().pixel(5, 5), 0xC0C0C0u);
    EXPECT_EQ(paper.surface().pixel(15, 5), 0x000080u);
    // 10 by 10 pixels exactly: the right and bottom edges are not filled, and the second rectangle
    // begins where the first ends.
    EXPECT_EQ(paper.count(0xC0C0C0), 100);
    // Less the one, this names the number just after COLOR_BTNHIGHLIGHT, the same one that
    // GetSysColor answers with 0. FillRect reports failure by returning 0.
    EXPECT_EQ(FillRect(paper.dc, &face, static_cast<HBRUSH>(COLOR_BTNHIGHLIGHT + 2)), 0)
        << "no system colour has that number";
}

// --- Without the font ------------------------------------------------------------------------

TEST(FontLibraryTest, MissingFacesNameThePackageToInstall) {
    std::string error;
    // A directory that does not exist makes the search fail on any machine, whether or not the
    // fonts are installed.
    auto fonts = win16::detail::FontLibrary::open({"/nonexistent/morvelle-fonts"}, error);
    EXPECT_EQ(fonts, nullptr);
    EXPECT_NE(error.find("xfonts-75dpi"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

}  // namespace
