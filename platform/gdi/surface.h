// A surface is a block of 32-bit pixels (0x00RRGGBB), origin top-left: the screen, a bitmap, a
// desktop picture. The drawing rules that every context follows live here, once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace win16::detail {

using Pixel = uint32_t;

constexpr Pixel kBlack = 0x000000;

constexpr Pixel rgb_pixel(uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<Pixel>(r) << 16) | (static_cast<Pixel>(g) << 8) | b;
}

// A half-open rectangle in pixels: left <= x < right, top <= y < bottom.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Whether `inner` lies wholly within, edges included.
    bool contains(const Rect& inner) const {
        return left <= inner.left && top <= inner.top && right >= inner.right &&
               bottom >= inner.bottom;
    }
    // The pixels it holds; none when empty.
    int64_t area() const { return empty() ? 0 : int64_t{width()} * height(); }
    Rect intersect(const Rect& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
    // The smallest rectangle holding both.
    Rect bounding_box(const Rect& other) const {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

class Surface {
  public:
    Surface() = default;
    // A new surface is black.
    Surface(int width, int height);

    // A surface over pixels it does not own, such as an image the display server reads; the
    // memory must hold width x height pixels, row after row, and outlive the surface.
    static Surface over(Pixel* pixels, int width, int height);

    Surface(Surface&&) noexcept = default;
    Surface& operator=(Surface&&) noexcept = default;
    // A copy that owns its pixels.
    Surface clone() const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rect bounds() const { return {0, 0, m_width, m_height}; }

    Pixel* row(int y) { return m_pixels.get() + static_cast<size_t>(y) * m_width; }
    const Pixel* row(int y) const { return m_pixels.get() + static_cast<size_t>(y) * m_width; }
    Pixel pixel(int x, int y) const { return row(y)[x]; }
    void set_pixel(int x, int y, Pixel p) { row(y)[x] = p; }
    Pixel* data() { return m_pixels.get(); }
    const Pixel* data() const { return m_pixels.get(); }
    size_t pixel_count() const { return static_cast<size_t>(m_width) * m_height; }

    bool operator==(const Surface& other) const;

  private:
    // The pixels start on a cache line inside a larger block from calloc; this frees the block,
    // when there is one of ours.
    struct FreeDeleter {
        void* block;
        void operator()(Pixel* p) const;
    };
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<Pixel[], FreeDeleter> m_pixels;
};

// Copies of at least this many bytes from one surface to another bypass the cache: source and
// destination together would not fit in it, so caching the destination would only push
// everything else out. Half the last-level cache of this machine, found once.
size_t streaming_copy_bytes();

// The size of the last-level data (or unified) cache listed in a sysfs cache folder such as
// /sys/devices/system/cpu/cpu0/cache; 0 when it lists none.
size_t last_level_cache_bytes(const std::string& cache_dir);

// Copies the w x h rectangle at (sx, sy) of `source` to (dx, dy) of `destination`. Only pixels
// whose destination lies inside the destination surface and inside `clip`, and whose source lies
// inside the source surface, are written. When source and destination are the same surface the
// result is as if the whole source rectangle had been read first.
void copy_rect(Surface& destination, int dx, int dy, int w, int h, const Surface& source, int sx,
               int sy, const Rect& clip);

// Sets every pixel of `area` that lies inside the surface and inside `clip` to `colour`.
void fill_rect(Surface& destination, const Rect& area, Pixel colour, const Rect& clip);

}  // namespace win16::detail
