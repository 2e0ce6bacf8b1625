// The USER calls of win16.h: classes, windows, messages, timers, the cursor and the metrics.
#include <win16.h>

#include <algorithm>
#include <cstring>

#include "platform.h"
#include "user/menus.h"
#include "user/nonclient.h"

using win16::detail::Platform;
using win16::detail::Window;
using win16::detail::WindowClass;

namespace {
Platform& platform() { return Platform::current(); }

RECT to_rect(const win16::detail::Rect& r) {
    return RECT{static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)};
}
}  // namespace

WORD RegisterClass(const WNDCLASS* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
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
    if (!className) return 0;
    return platform().windows().create_window(exStyle, className, windowName ? windowName : "", style, x, y,
                                    width, height, parent, menu, instance);
}

BOOL DestroyWindow(HWND window) { return platform().windows().destroy_window(window) ? TRUE : FALSE; }

BOOL IsWindow(HWND window) { return platform().windows().exists(window) ? TRUE : FALSE; }

BOOL ShowWindow(HWND window, int command) {
    const Window* found = platform().windows().find(window);
    if (!found) return FALSE;
    BOOL was_visible = found->visible ? TRUE : FALSE;
    platform().windows().show_window(window, command != SW_HIDE);
    return was_visible;
}

namespace {

// A system command for the window's top-level window, as keyboard shortcuts give it.
void post_system_command(HWND window, WPARAM command, LPARAM lParam = 0) {
    HWND top = platform().windows().top_level_of(window);
    if (top) PostMessage(top, WM_SYSCOMMAND, command, lParam);
}

LRESULT default_system_command(HWND window, WPARAM command, LPARAM lParam) {
    Platform& p = platform();
    // A greyed item of the system menu does nothing, by the menu or by its shortcut.
    if (!p.menus().command_enabled(window, command)) return 0;
    switch (command) {
        case SC_CLOSE: SendMessage(window, WM_CLOSE, 0, 0); break;
        case SC_MOVE: win16::detail::keyboard_move(window); break;
        case SC_KEYMENU:
            if (lParam == ' ' && (GetWindowLong(window, GWL_STYLE) & WS_SYSMENU))
                win16::detail::track_system_menu(window);
            break;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            if (HWND next = win16::detail::next_top_level(window, command == SC_NEXTWINDOW))
                p.windows().activate(next);
            break;
        default: break;  // no task list, no screen saver of the system's own
    }
    return 0;
}

}  // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Platform& p = platform();
    Window* found = p.windows().find(window);
    if (!found) return 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_ERASEBKGND: {
            HBRUSH brush = found->window_class->background;
            if (!brush) return 0;
            RECT client;
            GetClientRect(window, &client);
            FillRect(static_cast<HDC>(wParam), &client, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_NCPAINT:
            win16::detail::paint_frame(window);
            return 0;
        case WM_NCACTIVATE:
            if (found->caption_active != (wParam != 0)) {
                found->caption_active = wParam != 0;
                if (found->has_caption() && p.windows().is_shown(window))
                    win16::detail::paint_frame(window);
            }
            return 1;
        case WM_NCHITTEST:
            return win16::detail::hit_test(window, static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                                           static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam))));
        case WM_NCLBUTTONDOWN:
            if (wParam == HTSYSMENU) win16::detail::track_system_menu(window);
            if (wParam == HTCAPTION) win16::detail::drag_window(window);
            return 0;
        case WM_SYSCOMMAND:
            return default_system_command(window, wParam, lParam);
        case WM_SYSKEYDOWN:
            // Alt+F4 closes, Alt+Space opens the system menu, Alt+Esc and Alt+Tab go to the
            // next window, Alt+Shift+Esc to the previous one.
            if (wParam == VK_F4) post_system_command(window, SC_CLOSE);
            if (wParam == VK_SPACE) post_system_command(window, SC_KEYMENU, ' ');
            if (wParam == VK_ESCAPE)
                post_system_command(window, GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW);
            if (wParam == VK_TAB) post_system_command(window, SC_NEXTWINDOW);
            return 0;
        case WM_ACTIVATE:
            if (wParam != WA_INACTIVE) SetFocus(window);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(static_cast<DWORD>(lParam)) == HTCLIENT && found->window_class->cursor) {
                SetCursor(found->window_class->cursor);
                return 1;
            }
            return 0;
        case WM_SETTEXT: {
            const char* text = static_cast<const char*>(LParamToPointer(lParam));
            found->text = text ? text : "";
            if (found->has_caption() && p.windows().is_shown(window))
                win16::detail::paint_frame(window);
            return 1;
        }
        case WM_GETTEXT: {
            char* buffer = static_cast<char*>(LParamToPointer(lParam));
            if (!buffer || wParam == 0) return 0;
            size_t count = std::min(found->text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(buffer, found->text.data(), count);
            buffer[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(found->text.size());
        default:
            return 0;
    }
}

WORD GetWindowWord(HWND window, int index) {
    const Window* found = platform().windows().find(window);
    if (!found) return 0;
    switch (index) {
        case GWW_HINSTANCE: return found->instance;
        case GWW_HWNDPARENT: return found->is_child() ? found->parent : found->owner;
        case GWW_ID: return found->id;
        default: return 0;
    }
}

LONG GetWindowLong(HWND window, int index) {
    const Window* found = platform().windows().find(window);
    if (!found) return 0;
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(found->style | (found->visible ? WS_VISIBLE : 0));
        case GWL_EXSTYLE: return static_cast<LONG>(found->ex_style);
        default: return 0;
    }
}

