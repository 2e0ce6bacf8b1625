// The USER calls about input: the keyboard focus, the mouse capture, the state of keys, the
// cursor and the warning beep.
#include <win16.h>

#include <cstdint>

#include "platform.h"

using win16::detail::Platform;

namespace {
Platform& platform() {
    return Platform::current();
}
}  // namespace

HWND SetFocus(HWND window) {
    return platform().windows().set_focus(window);
}

HWND GetFocus() {
    return platform().windows().focus();
}

HWND SetCapture(HWND window) {
    return platform().windows().set_capture(window);
}

void ReleaseCapture() {
    platform().windows().set_capture(0);
}

HWND GetCapture() {
    return platform().windows().capture();
}

int GetKeyState(int virtualKey) {
    return platform().queue().key_down(virtualKey) ? -128 : 0;
}

void GetCursorPos(POINT* point) {
    if (point)
        *point = platform().queue().cursor();
}

void SetCursorPos(int x, int y) {
    platform().queue().set_cursor_pos(x, y);
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    // The system's cursors, numbered from IDC_ARROW, each behind an odd handle of its own.
    constexpr uintptr_t kFirstSystemCursor = 32512, kLastSystemCursor = 32515;
    constexpr HCURSOR kFirstCursorHandle = 0x7E01;
    const auto number = reinterpret_cast<uintptr_t>(name);
    if (instance != 0 || number < kFirstSystemCursor || number > kLastSystemCursor)
        return 0;
    return static_cast<HCURSOR>(kFirstCursorHandle + 2 * (number - kFirstSystemCursor));
}

HCURSOR SetCursor(HCURSOR cursor) {
    return platform().queue().set_cursor(cursor);
}

void MessageBeep(UINT /*type*/) {
    platform().display().beep();
}
