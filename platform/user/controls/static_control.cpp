// The "static" class: text aligned left (word-wrapped), centred or right, or an icon. It
// never takes the focus and tells its parent nothing.
#include <cstdlib>
#include <map>
#include <string>

#include "user/controls/controls.h"

namespace win16::detail::controls {

namespace {

constexpr DWORD kTypeMask = 0x0F;  // the SS_ type in the low bits of the style

struct Static {
    DWORD type = SS_LEFT;
    HICON icon = 0;
    HFONT font = 0;
};

std::map<HWND, Static> g_statics;

// An icon static's window text names its icon: "#12" or "12" for a number, else a name.
HICON icon_named(HWND window, const std::string& name) {
    if (name.empty())
        return 0;
    const HINSTANCE instance = GetWindowWord(window, GWW_HINSTANCE);
    const std::string digits = name[0] == '#' ? name.substr(1) : name;
    const bool numeric = !digits.empty() && digits.size() <= 5 &&
                         digits.find_first_not_of("0123456789") == std::string::npos;
    if (numeric) {
        long number = std::strtol(digits.c_str(), nullptr, 10);
        if (number > 0 && number <= 0xFFFF)
            return LoadIcon(instance, MAKEINTRESOURCE(static_cast<WORD>(number)));
        return 0;
    }
    return LoadIcon(instance, name.c_str());
}

UINT text_format(DWORD type) {
    switch (type) {
        case SS_CENTER:
            return DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
        case SS_RIGHT:
            return DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
        default:
            return DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
    }
}

void paint(HWND window, const Static& control) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ old_font = control.font ? SelectObject(dc, control.font) : 0;
    RECT client;
    GetClientRect(window, &client);
    const COLORREF text_colour = fill_parent_background(window, dc, client, CTLCOLOR_STATIC);
    if (control.type == SS_ICON) {
        if (control.icon)
            DrawIcon(dc, 0, 0, control.icon);
    } else {
        const std::string text = window_text(window);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(window) ? text_colour : GetSysColor(COLOR_GRAYTEXT));
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &client,
                 text_format(control.type));
    }
    if (old_font)
        SelectObject(dc, old_font);
    EndPaint(window, &ps);
}

}  // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        Static control;
        control.type = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & kTypeMask;
        if (control.type == SS_ICON)
            control.icon = icon_named(window, window_text(window));
        g_statics[window] = control;
        return 0;
    }
    auto found = g_statics.find(window);
    if (found == g_statics.end())
        return DefWindowProc(window, message, wParam, lParam);
    Static& control = found->second;
    switch (message) {
        case WM_NCDESTROY:
            g_statics.erase(found);
            return DefWindowProc(window, message, wParam, lParam);
        case WM_PAINT:
            paint(window, control);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the painting covers every pixel
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_SETTEXT: {
            LRESULT result = DefWindowProc(window, message, wParam, lParam);
            redraw(window);
            return result;
        }
        case WM_SETFONT:
            control.font = static_cast<HFONT>(wParam);
            if (LOWORD(static_cast<DWORD>(lParam)))
                redraw(window);
            return 0;
        case WM_GETFONT:
            return control.font;
        case WM_ENABLE:
            redraw(window);
            return 0;
        case STM_SETICON: {
            HICON previous = control.icon;
            control.icon = static_cast<HICON>(wParam);
            redraw(window);
            return previous;
        }
        case STM_GETICON:
            return control.icon;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace win16::detail::controls
