// Finding, reading and choosing the faces of the interface font.
#include "gdi/text/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "gdi/text/cp1252.h"
#include "kernel/ansi_case.h"

namespace win16::detail {

namespace {

// The family of the faces, as fontconfig names it.
constexpr char kFamily[] = "Helvetica";
// The point sizes the family comes in; at 75 dpi a point is about a pixel.
constexpr const char* kSizes[] = {"08", "10", "12", "14", "18", "24"};

// A request without a height gets 8 points at 96 dots an inch, the size dialogs use.
constexpr int kDefaultEm = 11;
// The system font had one size: a 16-pixel cell with 3 rows of internal leading.
constexpr int kSystemHeight = 16;
constexpr int kSystemEm = 13;
// The cell may grow by this many rows over the face's own to reach the height the era's fonts
// had for the same size (13 for 8 points, where the face's cell is 12). The rows go above.
constexpr int kMaxAddedLeading = 2;
// Weights from this one up are drawn with the bold face.
constexpr int kBoldFrom = 600;
// What the process ends with when there is no font, as when the display cannot start.
constexpr int kNoFontExit = 255;

// The cell height the era gave a font of `em` pixels, about 1.2 times the size.
int cell_for_em(int em) {
    return (em * 12 + 5) / 10;
}
int em_for_cell(int cell) {
    return (cell * 10 + 6) / 12;
}

std::string face_name(const LOGFONT& request) {
    return std::string(request.lfFaceName, strnlen(request.lfFaceName, LF_FACESIZE));
}

}  // namespace

struct FontLibrary::FreeType {
    FT_Library library = nullptr;
    ~FreeType() {
        if (library)
            FT_Done_FreeType(library);
    }
};

std::vector<std::filesystem::path> FontLibrary::debian_folders() {
    return {"/usr/share/fonts/X11/75dpi", "/usr/share/fonts/X11/100dpi"};
}

std::vector<std::vector<std::filesystem::path>> FontLibrary::faces_in(
    const std::vector<std::filesystem::path>& folders) {
    std::vector<std::vector<std::filesystem::path>> sets;
    for (const auto& folder : folders) {
        std::vector<std::filesystem::path>& set = sets.emplace_back();
        for (const char* weight : {"R", "B"})
            // The files without a character-set suffix are indexed by Unicode.
            for (const char* size : kSizes)
                set.push_back(folder / (std::string("helv") + weight + size + ".pcf.gz"));
    }
    return sets;
}

std::vector<std::filesystem::path> FontLibrary::fontconfig_faces() {
    FcConfig* config = FcInitLoadConfig();
    if (!config)
        return {};
    // Systems often reject bitmap faces from their font lists; this family is accepted again
    // for us alone, in our own copy of the configuration.
    const std::string accept_family = std::string("<fontconfig><selectfont><acceptfont><pattern>") +
                                      "<patelt name=\"family\"><string>" + kFamily +
                                      "</string></patelt></pattern></acceptfont></selectfont>" +
                                      "</fontconfig>";
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_PIXEL_SIZE, FC_WEIGHT, FC_CHARSET,
                                           static_cast<char*>(nullptr));
    FcFontSet* found = nullptr;
    if (FcConfigParseAndLoadFromMemory(
            config, reinterpret_cast<const FcChar8*>(accept_family.c_str()), FcFalse) &&
        FcConfigBuildFonts(config) && pattern && wanted) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
        FcPatternAddBool(pattern, FC_SCALABLE, FcFalse);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        found = FcFontList(config, pattern, wanted);
    }

    // For each folder, the face with the most characters for each size and weight.
    struct Candidate {
        std::filesystem::path file;
        int characters = 0;
    };
    std::map<std::filesystem::path, std::map<std::pair<double, int>, Candidate>> folders;
    for (int i = 0; found && i < found->nfont; ++i) {
        const FcPattern* face = found->fonts[i];
        FcChar8* file = nullptr;
        double pixels = 0;
        int weight = 0;
        FcCharSet* characters = nullptr;
        if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetDouble(face, FC_PIXEL_SIZE, 0, &pixels) != FcResultMatch ||
            FcPatternGetInteger(face, FC_WEIGHT, 0, &weight) != FcResultMatch ||
            (weight != FC_WEIGHT_REGULAR && weight != FC_WEIGHT_BOLD))
            continue;
        const int count = FcPatternGetCharSet(face, FC_CHARSET, 0, &characters) == FcResultMatch
                              ? static_cast<int>(FcCharSetCount(characters))
                              : 0;
        const std::filesystem::path path(reinterpret_cast<const char*>(file));
        Candidate& best = folders[path.parent_path()][{pixels, weight}];
        if (best.file.empty() || count > best.characters)
            best = Candidate{path, count};
    }
    if (found)
        FcFontSetDestroy(found);
    if (wanted)
        FcObjectSetDestroy(wanted);
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);

    if (folders.empty())
        return {};
    auto chosen = std::find_if(folders.begin(), folders.end(), [](const auto& folder) {
        return folder.first.filename() == "75dpi";
    });
    if (chosen == folders.end())
        chosen = folders.begin();
    std::vector<std::filesystem::path> files;
    for (const auto& [size_and_weight, candidate] : chosen->second) files.push_back(candidate.file);
    return files;
}

