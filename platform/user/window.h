// Windows and window classes as the window manager keeps them.
#pragma once

#include <win16.h>

#include <string>

#include "gdi/surface.h"

namespace win16::detail {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
};

struct Window {
    HWND handle = 0;
    const WindowClass* window_class = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::string text;
    Rect rect;         // in screen coordinates
    HWND parent = 0;   // for child windows
    HWND owner = 0;    // for top-level windows
    HINSTANCE instance = 0;
    UINT id = 0;       // a child's control id
    bool visible = false;
    bool destroying = false;
    bool needs_paint = false;
    bool erase_pending = false;

    bool is_child() const { return (style & WS_CHILD) != 0; }
    bool is_topmost() const { return (ex_style & WS_EX_TOPMOST) != 0; }
    // Windows of this kind draw with no frame: the client area is the whole window.
    Rect client_rect() const { return rect; }
};

}  // namespace win16::detail
