// The windows on the built-in desktop. Each draws itself whole into `r`, frame, menu and what it
// shows, under the title it is given; the active one has its title bar lit.
#pragma once

#include <string_view>

#include "desktop/builtin/desktop_painter.h"

namespace win16::detail::builtin {

// A program manager: group windows of icons, and minimised groups along its bottom.
void draw_program_manager(DesktopPainter& p, const Rect& r, std::string_view title, bool active);

// A paint program with its tools, its palette and a picture being painted.
void draw_paint(DesktopPainter& p, const Rect& r, std::string_view title, bool active);

// A text-mode session: a directory listing and a prompt waiting with its cursor.
void draw_console(DesktopPainter& p, const Rect& r, std::string_view title, bool active);

}  // namespace win16::detail::builtin
