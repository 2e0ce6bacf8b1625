// The USER calls about painting: what needs it, and the painting of a window's client area.
#include <win16.h>

#include "platform.h"

using win16::detail::Platform;
using win16::detail::Window;

namespace {
Platform& platform() {
    return Platform::current();
}
}  // namespace

void InvalidateRect(HWND window, const RECT* /*rect*/, BOOL erase) {
    platform().windows().invalidate(window, erase != FALSE);
}

void ValidateRect(HWND window, const RECT* /*rect*/) {
    // The update area is kept per window, so validating any part validates it all.
    if (Window* found = platform().windows().find(window)) {
        found->needs_paint = false;
        found->erase_pending = false;
    }
}

void UpdateWindow(HWND window) {
    const Window* found = platform().windows().find(window);
    if (found && found->needs_paint && found->visible)
        platform().windows().send(window, WM_PAINT, 0, 0);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Platform& p = platform();
    Window* found = p.windows().find(window);
    if (!found || !paint)
        return 0;
    HDC dc = GetDC(window);
    paint->hdc = dc;
    paint->fErase = FALSE;
    bool erase = found->erase_pending;
    found->erase_pending = false;
    found->needs_paint = false;
    if (erase)
        paint->fErase = p.windows().send(window, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
    GetClientRect(window, &paint->rcPaint);
    // A parent paints under its children, so they paint again after it, even those that
    // painted themselves early.
    for (HWND child : p.windows().children_of(window))
        if (p.windows().is_shown(child))
            p.windows().invalidate_tree(child, false);
    return dc;
}

void EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint)
        ReleaseDC(window, paint->hdc);
}