void GetClientRect(HWND window, RECT* rect) {
    if (!rect) return;
    const Window* found = platform().windows().find(window);
    *rect = RECT{0, 0, 0, 0};
    if (!found) return;
    auto client = found->client_rect();
    *rect = RECT{0, 0, static_cast<int16_t>(client.width()), static_cast<int16_t>(client.height())};
}

void GetWindowRect(HWND window, RECT* rect) {
    if (!rect) return;
    const Window* found = platform().windows().find(window);
    *rect = found ? to_rect(found->rect) : RECT{0, 0, 0, 0};
}

HWND GetActiveWindow() { return platform().windows().active(); }
HWND SetFocus(HWND window) { return platform().windows().set_focus(window); }
HWND GetFocus() { return platform().windows().focus(); }

void InvalidateRect(HWND window, const RECT* /*rect*/, BOOL erase) {
    platform().windows().invalidate(window, erase != FALSE);
}

void UpdateWindow(HWND window) {
    const Window* found = platform().windows().find(window);
    if (found && found->needs_paint && found->visible) SendMessage(window, WM_PAINT, 0, 0);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Platform& p = platform();
    Window* found = p.windows().find(window);
    if (!found || !paint) return 0;
    HDC dc = GetDC(window);
    paint->hdc = dc;
    paint->fErase = FALSE;
    bool erase = found->erase_pending;
    found->erase_pending = false;
    found->needs_paint = false;
    if (erase) paint->fErase = SendMessage(window, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
    GetClientRect(window, &paint->rcPaint);
    // A parent paints under its children, so they paint again after it, even those that
    // painted themselves early.
    for (HWND child : p.windows().children_of(window))
        if (p.windows().is_shown(child)) p.windows().invalidate_tree(child, false);
    return dc;
}

void EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint) ReleaseDC(window, paint->hdc);
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    MSG taken;
    platform().queue().get_message(taken, window, first, last, true, true);
    if (msg) *msg = taken;
    return taken.message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    MSG taken;
    if (!platform().queue().get_message(taken, window, first, last, (remove & PM_REMOVE) != 0, false))
        return FALSE;
    if (msg) *msg = taken;
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    char typed = platform().queue().character_of(msg->wParam);
    if (typed == 0) return FALSE;
    UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    PostMessage(msg->hwnd, message, static_cast<unsigned char>(typed), msg->lParam);
    return TRUE;
}

LONG DispatchMessage(const MSG* msg) { return msg ? platform().queue().dispatch(*msg) : 0; }

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Platform& p = platform();
    if (window && !p.windows().exists(window)) return FALSE;
    p.queue().post(MSG{window, message, wParam, lParam, p.clock().now(), p.queue().cursor()});
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return platform().windows().send(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { platform().queue().post_quit(exitCode); }

UINT RegisterWindowMessage(LPCSTR text) {
    return text ? platform().queue().register_message(text) : 0;
}

UINT SetTimer(HWND window, UINT id, UINT periodMs, TIMERPROC proc) {
    Platform& p = platform();
    if (window && !p.windows().exists(window)) return 0;
    return p.timers().set(window, id, periodMs, proc, p.clock().now());
}

BOOL KillTimer(HWND window, UINT id) { return platform().timers().kill(window, id) ? TRUE : FALSE; }

void GetCursorPos(POINT* point) {
    if (point) *point = platform().queue().cursor();
}

void SetCursorPos(int x, int y) { platform().queue().set_cursor_pos(x, y); }

HCURSOR SetCursor(HCURSOR cursor) { return platform().queue().set_cursor(cursor); }

int GetSystemMetrics(int index) {
    Platform& p = platform();
    switch (index) {
        case SM_CXSCREEN: return p.display().screen().width();
        case SM_CYSCREEN: return p.display().screen().height();
        case SM_PENWINDOWS: return p.modules().pen_module();
        default: return 0;
    }
}

DWORD GetTickCount() { return platform().clock().now(); }
