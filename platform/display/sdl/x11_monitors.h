// The monitors of an X11 screen, and the one that holds a point.
#pragma once

#include <vector>

#include "display/display.h"

struct _XDisplay;

namespace win16::detail {

// RandR's monitors, else Xinerama's screens, else the whole root window `root`; the primary
// monitor first, the rest in the order the server gives them.
std::vector<Rect> x11_monitors(_XDisplay* display, const Rect& root);

// The first monitor that holds the point; else the one nearest to it; the first when there
// are none but it. `monitors` must not be empty.
Rect monitor_holding(const std::vector<Rect>& monitors, ScreenPoint point);

}  // namespace win16::detail
