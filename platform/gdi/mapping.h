// The mapping of a device context: how its logical points land on device pixels (win16.h,
// "Mapping modes"). Every call that takes logical points maps them here, once.
#pragma once

#include <win16.h>

namespace win16::detail {

struct Mapping {
    int mode = MM_TEXT;
    int window_x = 0, window_y = 0;      // the window origin, in logical units
    int window_cx = 1, window_cy = 1;    // the window extents
    int viewport_x = 0, viewport_y = 0;  // the viewport origin, in device pixels
    int viewport_cx = 1, viewport_cy = 1;

    // The device point of a logical one.
    int device_x(int x) const;
    int device_y(int y) const;
};

}  // namespace win16::detail
