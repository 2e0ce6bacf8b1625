// DefWindowProc: what a window does with the messages its procedure leaves to the system, the
// system commands among them.
#include <win16.h>

#include <algorithm>
#include <cstring>

#include "platform.h"
#include "user/menus.h"
#include "user/nonclient.h"

using win16::detail::Platform;
using win16::detail::Window;

namespace {
Platform& platform() {
    return Platform::current();
}

// A system command for the window's top-level window, as keyboard shortcuts give it.
void post_system_command(HWND window, WPARAM command, LPARAM lParam = 0) {
    HWND top = platform().windows().top_level_of(window);
    if (top)
        PostMessage(top, WM_SYSCOMMAND, command, lParam);
}

LRESULT default_system_command(HWND window, WPARAM command, LPARAM lParam) {
    Platform& p = platform();
    // A greyed item of the system menu does nothing, by the menu or by its shortcut.
    if (!p.menus().command_enabled(window, command))
        return 0;
    switch (command) {
        case SC_CLOSE:
            SendMessage(window, WM_CLOSE, 0, 0);
            break;
        case SC_MOVE:
            win16::detail::keyboard_move(p.windows(), p.hooks(), window);
            break;
        case SC_KEYMENU:
            if (lParam == ' ' && (GetWindowLong(window, GWL_STYLE) & WS_SYSMENU))
                p.menus().track_system_menu(window);
            break;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            if (HWND next =
                    win16::detail::next_top_level(p.windows(), window, command == SC_NEXTWINDOW))
                p.windows().activate(next);
            break;
        default:
            break;  // no task list, no screen saver of the system's own
    }
    return 0;
}
}  // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Platform& p = platform();
    Window* found = p.windows().find(window);
    if (!found)
        return 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_ERASEBKGND: {
            HBRUSH brush = found->window_class->background;
            if (!brush)
                return 0;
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
            win16::detail::paint_frame(p.windows(), window);
            return 0;
        case WM_NCACTIVATE:
            if (found->caption_active != (wParam != 0)) {
                found->caption_active = wParam != 0;
                if (found->has_caption() && p.windows().is_shown(window))
                    win16::detail::paint_frame(p.windows(), window);
            }
            return 1;
        case WM_NCHITTEST:
            return win16::detail::hit_test(
                p.windows(), window, static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam))));
        case WM_NCLBUTTONDOWN:
            if (wParam == HTSYSMENU)
                p.menus().track_system_menu(window);
            if (wParam == HTCAPTION) {
                // A window of the window system's own is moved by its window manager when
                // there is one, which then tells where it went.
                const POINT at = p.queue().cursor();
                if (!p.display().begin_window_move(window, {at.x, at.y}))
                    win16::detail::drag_window(p.windows(), p.queue(), p.hooks(), window);
            }
            return 0;
        case WM_SYSCOMMAND:
            return default_system_command(window, wParam, lParam);
        case WM_SYSKEYDOWN:
            // Alt+F4 closes, Alt+Space opens the system menu, Alt+Esc and Alt+Tab go to the
            // next window, Alt+Shift+Esc to the previous one.
            if (wParam == VK_F4)
                post_system_command(window, SC_CLOSE);
            if (wParam == VK_SPACE)
                post_system_command(window, SC_KEYMENU, ' ');
            if (wParam == VK_ESCAPE)
                post_system_command(window,
                                    GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW);
            if (wParam == VK_TAB)
                post_system_command(window, SC_NEXTWINDOW);
            return 0;
        case WM_ACTIVATE:
            if (wParam != WA_INACTIVE)
                SetFocus(window);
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
                win16::detail::paint_frame(p.windows(), window);
            return 1;
        }
        case WM_GETTEXT: {
            char* buffer = static_cast<char*>(LParamToPointer(lParam));
            if (!buffer || wParam == 0)
                return 0;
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
