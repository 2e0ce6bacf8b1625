// Pixels that a compositor copied into a shared-memory buffer, in the formats wl_shm names,
// turned into the screen's 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <optional>

#include "gdi/surface.h"

namespace win16::detail {

// The picture in `data` (`stride` bytes a row, rows from the top unless `y_inverted`), or
// nothing when `format` (a wl_shm format code) is not one of the 32-bit RGB formats.
std::optional<Surface> surface_from_shm(uint32_t format, const uint8_t* data, int width, int height,
                                        int stride, bool y_inverted);

// The picture an output shows, upright, from the buffer screencopy gives of it: the buffer
// lies as the output's own pixels do, and `transform` (a wl_output transform) is how the
// compositor mirrors (first) and turns (anticlockwise) the content on its way to them.
// sway's "transform 90" is wl_output's 270: sway names the turn of the monitor.
Surface upright_picture(Surface buffer, int32_t transform);

// Copies `source` into `target`, which may be of another size, nearest pixel for pixel.
void copy_scaled(const Surface& source, const Rect& from, Pixel* target, int target_stride_pixels,
                 const Rect& target_size, const Rect& to);

}  // namespace win16::detail