FontLibrary::FontLibrary(std::unique_ptr<FreeType> freetype) : m_freetype(std::move(freetype)) {}

FontLibrary::~FontLibrary() = default;

std::unique_ptr<FontLibrary> FontLibrary::open(
    const std::vector<std::vector<std::filesystem::path>>& sets, std::string& error) {
    auto freetype = std::make_unique<FreeType>();
    if (FT_Init_FreeType(&freetype->library) != 0) {
        freetype->library = nullptr;
        error = "cannot start the FreeType font engine";
        return nullptr;
    }
    std::unique_ptr<FontLibrary> fonts(new FontLibrary(std::move(freetype)));
    for (const auto& set : sets) {
        if (!fonts->m_faces.empty())
            break;
        for (const auto& path : set) {
            std::error_code ignored;
            if (!std::filesystem::exists(path, ignored))
                continue;
            FT_Face ft = nullptr;
            if (FT_New_Face(fonts->m_freetype->library, path.c_str(), 0, &ft) != 0)
                continue;
            FontFace face;
            if (ft->num_fixed_sizes > 0 && FT_Select_Size(ft, 0) == 0 &&
                FT_Select_Charmap(ft, FT_ENCODING_UNICODE) == 0) {
                face.path = path;
                face.em = ft->size->metrics.y_ppem;
                face.ascent = static_cast<int>(ft->size->metrics.ascender >> 6);
                face.descent = static_cast<int>(-(ft->size->metrics.descender >> 6));
                face.bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            }
            FT_Done_Face(ft);
            if (face.em > 0 && face.ascent + face.descent > 0)
                fonts->m_faces.push_back(std::move(face));
        }
    }
    if (fonts->m_faces.empty()) {
        error = std::string("no interface font (") + kFamily +
                " bitmap faces) known to fontconfig or in";
        std::vector<std::filesystem::path> folders;
        for (const auto& set : sets)
            for (const auto& path : set)
                if (std::find(folders.begin(), folders.end(), path.parent_path()) == folders.end())
                    folders.push_back(path.parent_path());
        for (const auto& folder : folders) error += " " + folder.string();
        error += "; install the Debian package " + std::string(kPackage);
        return nullptr;
    }
    std::stable_sort(fonts->m_faces.begin(), fonts->m_faces.end(),
                     [](const FontFace& a, const FontFace& b) { return a.em < b.em; });
    return fonts;
}

