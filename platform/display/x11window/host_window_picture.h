// The desktop picture for a saver drawing in a window it was given: where the window lies on
// the screen, xscreensaver's screenshot stored on that window, and the part of a picture of
// the whole screen that lies under the window.
#pragma once

#include <optional>

#include "gdi/surface.h"

struct _XDisplay;

namespace win16::detail {

// A window's place on the root window and its size.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Nothing when the window does not exist (any more).
std::optional<WindowPlace> window_place(_XDisplay* display, unsigned long window);

// The screenshot that xscreensaver (the daemon, or its settings in preview mode) stores before
// it runs a hack: a pixmap of the desktop, named by the window's _SCREENSAVER_SCREENSHOT
// property (type PIXMAP, one 32-bit item). Nothing when the window has none or it cannot be read.
std::optional<Surface> read_screenshot_property(_XDisplay* display, unsigned long window);

// The window's part of `screen`, a picture of the screen from its top-left corner: along each
// side where the window is at least as large as the picture, the picture centred; else the
// part under the window. What the picture does not cover is black.
Surface picture_under_window(const Surface& screen, const WindowPlace& place);

}  // namespace win16::detail
