// The desktop picture taken from an image file.
#pragma once

#include <filesystem>

#include "gdi/surface.h"
#include "imaging/image_error.h"

namespace win16::detail {

// Reads the PNG at `path` and fits it to a screen of width x height: unchanged when it has that
// size, else scaled to exactly that size by nearest neighbour (the aspect ratio is not kept, so
// every pixel of the screen shows part of the picture). Throws ImageError as read_png does.
Surface load_desktop_picture(const std::filesystem::path& path, int width, int height);

// The nearest-neighbour scaling used above: each destination pixel takes the source pixel under
// its centre.
Surface scale_nearest(const Surface& source, int width, int height);

}  // namespace win16::detail
