// The monitors of an X11 screen.
#include "display/sdl/x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <climits>

namespace win16::detail {

namespace {

// RandR 1.5 and later name monitors, virtual ones included, and say which is primary.
std::vector<Rect> randr_monitors(::Display* display) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // Version 1.5 counts as 105 and passes, 1.4 as 104 and does not. The empty list then makes
    // x11_monitors() turn to Xinerama.
    if (!XRRQueryExtension(display, &event_base, &error_base) ||
        !XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105)
        return {};
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* found = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    std::vector<Rect> monitors;
    for (int i = 0; found && i < count; ++i) {
        const XRRMonitorInfo& m = found[i];
        // Right and bottom lie one past the last pixel: a monitor 1920 wide at x 1920 spans 1920
        // to 3840.
        const Rect rect{m.x, m.y, m.x + m.width, m.y + m.height};
        if (rect.empty())
            continue;
        // The primary goes to the front whenever it turns up; the others are appended and so keep
        // the server's order.
        if (m.primary)
            monitors.insert(monitors.begin(), rect);
        else
            monitors.push_back(rect);
    }
    if (found)
        XRRFreeMonitors(found);
    return monitors;
}

std::vector<Rect> xinerama_monitors(::Display* display) {
    int event_base = 0, error_base = 0;
    if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display))
        return {};
    int count = 0;
    XineramaScreenInfo* found = XineramaQueryScreens(display, &count);
    std::vector<Rect> monitors;
    for (int i = 0; found && i < count; ++i) {
        const Rect rect{found[i].x_org, found[i].y_org, found[i].x_org + found[i].width,
                        found[i].y_org + found[i].height};
        if (!rect.empty())
            monitors.push_back(rect);
    }
    if (found)
        XFree(found);
    return monitors;
}

// Squared distance from the point to the nearest pixel inside the rectangle, zero when it holds
// the point. The + 1 is there because right and bottom are exclusive: with right at 1920, x 1919
// gives 0 and x 1920 gives 1. The squares are taken in long long, since 50000 squared already
// exceeds a 32-bit int.
long long distance_squared(const Rect& rect, ScreenPoint point) {
    const long long dx = point.x < rect.left     ? rect.left - point.x
                         : point.x >= rect.right ? point.x - rect.right + 1
                                                 : 0;
    const long long dy = point.y < rect.top       ? rect.top - point.y
                         : point.y >= rect.bottom ? point.y - rect.bottom + 1
                                                  : 0;
    return dx * dx + dy * dy;
}

}  // namespace

std::vector<Rect> x11_monitors(_XDisplay* display, const Rect& root) {
    std::vector<Rect> monitors = randr_monitors(display);
    if (monitors.empty())
        monitors = xinerama_monitors(display);
    // Guarantees at least one rectangle, which monitor_holding() needs for its front().
    if (monitors.empty())
        monitors.push_back(root);
    return monitors;
}

Rect monitor_holding(const std::vector<Rect>& monitors, ScreenPoint point) {
    const Rect* nearest = &monitors.front();
    long long best = LLONG_MAX;
    for (const Rect& monitor : monitors) {
        const long long distance = distance_squared(monitor, point);
        // Strictly less, so the earlier of two equals stays: where mirrored monitors both hold the
        // point at distance 0, the first in the list is chosen.
        if (distance < best) {
            best = distance;
            nearest = &monitor;
        }
    }
    return *nearest;
}

}  // namespace win16::detail
