// Where a device context draws: the surface, the offset from the context's coordinates to the
// surface's, and the parts of the surface it may write. Every GDI call that paints goes through
// a Target, so clipping and the record of changed screen areas live in one place.
#pragma once

#include <win16.h>

#include <span>

#include "gdi/surface.h"

namespace win16::detail {

class Display;
class GdiTable;
class ScreenChanges;
class WindowManager;

struct Target {
    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    Surface* surface = nullptr;
    int origin_x = 0;
    int origin_y = 0;
    std::span<const Rect> clips;
    Rect whole;  // the clipping of a context that may write its whole surface
    bool screen = false;
    ScreenChanges* changes = nullptr;  // the record of what changed, for the screen
};

// Finds where each context draws: a memory context in its bitmap, any other on the screen,
// a window's context clipped to the window's visible part.
class DrawTargets {
  public:
    DrawTargets(GdiTable& gdi, Display& display, const WindowManager& windows,
                ScreenChanges& changes)
        : m_gdi(gdi), m_display(display), m_windows(windows), m_changes(changes) {}
    DrawTargets(const DrawTargets&) = delete;
    DrawTargets& operator=(const DrawTargets&) = delete;

    // Finds where the context draws; false for an unknown context.
    bool resolve(HDC handle, Target& target);

  private:
    GdiTable& m_gdi;
    Display& m_display;
    const WindowManager& m_windows;
    ScreenChanges& m_changes;
};

Pixel colour_pixel(COLORREF colour);

// Records that `area` (surface coordinates) was painted, when the target is the screen.
void note_change(const Target& target, const Rect& area);

// Fills `area` (surface coordinates) within the target's clipping.
void fill(const Target& target, const Rect& area, Pixel colour);

// Draws a one-pixel line from (x0, y0) up to, not including, (x1, y1) (surface coordinates),
// as LineTo does.
void draw_line(const Target& target, int x0, int y0, int x1, int y1, Pixel colour);

}  // namespace win16::detail
