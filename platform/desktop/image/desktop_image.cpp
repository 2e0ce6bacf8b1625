// Fitting an image file to the screen.
#include "desktop/image/desktop_image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/png_image.h"

namespace win16::detail {

Surface scale_nearest(const Surface& source, int width, int height) {
    Surface result(width, height);
    if (result.pixel_count() == 0 || source.pixel_count() == 0)
        return result;
    const int64_t sw = source.width();
    const int64_t sh = source.height();
    // The source column under the centre of each destination column: (x + 1/2) * sw / width.
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<size_t>(x)] = static_cast<int>((2 * x + 1) * sw / (2 * int64_t{width}));
    int previous_row = -1;
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>((2 * y + 1) * sh / (2 * int64_t{height}));
        Pixel* out = result.row(y);
        // Enlarging repeats source rows; copy the row just made instead of sampling it again.
        if (sy == previous_row) {
            std::copy(result.row(y - 1), result.row(y - 1) + width, out);
            continue;
        }
        const Pixel* in = source.row(sy);
        for (int x = 0; x < width; ++x) out[x] = in[columns[static_cast<size_t>(x)]];
        previous_row = sy;
    }
    return result;
}

Surface load_desktop_picture(const std::filesystem::path& path, int width, int height) {
    Surface picture = read_png(path);
    if (picture.width() == width && picture.height() == height)
        return picture;
    return scale_nearest(picture, width, height);
}

}  // namespace win16::detail
