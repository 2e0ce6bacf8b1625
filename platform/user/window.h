// Windows and window classes as the window manager keeps them.
#pragma once

#include <win16.h>

#include <optional>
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

// The frame sizes of that era's windows, in pixels.
constexpr int kDialogFrame = 4;     // a modal dialog's frame on each side
constexpr int kCaptionHeight = 19;  // the caption bar below the top frame, its bottom line included

struct Window {
    HWND handle = 0;
    const WindowClass* window_class = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::string text;
    Rect rect;        // in screen coordinates, the frame included
    HWND parent = 0;  // for child windows
    HWND owner = 0;   // for top-level windows
    HINSTANCE instance = 0;
    UINT id = 0;          // a child's control id
    uint32_t serial = 0;  // creation order: later siblings lie above earlier ones
    bool visible = false;
    bool destroying = false;
    bool needs_paint = false;
    bool erase_pending = false;
    bool frame_pending = false;  // the frame and caption need drawing (WM_NCPAINT)
    bool caption_active = false;
    bool shown_before = false;  // it has been shown once: it keeps its place from then on
    HMENU system_menu = 0;
    // What lay under a window of a CS_SAVEBITS class when it was shown, put back when it goes.
    std::optional<Surface> saved_bits;
    Rect saved_at;

    bool is_child() const { return (style & WS_CHILD) != 0; }
    bool is_topmost() const { return (ex_style & WS_EX_TOPMOST) != 0; }
    bool is_enabled() const { return (style & WS_DISABLED) == 0; }
    bool has_caption() const { return (style & WS_CAPTION) == WS_CAPTION; }
    int frame_width() const {
        // The dialog styles share their bits with the controls' own styles, so they count only
        // for top-level windows.
        if ((style & DS_MODALFRAME) && !is_child())
            return kDialogFrame;
        return (style & (WS_BORDER | WS_DLGFRAME)) ? 1 : 0;
    }
    // The client area, in screen coordinates.
    Rect client_rect() const {
        int frame = frame_width();
        int caption = has_caption() ? kCaptionHeight : 0;
        Rect client{rect.left + frame, rect.top + frame + caption, rect.right - frame,
                    rect.bottom - frame};
        if (client.right < client.left)
            client.right = client.left;
        if (client.bottom < client.top)
            client.bottom = client.top;
        return client;
    }
};

}  // namespace win16::detail
