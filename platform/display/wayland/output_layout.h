// Where each output's part lies on the program's one screen. The screen is the bounding box
// of all outputs in the compositor's layout, as on X11 one window covers the root; its pixels
// are those of the output with the largest scale, so that no output shows fewer pixels than
// it has.
#pragma once

#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

// One output as the compositor places it: its logical rectangle (xdg-output, else wl_output's
// position and mode size over its scale) and its integer scale.
struct OutputGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int scale = 1;
};

struct OutputLayout {
    int width = 0;  // the screen, in its pixels
    int height = 0;
    int scale = 1;  // the screen's pixels per logical unit
    // For each output, in the order given: its part of the screen, and the size of the buffer
    // it shows, in the output's own pixels.
    std::vector<Rect> parts;
    std::vector<Rect> buffers;  // at the origin: {0, 0, width, height}
};

// The layout of `outputs`; empty outputs (not yet described) take no room.
OutputLayout lay_out_outputs(const std::vector<OutputGeometry>& outputs);

}  // namespace win16::detail
