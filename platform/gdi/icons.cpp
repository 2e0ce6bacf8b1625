// The system's icons and the handles of icons.
//
// Sections: the 16-colour palette and a small canvas; the system's pictures; the handles.
#include "gdi/icons.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gdi/draw_target.h"

using namespace win16::detail;

namespace {

// --- The palette and a canvas ----------------------------------------------------------------

// The colours of the era's 16-colour palette that the pictures use.
namespace vga {
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kDarkRed = RGB(128, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kTeal = RGB(0, 128, 128);
}  // namespace vga

constexpr int kMaskBytes = kIconSize * kIconSize / 8;

// An icon being drawn: it starts wholly transparent, and every pixel painted becomes opaque.
struct Canvas {
    std::array<COLORREF, kIconSize * kIconSize> pixels{};
    std::array<uint8_t, kMaskBytes> mask;
    Canvas() { mask.fill(0xFF); }

    void set(int x, int y, COLORREF colour) {
        if (x < 0 || y < 0 || x >= kIconSize || y >= kIconSize)
            return;
        pixels[y * kIconSize + x] = colour;
        mask[(y * kIconSize + x) / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
    void rect(int left, int top, int right, int bottom, COLORREF colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) set(x, y, colour);
    }
    // A disc of `radius` pixels about the icon's centre, with a border of another colour.
    void disc(int radius, COLORREF fill, COLORREF border) {
        for (int y = 0; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x) {
                // Twice the distance from the centre, which lies between pixels 15 and 16.
                int dx = 2 * x - (kIconSize - 1), dy = 2 * y - (kIconSize - 1);
                int d2 = dx * dx + dy * dy;
                if (d2 <= 4 * radius * radius)
                    set(x, y, d2 > 4 * (radius - 1) * (radius - 1) ? border : fill);
            }
    }
    // Rows of a picture in characters, each standing for a colour; ' ' is left as it is.
    void art(int left, int top, std::initializer_list<const char*> rows, char key,
             COLORREF colour) {
        int y = top;
        for (const char* row : rows) {
            for (int x = 0; row[x]; ++x)
                if (row[x] == key)
                    set(left + x, y, colour);
            ++y;
        }
    }
};

// --- The system's pictures -------------------------------------------------------------------

// The stop sign: a red disc with a white cross.
Canvas hand_picture() {
    Canvas c;
    c.disc(15, vga::kRed, vga::kBlack);
    c.disc(13, vga::kRed, vga::kDarkRed);
    for (int i = 9; i <= 22; ++i)
        for (int t = -1; t <= 1; ++t) {
            c.set(i + t, i, vga::kWhite);
            c.set(i + t, kIconSize - 1 - i, vga::kWhite);
        }
    return c;
}

// The warning: a black exclamation mark on a yellow triangle.
Canvas exclamation_picture() {
    Canvas c;
    constexpr int kApex = 2, kBase = 29;
    for (int y = kApex; y <= kBase; ++y) {
        // Half the triangle's width grows from the apex to the base.
        int half = (y - kApex) * 15 / (kBase - kApex);
        for (int x = 15 - half; x <= 16 + half; ++x) {
            bool edge = x == 15 - half || x == 16 + half || y == kBase;
            c.set(x, y, edge ? vga::kBlack : vga::kYellow);
        }
    }
    c.rect(14, 10, 18, 21, vga::kBlack);
    c.rect(15, 21, 17, 23, vga::kBlack);
    c.rect(14, 24, 18, 27, vga::kBlack);
    return c;
}

// Information: a blue letter i on a white disc.
Canvas asterisk_picture() {
    Canvas c;
    c.disc(15, vga::kWhite, vga::kBlack);
    c.rect(14, 6, 18, 10, vga::kBlue);
    c.rect(12, 12, 18, 14, vga::kBlue);
    c.rect(14, 14, 18, 24, vga::kBlue);
    c.rect(12, 24, 20, 26, vga::kBlue);
    return c;
}

// A question: a blue question mark on a white disc.
Canvas question_picture() {
    Canvas c;
    c.disc(15, vga::kWhite, vga::kBlack);
    c.art(10, 6,
          {
              "  ######  ",
              " ######## ",
              "###    ###",
              "###    ###",
              "      ### ",
              "     ###  ",
              "    ###   ",
              "    ###   ",
              "    ###   ",
              "          ",
              "          ",
              "    ###   ",
              "    ###   ",
              "    ###   ",
          },
          '#', vga::kBlue);
    return c;
}

// A program's window: a white client area under a navy caption, in a black frame.
Canvas application_picture() {
    Canvas c;
    c.rect(1, 3, 31, 29, vga::kBlack);
    c.rect(2, 4, 30, 9, vga::kNavy);
    c.rect(3, 5, 7, 8, vga::kSilver);
    c.rect(2, 10, 30, 28, vga::kWhite);
    c.rect(4, 12, 16, 26, vga::kTeal);
    c.rect(17, 12, 28, 13, vga::kGrey);
    c.rect(17, 15, 28, 16, vga::kGrey);
    c.rect(17, 18, 26, 19, vga::kGrey);
    return c;
}

struct SystemIcon {
    UINT id;
    Canvas (*draw)();
};
constexpr SystemIcon kSystemIcons[] = {
    {32512, application_picture}, {32513, hand_picture},     {32514, question_picture},
    {32515, exclamation_picture}, {32516, asterisk_picture},
};

// The system's icons, drawn on first use and kept for the process.
const ICONRESOURCE* system_icon(UINT id) {
    struct Drawn {
        std::vector<Canvas> canvases;
        std::vector<ICONRESOURCE> icons;
    };
    static const Drawn drawn = [] {
        Drawn d;
        d.canvases.reserve(std::size(kSystemIcons));
        for (const SystemIcon& icon : kSystemIcons) {
            d.canvases.push_back(icon.draw());
            d.icons.push_back(
                {icon.id, d.canvases.back().pixels.data(), d.canvases.back().mask.data()});
        }
        return d;
    }();
    for (const ICONRESOURCE& icon : drawn.icons)
        if (icon.id == id)
            return &icon;
    return nullptr;
}

// --- Handles ---------------------------------------------------------------------------------

// Icon handles are odd, so that none is ever a GDI object's or a window's.
constexpr HICON kFirstIcon = 0x7F01;
constexpr size_t kMaxIcons = 128;

std::vector<const ICONRESOURCE*>& icon_handles() {
    static std::vector<const ICONRESOURCE*> handles;
    return handles;
}

HICON handle_of(const ICONRESOURCE* icon) {
    if (!icon)
        return 0;
    auto& handles = icon_handles();
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i] == icon)
            return static_cast<HICON>(kFirstIcon + 2 * i);
    if (handles.size() >= kMaxIcons)
        return 0;
    handles.push_back(icon);
    return static_cast<HICON>(kFirstIcon + 2 * (handles.size() - 1));
}

}  // namespace

