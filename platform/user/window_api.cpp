// The USER calls about a window's text, state, place and the mouse capture, and the cursors.
#include <win16.h>

#include <cstring>

#include "platform.h"

using win16::detail::Platform;
using win16::detail::Rect;
using win16::detail::Window;

namespace {
Platform& platform() { return Platform::current(); }
}  // namespace

void SetWindowText(HWND window, LPCSTR text) {
    SendMessage(window, WM_SETTEXT, 0, PointerToLParam(text ? text : ""));
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                        PointerToLParam(buffer)));
}

int GetWindowTextLength(HWND window) {
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL EnableWindow(HWND window, BOOL enable) {
    return platform().windows().enable_window(window, enable != FALSE) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    const Window* found = platform().windows().find(window);
    return found && found->is_enabled() ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) { return platform().windows().is_shown(window) ? TRUE : FALSE; }

void MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    Platform& p = platform();
    const Window* found = p.windows().find(window);
    if (!found) return;
    if (found->is_child())
        if (const Window* parent = p.windows().find(found->parent)) {
            x += parent->client_rect().left;
            y += parent->client_rect().top;
        }
    p.windows().move_window(window, Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)});
}

HWND GetParent(HWND window) {
    const Window* found = platform().windows().find(window);
    if (!found) return 0;
    return found->is_child() ? found->parent : found->owner;
}

void ScreenToClient(HWND window, POINT* point) {
    const Window* found = platform().windows().find(window);
    if (!found || !point) return;
    Rect client = found->client_rect();
    point->x = static_cast<int16_t>(point->x - client.left);
    point->y = static_cast<int16_t>(point->y - client.top);
}

void ClientToScreen(HWND window, POINT* point) {
    const Window* found = platform().windows().find(window);
    if (!found || !point) return;
    Rect client = found->client_rect();
    point->x = static_cast<int16_t>(point->x + client.left);
    point->y = static_cast<int16_t>(point->y + client.top);
}

void ValidateRect(HWND window, const RECT* /*rect*/) {
    // The update area is kept per window, so validating any part validates it all.
    if (Window* found = platform().windows().find(window)) {
        found->needs_paint = false;
        found->erase_pending = false;
    }
}

HWND SetCapture(HWND window) { return platform().windows().set_capture(window); }
void ReleaseCapture() { platform().windows().set_capture(0); }
HWND GetCapture() { return platform().windows().capture(); }

DWORD GetMessagePos() {
    POINT where = platform().queue().last_message_position();
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(where.x), static_cast<WORD>(where.y)));
}

BOOL PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

int GetKeyState(int virtualKey) { return platform().queue().key_down(virtualKey) ? -128 : 0; }

void MessageBeep(UINT /*type*/) { platform().display().beep(); }

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    // The system's cursors, numbered from IDC_ARROW, each behind an odd handle of its own.
    constexpr uintptr_t kFirstSystemCursor = 32512, kLastSystemCursor = 32515;
    constexpr HCURSOR kFirstCursorHandle = 0x7E01;
    const auto number = reinterpret_cast<uintptr_t>(name);
    if (instance != 0 || number < kFirstSystemCursor || number > kLastSystemCursor) return 0;
    return static_cast<HCURSOR>(kFirstCursorHandle + 2 * (number - kFirstSystemCursor));
}
