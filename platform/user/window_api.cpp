// The USER calls about windows: classes, making and destroying windows, their place, state and
// text, the active window, and the screen's metrics.
#include <win16.h>

#include <algorithm>

#include "platform.h"

using win16::detail::Platform;
using win16::detail::Rect;
using win16::detail::Window;
using win16::detail::WindowClass;

namespace {
Platform& platform() {
    return Platform::current();
}

RECT to_rect(const win16::detail::Rect& r) {
    return RECT{static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)};
}
}  // namespace

WORD RegisterClass(const WNDCLASS* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    WindowClass entry;
    entry.name = windowClass->lpszClassName;
    entry.style = windowClass->style;
    entry.procedure = windowClass->lpfnWndProc;
    entry.instance = windowClass->hInstance;
    entry.cursor = windowClass->hCursor;
    entry.background = windowClass->hbrBackground;
    return platform().windows().register_class(entry) ? 1 : 0;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* /*createParam*/) {
    if (!className)
        return 0;
    return platform().windows().create_window(exStyle, className, windowName ? windowName : "",
                                              style, x, y, width, height, parent, menu, instance);
}

BOOL DestroyWindow(HWND window) {
    return platform().windows().destroy_window(window) ? TRUE : FALSE;
}

BOOL IsWindow(HWND window) {
    return platform().windows().exists(window) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
    const Window* found = platform().windows().find(window);
    if (!found)
        return FALSE;
    BOOL was_visible = found->visible ? TRUE : FALSE;
    platform().windows().show_window(window, command != SW_HIDE);
    return was_visible;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    return platform().windows().enable_window(window, enable != FALSE) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    const Window* found = platform().windows().find(window);
    return found && found->is_enabled() ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    return platform().windows().is_shown(window) ? TRUE : FALSE;
}

void MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    Platform& p = platform();
    const Window* found = p.windows().find(window);
    if (!found)
        return;
    if (found->is_child())
        if (const Window* parent = p.windows().find(found->parent)) {
            x += parent->client_rect().left;
            y += parent->client_rect().top;
        }
    p.windows().move_window(window, Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)});
}

HWND GetParent(HWND window) {
    const Window* found = platform().windows().find(window);
    if (!found)
        return 0;
    return found->is_child() ? found->parent : found->owner;
}

WORD GetWindowWord(HWND window, int index) {
    const Window* found = platform().windows().find(window);
    if (!found)
        return 0;
    switch (index) {
        case GWW_HINSTANCE:
            return found->instance;
        case GWW_HWNDPARENT:
            return found->is_child() ? found->parent : found->owner;
        case GWW_ID:
            return found->id;
        default:
            return 0;
    }
}

LONG GetWindowLong(HWND window, int index) {
    const Window* found = platform().windows().find(window);
    if (!found)
        return 0;
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(found->style | (found->visible ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG>(found->ex_style);
        default:
            return 0;
    }
}

void SetWindowText(HWND window, LPCSTR text) {
    platform().windows().send(window, WM_SETTEXT, 0, PointerToLParam(text ? text : ""));
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    return static_cast<int>(platform().windows().send(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                                      PointerToLParam(buffer)));
}

int GetWindowTextLength(HWND window) {
    return static_cast<int>(platform().windows().send(window, WM_GETTEXTLENGTH, 0, 0));
}

void GetClientRect(HWND window, RECT* rect) {
    if (!rect)
        return;
    const Window* found = platform().windows().find(window);
    *rect = RECT{0, 0, 0, 0};
    if (!found)
        return;
    auto client = found->client_rect();
    *rect = RECT{0, 0, static_cast<int16_t>(client.width()), static_cast<int16_t>(client.height())};
}

void GetWindowRect(HWND window, RECT* rect) {
    if (!rect)
        return;
    const Window* found = platform().windows().find(window);
    *rect = found ? to_rect(found->rect) : RECT{0, 0, 0, 0};
}

void ScreenToClient(HWND window, POINT* point) {
    const Window* found = platform().windows().find(window);
    if (!found || !point)
        return;
    Rect client = found->client_rect();
    point->x = static_cast<int16_t>(point->x - client.left);
    point->y = static_cast<int16_t>(point->y - client.top);
}

void ClientToScreen(HWND window, POINT* point) {
    const Window* found = platform().windows().find(window);
    if (!found || !point)
        return;
    Rect client = found->client_rect();
    point->x = static_cast<int16_t>(point->x + client.left);
    point->y = static_cast<int16_t>(point->y + client.top);
}

BOOL PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

HWND GetActiveWindow() {
    return platform().windows().active();
}

int GetSystemMetrics(int index) {
    Platform& p = platform();
    switch (index) {
        case SM_CXSCREEN:
            return p.display().screen().width();
        case SM_CYSCREEN:
            return p.display().screen().height();
        case SM_PENWINDOWS:
            return p.modules().pen_module();
        default:
            return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT /*fWinIni*/) {
    switch (action) {
        case SPI_SCREENSAVERRUNNING: {
            const bool was_held = platform().hold_session(uiParam != 0);
            if (pvParam)
                *static_cast<BOOL*>(pvParam) = was_held ? TRUE : FALSE;
            return TRUE;
        }
        case SPI_GETWORKAREA: {
            if (!pvParam)
                return FALSE;
            const std::vector<Rect> monitors = platform().display().monitors();
            const Rect primary =
                monitors.empty() ? platform().display().screen().bounds() : monitors[0];
            *static_cast<RECT*>(pvParam) = to_rect(primary);
            return TRUE;
        }
        default:
            return FALSE;
    }
}
