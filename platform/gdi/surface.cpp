// Surfaces and the two block operations every context is built on.
#include "surface.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win16::detail {

void Surface::FreeDeleter::operator()(Pixel* p) const { std::free(p); }

Surface::Surface(int width, int height) : m_width(std::max(width, 0)), m_height(std::max(height, 0)) {
    // calloc hands out zeroed pages lazily, so a large black surface costs nothing until drawn.
    size_t count = std::max<size_t>(pixel_count(), 1);
    m_pixels.reset(static_cast<Pixel*>(std::calloc(count, sizeof(Pixel))));
    if (!m_pixels) throw std::bad_alloc();
}

Surface Surface::clone() const {
    Surface copy(m_width, m_height);
    if (pixel_count() > 0) std::memcpy(copy.data(), data(), pixel_count() * sizeof(Pixel));
    return copy;
}

bool Surface::operator==(const Surface& other) const {
    return m_width == other.m_width && m_height == other.m_height &&
           (pixel_count() == 0 ||
            std::memcmp(data(), other.data(), pixel_count() * sizeof(Pixel)) == 0);
}

namespace {

// Where a copy lands: the destination rectangle, already cut to the clip, to the destination and
// to where the source exists, and the source pixel that goes to its top-left corner.
struct CopyArea {
    Rect target;
    int source_left = 0;
    int source_top = 0;
};

// One axis of the clipping, in 64 bits so that coordinates near the ends of `int` cannot
// overflow. Returns the destination span [first, last) and the source coordinate of `first`.
struct Span {
    int first = 0;
    int last = 0;
    int source_first = 0;
};

Span clip_axis(int d, int length, int s, int clip_lo, int clip_hi, int dest_size, int source_size) {
    const int64_t shift = int64_t{d} - s;  // source position + shift = destination position
    const int64_t lo = std::max({int64_t{d}, int64_t{clip_lo}, int64_t{0}, shift});
    const int64_t hi = std::min({int64_t{d} + length, int64_t{clip_hi}, int64_t{dest_size},
                                 shift + source_size});
    if (hi <= lo) return {};
    return {static_cast<int>(lo), static_cast<int>(hi), static_cast<int>(lo - shift)};
}

CopyArea clip_copy(const Surface& destination, int dx, int dy, int w, int h, const Surface& source,
                   int sx, int sy, const Rect& clip) {
    if (w <= 0 || h <= 0) return {};
    Span x = clip_axis(dx, w, sx, clip.left, clip.right, destination.width(), source.width());
    Span y = clip_axis(dy, h, sy, clip.top, clip.bottom, destination.height(), source.height());
    if (x.first == x.last || y.first == y.last) return {};
    return {{x.first, y.first, x.last, y.last}, x.source_first, y.source_first};
}

#if defined(__SSE2__)
// Copies of at least kStreamingCopyBytes between different surfaces write with non-temporal
// stores: a frame that does not fit in the cache would otherwise be read in before it is
// overwritten, and would push everything else out on the way.
//
// A core reaches memory bandwidth only with many lines in flight; the hardware prefetcher alone
// keeps too few, so the source is prefetched this far ahead.
constexpr size_t kPrefetchVectors = 128;  // 2 KiB
// Sixteen 16-byte registers: four cache lines loaded, then four streamed out.
constexpr size_t kStepVectors = 16;

inline void copy_vectors(__m128i* out, const __m128i* in) {
    __m128i v[kStepVectors];
#pragma GCC unroll 16
    for (size_t k = 0; k < kStepVectors; ++k) v[k] = _mm_loadu_si128(in + k);
#pragma GCC unroll 16
    for (size_t k = 0; k < kStepVectors; ++k) _mm_stream_si128(out + k, v[k]);
}

// Copies n pixels with non-temporal stores. The caller issues the sfence once all rows are done.
void stream_pixels(Pixel* d, const Pixel* s, size_t n) {
    // Stream whole cache lines only: a line written partly around the cache costs a memory
    // transaction of its own. Pixels up to the first line boundary go the ordinary way.
    while (n > 0 && reinterpret_cast<uintptr_t>(d) % 64 != 0) {
        *d++ = *s++;
        --n;
    }
    auto* out = reinterpret_cast<__m128i*>(d);
    auto* in = reinterpret_cast<const __m128i*>(s);
    const size_t vectors = n / 4;
    size_t i = 0;
    for (; i + kPrefetchVectors + kStepVectors <= vectors; i += kStepVectors) {
        const char* ahead = reinterpret_cast<const char*>(in + i + kPrefetchVectors);
        for (size_t line = 0; line < kStepVectors * 16; line += 64)
            _mm_prefetch(ahead + line, _MM_HINT_T0);
        copy_vectors(out + i, in + i);
    }
    for (; i + kStepVectors <= vectors; i += kStepVectors) copy_vectors(out + i, in + i);
    for (; i < vectors; ++i) _mm_stream_si128(out + i, _mm_loadu_si128(in + i));
    d += vectors * 4;
    s += vectors * 4;
    for (size_t k = 0; k < n % 4; ++k) d[k] = s[k];
}
#endif

}  // namespace

void copy_rect(Surface& destination, int dx, int dy, int w, int h, const Surface& source, int sx,
               int sy, const Rect& clip) {
    const CopyArea area = clip_copy(destination, dx, dy, w, h, source, sx, sy, clip);
    const Rect& target = area.target;
    if (target.empty()) return;
    const int width = target.width();
    const int rows = target.height();
    const bool same = &destination == &source;
    // Whole rows of two surfaces as wide as each other lie end to end, so they go as one block.
    const bool one_block = width == destination.width() && width == source.width();
    Pixel* out = destination.row(target.top) + target.left;
    const Pixel* in = source.row(area.source_top) + area.source_left;
    const size_t row_pixels = static_cast<size_t>(width);
    const size_t total_bytes = row_pixels * rows * sizeof(Pixel);

#if defined(__SSE2__)
    if (!same && total_bytes >= kStreamingCopyBytes) {
        if (one_block) {
            stream_pixels(out, in, row_pixels * rows);
        } else {
            for (int j = 0; j < rows; ++j)
                stream_pixels(out + static_cast<size_t>(j) * destination.width(),
                              in + static_cast<size_t>(j) * source.width(), row_pixels);
        }
        _mm_sfence();
        return;
    }
#endif

    // memmove copes with any overlap inside one block or one row.
    if (one_block) {
        std::memmove(out, in, total_bytes);
        return;
    }
    const size_t row_bytes = row_pixels * sizeof(Pixel);
    const ptrdiff_t out_stride = destination.width();
    const ptrdiff_t in_stride = source.width();
    // Moving down within one surface: walk the rows from the bottom so no source row is
    // overwritten before it is read. Different rows never share memory, so no other order
    // matters.
    if (same && target.top > area.source_top) {
        for (int j = rows - 1; j >= 0; --j)
            std::memmove(out + j * out_stride, in + j * in_stride, row_bytes);
    } else {
        for (int j = 0; j < rows; ++j)
            std::memmove(out + j * out_stride, in + j * in_stride, row_bytes);
    }
}

void fill_rect(Surface& destination, const Rect& area, Pixel colour, const Rect& clip) {
    Rect target = area.intersect(clip).intersect(destination.bounds());
    if (target.empty()) return;
    for (int y = target.top; y < target.bottom; ++y)
        std::fill_n(destination.row(y) + target.left, target.width(), colour);
}

}  // namespace win16::detail
