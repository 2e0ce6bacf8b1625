// Reading and writing PNG files as surfaces.
#pragma once

#include <filesystem>

#include "gdi/surface.h"
#include "imaging/image_error.h"

namespace win16::detail {

// The largest picture read_png accepts in either direction; anything bigger is refused rather
// than allocated.
constexpr int kMaxImageSide = 8192;

// Reads any PNG that libpng reads (palette, grey, 16-bit, interlaced, with or without alpha).
// Transparency is composited over black: each colour channel is scaled by the pixel's alpha, so a
// fully transparent pixel reads as black. Chunks that do not decide the colours (text and the
// like) are skipped unread, so what a file costs is bounded by the picture's size. Throws
// ImageError naming the file when it is missing, not a regular file (a FIFO, a device, a folder),
// unreadable, not a PNG, corrupt or larger than kMaxImageSide in either direction.
Surface read_png(const std::filesystem::path& path);

// Writes the surface as an 8-bit RGB PNG through an OutputFile: a file is replaced whole or
// not at all, and a new one is readable by all (0644, less the umask); a pipe or a terminal
// is written in place. Throws ImageError on failure, including an empty surface.
void write_png(const Surface& surface, const std::filesystem::path& path);

}  // namespace win16::detail
