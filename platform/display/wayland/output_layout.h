// Where each output's part lies on the program's one screen, and how each output's surface
// is sized. The screen is the bounding box of all outputs in the compositor's layout, as on
// X11 one window covers the root, but counted in pixels: every output gets as many of the
// screen's pixels as it has, whatever its scale, so the saver draws each at its own pixel
// size.
#pragma once

#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

// One output as the compositor places it: its logical rectangle (xdg-output, else wl_output's
// position and mode size over its scale), its size in pixels (the current mode, turned as
// the output is) and the integer scale wl_output gives for it.
struct OutputGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int pixel_width = 0;
    int pixel_height = 0;
    int scale = 1;
};

struct OutputLayout {
    int width = 0;  // the screen, in its pixels
    int height = 0;
    // For each output, in the order given: its part of the screen, of its own pixel size.
    std::vector<Rect> parts;
};

// The layout of `outputs`; empty outputs (not yet described) take no room. Every output's
// part is exactly its own pixels. An output right of (or below) others starts where the
// furthest of them ends on the screen, plus the logical gap between them, so that parts
// never overlap and outputs that touch in the layout touch on the screen; what a coarser
// output leaves beside a finer one is screen that no output shows, as is a gap.
OutputLayout lay_out_outputs(const std::vector<OutputGeometry>& outputs);

// How a surface of `logical` size shows a buffer of the output's `pixel` size.
struct SurfaceScaling {
    int buffer_width = 0;
    int buffer_height = 0;
    int buffer_scale = 1;   // wl_surface.set_buffer_scale
    bool viewport = false;  // wp_viewport with the logical size as its destination
};

// An integer scale is the buffer's own; a fractional one (sway's 1.5, which wl_output reports
// as 2) needs the viewporter to show a buffer of the output's pixel size on the logical
// surface, one pixel to one pixel; without it the buffer is at the reported integer scale
// and the compositor scales it down.
SurfaceScaling surface_scaling(int logical_width, int logical_height, int pixel_width,
                               int pixel_height, int wl_scale, bool have_viewporter);

}  // namespace win16::detail