void FontLibrary::load_glyphs(FontFace& face) {
    face.loaded = true;
    FT_Face ft = nullptr;
    if (FT_New_Face(m_freetype->library, face.path.c_str(), 0, &ft) != 0)
        return;
    if (ft->num_fixed_sizes > 0)
        FT_Select_Size(ft, 0);
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    for (int byte = 0; byte < 256; ++byte) {
        char32_t code = cp1252_to_unicode(static_cast<uint8_t>(byte));
        // Glyph 0 of a bitmap face is its default character.
        FT_UInt index = code ? FT_Get_Char_Index(ft, code) : 0;
        if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        const FT_GlyphSlot slot = ft->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph& glyph = face.glyphs[byte];
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.rows = static_cast<int>(bitmap.rows);
        glyph.advance = static_cast<int>(slot->advance.x >> 6);
        glyph.ink.assign(static_cast<size_t>(glyph.width) * glyph.rows, 0);
        for (int y = 0; y < glyph.rows; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x) {
                bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1
                                                                  : row[x] >= 128;
                glyph.ink[static_cast<size_t>(y) * glyph.width + x] = on ? 1 : 0;
            }
        }
    }
    FT_Done_Face(ft);
}

FontFace& FontLibrary::choose(int em, bool bold) {
    // The largest face of the weight that is no bigger than asked for, as a bitmap font mapper
    // does; the smallest when all are bigger. Another weight only when the weight is missing.
    // The library is never empty, and the faces are sorted by size.
    FontFace* best = nullptr;
    for (bool want : {bold, !bold}) {
        for (FontFace& face : m_faces) {
            if (face.bold != want)
                continue;
            if (!best || face.em <= em)
                best = &face;
        }
        if (best)
            break;
    }
    return *best;
}

TextFont FontLibrary::realise(const LOGFONT& request) {
    const bool system = ansi_compare_nocase(face_name(request), "System") == 0;
    const bool bold = system || request.lfWeight >= kBoldFrom;
    int em = kDefaultEm;
    int cell = cell_for_em(kDefaultEm);
    if (system) {
        em = kSystemEm;
        cell = kSystemHeight;
    } else if (request.lfHeight < 0) {
        em = -request.lfHeight;
        cell = cell_for_em(em);
    } else if (request.lfHeight > 0) {
        cell = request.lfHeight;
        em = em_for_cell(cell);
    }
    FontFace& face = choose(em, bold);
    if (!face.loaded)
        load_glyphs(face);

    TextFont font;
    font.face = &face;
    const int own = face.ascent + face.descent;
    font.height = std::clamp(cell, own, own + kMaxAddedLeading);
    font.descent = face.descent;
    font.ascent = font.height - font.descent;
    font.internal_leading = std::max(0, font.height - em);
    font.weight = face.bold ? FW_BOLD : FW_NORMAL;
    // The average is the one dialog units are made of: the letters' mean width, rounded.
    int letters = 0;
    for (int c = 'A'; c <= 'Z'; ++c) letters += font.advance(static_cast<uint8_t>(c));
    for (int c = 'a'; c <= 'z'; ++c) letters += font.advance(static_cast<uint8_t>(c));
    font.average_width = (letters / 26 + 1) / 2;
    for (int c = 0x20; c < 256; ++c)
        font.max_width = std::max(font.max_width, font.advance(static_cast<uint8_t>(c)));
    return font;
}

FontLibrary& interface_fonts() {
    static std::unique_ptr<FontLibrary> fonts = [] {
        std::string error;
        // Fontconfig first, so that other systems' packages of the faces are found; Debian's
        // folders when it knows none.
        std::vector<std::vector<std::filesystem::path>> sets{FontLibrary::fontconfig_faces()};
        for (auto& set : FontLibrary::faces_in(FontLibrary::debian_folders()))
            sets.push_back(std::move(set));
        auto opened = FontLibrary::open(sets, error);
        if (!opened) {
            std::fprintf(stderr, "morvelle: %s\n", error.c_str());
            std::exit(kNoFontExit);
        }
        return opened;
    }();
    return *fonts;
}

}  // namespace win16::detail
