// Where a device context draws: the surface, the offset from the context's coordinates to the
// surface's, and the parts of the surface it may write. Every GDI call that paints goes through
// a Target, so clipping and the record of changed screen areas live in one place.
#pragma once

#include <win16.h>

#include <span>

#include "gdi/surface.h"

namespace win16::detail {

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
};

// Finds where the context draws; false for an unknown context.
bool resolve(HDC handle, Target& target);

Pixel colour_pixel(COLORREF colour);

// Records that `area` (surface coordinates) was painted, when the target is the screen.
void note_change(const Target& target, const Rect& area);

// Fills `area` (surface coordinates) within the target's clipping.
void fill(const Target& target, const Rect& area, Pixel colour);

// Draws a one-pixel line from (x0, y0) up to, not including, (x1, y1) (surface coordinates),
// as LineTo does.
void draw_line(const Target& target, int x0, int y0, int x1, int y1, Pixel colour);

}  // namespace win16::detail
