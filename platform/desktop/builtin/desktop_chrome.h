// The parts every window on the built-in desktop is made of: frames with title and menu bars,
// scroll bars, buttons, and icons with their labels.
#pragma once

#include <string_view>

#include "desktop/builtin/desktop_icons.h"
#include "desktop/builtin/desktop_painter.h"

namespace win16::detail::builtin {

// How wide a scroll bar is, its outline included.
constexpr int kScrollBar = 17;

struct WindowLook {
    std::string_view title;
    bool active = false;
    std::string_view menu;  // items separated by '|'; empty for none
    bool scroll_bars = false;
};

// Draws a sizable window with a title bar (and a menu bar if it has one) and returns the client
// area, which is left for the caller to fill.
Rect draw_window(DesktopPainter& painter, const Rect& r, const WindowLook& look);

// A raised grey button face.
void draw_button(DesktopPainter& p, const Rect& r);

// A scroll bar filling `r`, with its thumb `position` (0..1) along it.
void draw_scroll_bar(DesktopPainter& p, const Rect& r, bool vertical, double position);

struct LabelledIcon {
    std::string_view label;
    const DesktopIcon* icon;
};

// Draws an icon with its top-left corner at (x, y) and its label centred below; a selected label
// is white on navy.
void draw_labelled_icon(DesktopPainter& p, int x, int y, const LabelledIcon& icon,
                        COLORREF label_colour, bool selected = false);

}  // namespace win16::detail::builtin
