// The caret calls: one blinking block for the task, drawn by inverting its rectangle in the
// window that owns it. Inverting twice restores the pixels, so the caret keeps no copy of them;
// it only has to know whether its inverted block is on the screen now, and when it cannot know.
#include <win16.h>

#include "platform.h"
#include "user/caret.h"

using win16::detail::Platform;
using win16::detail::Timer;
using win16::detail::Window;

namespace {

// The system's blink time: the caret is shown and hidden for this long in turn.
constexpr UINT kBlinkMs = 500;
// The blink timer's id among its window's timers, far from the small ids programs use.
constexpr UINT kBlinkTimer = win16::detail::kCaretBlinkTimer;
// A width or height of 0 asks for the width of a window border, one pixel.
constexpr int kBorderPixels = 1;

struct Caret {
    HWND window = 0;
    int x = 0;
    int y = 0;
    int width = kBorderPixels;
    int height = kBorderPixels;
    int hide_count = 1;  // a new caret is hidden until ShowCaret
    bool drawn = false;  // its inverted block is on the screen
    // The window layout under which the screen last matched `drawn`. Once windows have come,
    // gone or moved, parts of the block may have been covered, or put back from saved bits
    // as they were, so inverting it again could leave a stray piece of it.
    uint32_t known_layout = 0;
};

// The one caret of the task.
Caret g_caret;

void blink(HWND, UINT, UINT, DWORD);

uint32_t layout() {
    return Platform::current().windows().layout_generation();
}

// The caret blinks with a timer of its window, which goes when the window goes. A caret whose
// timer is gone belongs to a window that was destroyed, or to a platform that is no more.
Caret& caret() {
    if (g_caret.window) {
        const Timer* timer = Platform::current().timers().find(g_caret.window, kBlinkTimer);
        if (!timer || timer->procedure != blink)
            g_caret = Caret{};
    }
    return g_caret;
}

// Whether the window's pixels are about to be painted afresh, its caret block with them: the
// window or one of its parents waits for WM_PAINT, and painting fills the whole client area.
bool paint_pending(HWND window) {
    auto& windows = Platform::current().windows();
    for (const Window* w = windows.find(window); w;
         w = w->is_child() ? windows.find(w->parent) : nullptr)
        if (w->needs_paint)
            return true;
    return false;
}

// Inverts the block, unless the screen may no longer match what the caret believes of it:
// then the window is painted afresh, which leaves it clean, and the caret counts as off.
void invert_block(Caret& c) {
    if (c.known_layout != layout()) {
        InvalidateRect(c.window, nullptr, TRUE);
        c.drawn = false;
        c.known_layout = layout();
        return;
    }
    HDC dc = GetDC(c.window);
    PatBlt(dc, c.x, c.y, c.width, c.height, DSTINVERT);
    ReleaseDC(c.window, dc);
    c.drawn = !c.drawn;
}

void draw_on(Caret& c) {
    if (!c.window || c.drawn || c.hide_count > 0 || !IsWindowVisible(c.window))
        return;
    if (paint_pending(c.window)) {
        // The painting shows the caret again when it is done (ShowCaret), or the next blink.
        c.known_layout = layout();
        return;
    }
    invert_block(c);
}

void take_off(Caret& c) {
    if (paint_pending(c.window)) {
        // The painting covers the block: nothing to erase.
        c.drawn = false;
        c.known_layout = layout();
        return;
    }
    if (c.drawn)
        invert_block(c);
}

// The blink starts over whenever the caret moves or appears, so it is seen at once.
bool restart_blink(const Caret& c) {
    Platform& p = Platform::current();
    if (p.clock().is_virtual())
        p.timers().set_host_driven(kBlinkTimer, true);
    return SetTimer(c.window, kBlinkTimer, kBlinkMs, blink) != 0;
}

void blink(HWND, UINT, UINT, DWORD) {
    Caret& c = caret();
    if (!c.window || c.hide_count > 0)
        return;
    if (c.drawn)
        take_off(c);
    else
        draw_on(c);
}

}  // namespace

BOOL CreateCaret(HWND window, HBITMAP /*shape*/, int width, int height) {
    // Every shape is drawn solid: the program asks for nothing else.
    if (!IsWindow(window))
        return FALSE;
    DestroyCaret();
    Caret& c = caret();
    c.window = window;
    c.known_layout = layout();
    c.width = width > 0 ? width : kBorderPixels;
    c.height = height > 0 ? height : kBorderPixels;
    if (restart_blink(c))
        return TRUE;
    c = Caret{};
    return FALSE;
}

void DestroyCaret() {
    Caret& c = caret();
    take_off(c);
    if (c.window)
        KillTimer(c.window, kBlinkTimer);
    c = Caret{};
}

void SetCaretPos(int x, int y) {
    Caret& c = caret();
    if (!c.window)
        return;
    take_off(c);
    c.x = static_cast<int16_t>(x);
    c.y = static_cast<int16_t>(y);
    draw_on(c);
    restart_blink(c);
}

void ShowCaret(HWND window) {
    Caret& c = caret();
    if (!c.window || (window && window != c.window) || c.hide_count == 0)
        return;
    if (--c.hide_count > 0)
        return;
    draw_on(c);
    restart_blink(c);
}

void HideCaret(HWND window) {
    Caret& c = caret();
    if (!c.window || (window && window != c.window))
        return;
    take_off(c);
    ++c.hide_count;
}