namespace win16::detail {

const ICONRESOURCE* find_icon(HICON icon) {
    if (icon < kFirstIcon || (icon - kFirstIcon) % 2)
        return nullptr;
    size_t index = (icon - kFirstIcon) / 2;
    const auto& handles = icon_handles();
    return index < handles.size() ? handles[index] : nullptr;
}

void draw_icon(const Target& target, const ICONRESOURCE& icon, int x, int y) {
    const Rect area{x, y, x + kIconSize, y + kIconSize};
    for (const Rect& clip : target.clips) {
        const Rect part = area.intersect(clip).intersect(target.surface->bounds());
        for (int py = part.top; py < part.bottom; ++py) {
            Pixel* row = target.surface->row(py);
            const int iy = py - y;
            for (int px = part.left; px < part.right; ++px) {
                const int ix = px - x;
                const bool through = (icon.mask[iy * (kIconSize / 8) + ix / 8] >> (7 - ix % 8)) & 1;
                const Pixel colour = colour_pixel(icon.pixels[iy * kIconSize + ix]);
                row[px] = through ? row[px] ^ colour : colour;
            }
        }
    }
    note_change(target, area);
}

HICON load_icon(HINSTANCE instance, const RESOURCEMODULE* resources, LPCSTR name) {
    const uintptr_t number = reinterpret_cast<uintptr_t>(name);
    // Icons are named by number here; a name given as text is never found.
    if (number == 0 || number > 0xFFFF)
        return 0;
    const UINT id = static_cast<UINT>(number);
    if (instance == 0)
        return handle_of(system_icon(id));
    if (!resources)
        return 0;
    for (size_t i = 0; i < resources->iconCount; ++i)
        if (resources->icons[i].id == id)
            return handle_of(&resources->icons[i]);
    return 0;
}

}  // namespace win16::detail
