// The built-in desktop picture: the scene, laid out as fractions of the screen, and the pixel
// scaling for big screens. The windows, their parts, the icons, the glyphs and the painter each
// live in a file of their own beside this one.
#include "desktop/builtin/builtin_desktop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "desktop/builtin/desktop_chrome.h"
#include "desktop/builtin/desktop_icons.h"
#include "desktop/builtin/desktop_painter.h"
#include "desktop/builtin/desktop_windows.h"

namespace win16::detail {

namespace {

using namespace builtin;

enum class WindowKind { program_manager, paint, console };

// A window of the scene: what it is, where it lies as fractions of the desktop above the icon
// strip, and its title.
struct SceneWindow {
    WindowKind kind;
    Fractions place;
    std::string_view title;
};

// Back to front; the front one is the active one.
constexpr std::array<SceneWindow, 3> kScene = {{
    {WindowKind::paint, {0.615, 0.035, 0.985, 0.56}, "Paint - DESKTOP.BMP"},
    {WindowKind::console, {0.50, 0.50, 0.965, 0.985}, "Console"},
    {WindowKind::program_manager, {0.015, 0.03, 0.60, 0.93}, "Programs"},
}};

// The programs minimised to icons along the bottom of the screen.
constexpr std::array<LabelledIcon, 7> kMinimisedIcons = {{
    {"Clock", &kClockIcon},
    {"Notepad", &kNotesIcon},
    {"Calculator", &kCalculatorIcon},
    {"Terminal", &kTerminalIcon},
    {"Patience", &kCardsIcon},
    {"Mines", &kMinesIcon},
    {"Files", &kCabinetIcon},
}};

// The picture is laid out for a screen between about 640x480 and twice that; bigger screens get
// it drawn with whole-number fat pixels, as a low resolution looked on a big monitor.
constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;
// Height of the strip along the bottom that holds the minimised icons.
constexpr int kIconStrip = 64;

void draw_scene_window(DesktopPainter& p, const SceneWindow& window, const Rect& r, bool active) {
    switch (window.kind) {
        case WindowKind::program_manager:
            draw_program_manager(p, r, window.title, active);
            break;
        case WindowKind::paint:
            draw_paint(p, r, window.title, active);
            break;
        case WindowKind::console:
            draw_console(p, r, window.title, active);
            break;
    }
}

void draw_desktop(Surface& canvas) {
    DesktopPainter p(canvas, canvas.bounds());
    const Rect screen = canvas.bounds();
    p.fill(screen, VGA_TEAL);
    const int strip = screen.height() >= 4 * kIconStrip ? kIconStrip : 0;
    const Rect area{0, 0, screen.width(), screen.height() - strip};

    for (size_t i = 0; i < kScene.size(); ++i)
        draw_scene_window(p, kScene[i], part(area, kScene[i].place), i + 1 == kScene.size());

    if (strip > 0) {
        int x = 24;
        for (size_t i = 0; i < kMinimisedIcons.size() && x + ICON_SIZE + 20 <= screen.width();
             ++i, x += 84)
            draw_labelled_icon(p, x, area.bottom + 8, kMinimisedIcons[i], VGA_WHITE);
    }
}

// Enlarges `canvas` by `scale` in each direction and cuts it to width x height.
Surface enlarge(const Surface& canvas, int scale, int width, int height) {
    Surface out(width, height);
    for (int y = 0; y < height; ++y) {
        Pixel* row = out.row(y);
        if (y % scale != 0) {
            std::memcpy(row, out.row(y - 1), static_cast<size_t>(width) * sizeof(Pixel));
            continue;
        }
        const Pixel* in = canvas.row(y / scale);
        for (int x = 0; x < width; x += scale)
            std::fill(row + x, row + std::min(width, x + scale), in[x / scale]);
    }
    return out;
}

}  // namespace

Surface draw_builtin_desktop(int width, int height) {
    if (width <= 0 || height <= 0)
        return Surface(std::max(width, 0), std::max(height, 0));
    const int scale = std::max(1, std::min(width / kBaseWidth, height / kBaseHeight));
    Surface canvas((width + scale - 1) / scale, (height + scale - 1) / scale);
    draw_desktop(canvas);
    if (scale == 1)
        return canvas;
    return enlarge(canvas, scale, width, height);
}

}  // namespace win16::detail
