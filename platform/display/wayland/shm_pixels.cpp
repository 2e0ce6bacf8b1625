// Shared-memory pixels.
#include "display/wayland/shm_pixels.h"

#include <cstring>

namespace win16::detail {

namespace {

// wl_shm's codes: the first two its own, the rest DRM's four-character codes.
constexpr uint32_t kArgb8888 = 0;
constexpr uint32_t kXrgb8888 = 1;
constexpr uint32_t kAbgr8888 = 0x34324241;  // 'AB24'
constexpr uint32_t kXbgr8888 = 0x34324258;  // 'XB24'
constexpr uint32_t kBgrx8888 = 0x34325842;  // 'BX24'
constexpr uint32_t kBgra8888 = 0x34324142;  // 'BA24'

// Where red, green and blue sit in a little-endian 32-bit word of the format.
struct Shifts {
    int red, green, blue;
};

// Formats with and without alpha share a case, since the fourth byte is dropped. For kBgrx8888 the
// word 0x33221100 gives red 0x11, green 0x22 and blue 0x33.
std::optional<Shifts> shifts_of(uint32_t format) {
    switch (format) {
        case kArgb8888:
        case kXrgb8888:
            return Shifts{16, 8, 0};
        case kAbgr8888:
        case kXbgr8888:
            return Shifts{0, 8, 16};
        case kBgrx8888:
        case kBgra8888:
            return Shifts{8, 16, 24};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<Surface> surface_from_shm(uint32_t format, const uint8_t* data, int width, int height,
                                        int stride, bool y_inverted) {
    std::optional<Shifts> shifts = shifts_of(format);
    // A stride may be longer than the pixels of a row, but not shorter. `data` must hold `height`
    // rows of it.
    if (!shifts || width <= 0 || height <= 0 || stride < width * 4)
        return std::nullopt;
    Surface surface(width, height);
    for (int y = 0; y < height; ++y) {
        // With y_inverted and a height of 3, output row 0 reads buffer row 2.
        const uint8_t* row = data + static_cast<size_t>(y_inverted ? height - 1 - y : y) * stride;
        Pixel* out = surface.row(y);
        for (int x = 0; x < width; ++x) {
            uint32_t word;
            // Copied bytewise, so that the row needs no alignment for 32-bit reads.
            std::memcpy(&word, row + 4 * x, 4);
            out[x] = rgb_pixel(static_cast<uint8_t>(word >> shifts->red),
                               static_cast<uint8_t>(word >> shifts->green),
                               static_cast<uint8_t>(word >> shifts->blue));
        }
    }
    return surface;
}

// Fills only `to`, but scales by the whole of `target_size`, so a partial copy gives the same
// pixels as a full one. `from` is not clipped and must lie inside `source`.
void copy_scaled(const Surface& source, const Rect& from, Pixel* target, int target_stride_pixels,
                 const Rect& target_size, const Rect& to) {
    const int from_width = from.width(), from_height = from.height();
    const int to_width = target_size.width(), to_height = target_size.height();
    if (from_width <= 0 || from_height <= 0 || to_width <= 0 || to_height <= 0)
        return;
    const Rect area = to.intersect(target_size);
    // At equal sizes no pixel needs its own division, and rows are copied whole.
    if (from_width == to_width && from_height == to_height) {
        for (int y = area.top; y < area.bottom; ++y)
            std::memcpy(target + static_cast<size_t>(y) * target_stride_pixels + area.left,
                        source.row(from.top + y) + from.left + area.left,
                        static_cast<size_t>(area.width()) * sizeof(Pixel));
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        // Going from 2 rows to 3, target rows 0, 1 and 2 read source rows 0, 0 and 1. The product
        // is taken in 64 bits so that it cannot overflow an int.
        const Pixel* in =
            source.row(from.top + static_cast<int>(int64_t{y} * from_height / to_height));
        Pixel* out = target + static_cast<size_t>(y) * target_stride_pixels;
        for (int x = area.left; x < area.right; ++x)
            out[x] = in[from.left + static_cast<int>(int64_t{x} * from_width / to_width)];
    }
}

}  // namespace win16::detail
