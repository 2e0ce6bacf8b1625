// Surfaces and the two block operations every context is built on.
#include "surface.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win16::detail {

void Surface::FreeDeleter::operator()(Pixel*) const {
    std::free(block);
}

// Pixels start on a cache line, and so does every row when the width is a multiple of 16:
// streaming copies write whole lines.
constexpr size_t kLineBytes = 64;

Surface::Surface(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)) {
    // calloc hands out zeroed pages lazily, so a large black surface costs nothing until drawn.
    const size_t bytes = std::max<size_t>(pixel_count(), 1) * sizeof(Pixel) + kLineBytes;
    void* block = std::calloc(bytes, 1);
    if (!block)
        throw std::bad_alloc();
    const uintptr_t start =
        (reinterpret_cast<uintptr_t>(block) + kLineBytes - 1) & ~(kLineBytes - 1);
    m_pixels = std::unique_ptr<Pixel[], FreeDeleter>(reinterpret_cast<Pixel*>(start), {block});
}

Surface Surface::over(Pixel* pixels, int width, int height) {
    Surface surface;
    surface.m_width = std::max(width, 0);
    surface.m_height = std::max(height, 0);
    surface.m_pixels = std::unique_ptr<Pixel[], FreeDeleter>(pixels, {nullptr});
    return surface;
}

Surface Surface::clone() const {
    Surface copy(m_width, m_height);
    if (pixel_count() > 0)
        std::memcpy(copy.data(), data(), pixel_count() * sizeof(Pixel));
    return copy;
}

bool Surface::operator==(const Surface& other) const {
    return m_width == other.m_width && m_height == other.m_height &&
           (pixel_count() == 0 ||
            std::memcmp(data(), other.data(), pixel_count() * sizeof(Pixel)) == 0);
}

// The streaming threshold when the cache size is unknown, and its bounds when it is reported.
constexpr size_t kStreamingDefault = size_t{16} << 20;
constexpr size_t kStreamingLeast = size_t{4} << 20;
constexpr size_t kStreamingMost = size_t{64} << 20;

namespace {

// "32768K", "8M" or "1048576", as sysfs writes a cache's size; 0 for anything else.
size_t parse_cache_size(const std::string& text) {
    size_t digits = 0;
    unsigned long long value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[digits] - '0');
        if (value > (1ull << 40))
            return 0;
        ++digits;
    }
    if (digits == 0)
        return 0;
    const std::string unit = text.substr(digits);
    if (unit.empty() || unit == "\n")
        return value;
    if (unit[0] == 'K')
        return value << 10;
    if (unit[0] == 'M')
        return value << 20;
    if (unit[0] == 'G')
        return value << 30;
    return 0;
}

std::string first_line(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The last-level cache as the processor itself describes it, for when sysfs does not: Intel's
// leaf 4 and AMD's leaf 0x8000001D list the caches in the same form.
size_t cpuid_last_level_cache_bytes() {
#if defined(__x86_64__) || defined(__i386__)
    for (unsigned leaf : {4u, 0x8000001Du}) {
        // GCC declares the highest leaf unsigned, clang int.
        if (static_cast<unsigned>(__get_cpuid_max(leaf & 0x80000000u, nullptr)) < leaf)
            continue;
        size_t best = 0;
        int best_level = 0;
        for (unsigned index = 0; index < 16; ++index) {
            unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
            __cpuid_count(leaf, index, eax, ebx, ecx, edx);
            const unsigned type = eax & 0x1F;  // 0 ends the list; 2 is an instruction cache
            if (type == 0)
                break;
            if (type == 2)
                continue;
            const int level = static_cast<int>((eax >> 5) & 0x7);
            const size_t bytes = static_cast<size_t>((ebx >> 22) + 1) *
                                 (((ebx >> 12) & 0x3FF) + 1) * ((ebx & 0xFFF) + 1) *
                                 (static_cast<size_t>(ecx) + 1);
            if (level > best_level || (level == best_level && bytes > best)) {
                best_level = level;
                best = bytes;
            }
        }
        if (best > 0)
            return best;
    }
#endif
    return 0;
}

}  // namespace

size_t last_level_cache_bytes(const std::string& cache_dir) {
    std::error_code error;
    std::filesystem::directory_iterator entries(cache_dir, error);
    if (error)
        return 0;
    size_t best = 0;
    int best_level = 0;
    for (const auto& entry : entries) {
        if (entry.path().filename().string().rfind("index", 0) != 0)
            continue;
        if (first_line(entry.path() / "type") == "Instruction")
            continue;
        const int level = std::atoi(first_line(entry.path() / "level").c_str());
        const size_t bytes = parse_cache_size(first_line(entry.path() / "size"));
        if (bytes == 0 || level <= 0)
            continue;
        if (level > best_level || (level == best_level && bytes > best)) {
            best_level = level;
            best = bytes;
        }
    }
    return best;
}

size_t streaming_copy_bytes() {
    static const size_t bytes = [] {
        // sysconf's figure can be the host's under a hypervisor, or not this cache at all; the
        // caches the process runs on are listed in sysfs.
        size_t cache = last_level_cache_bytes("/sys/devices/system/cpu/cpu0/cache");
        if (cache == 0)
            cache = cpuid_last_level_cache_bytes();
        return cache > 0 ? std::clamp(cache / 2, kStreamingLeast, kStreamingMost)
                         : kStreamingDefault;
    }();
    return bytes;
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
    const int64_t hi =
        std::min({int64_t{d} + length, int64_t{clip_hi}, int64_t{dest_size}, shift + source_size});
    if (hi <= lo)
        return {};
    return {static_cast<int>(lo), static_cast<int>(hi), static_cast<int>(lo - shift)};
}

CopyArea clip_copy(const Surface& destination, int dx, int dy, int w, int h, const Surface& source,
                   int sx, int sy, const Rect& clip) {
    if (w <= 0 || h <= 0)
        return {};
    Span x = clip_axis(dx, w, sx, clip.left, clip.right, destination.width(), source.width());
    Span y = clip_axis(dy, h, sy, clip.top, clip.bottom, destination.height(), source.height());
    if (x.first == x.last || y.first == y.last)
        return {};
    return {{x.first, y.first, x.last, y.last}, x.source_first, y.source_first};
}

#if defined(__SSE2__)
// Large copies between different surfaces write with non-temporal stores: a frame that does not
// fit in the cache would otherwise be read in before it is overwritten, and would push everything
// else out on the way.
//
// One core reaches memory bandwidth only with many lines in flight and the hardware prefetcher
// alone keeps too few, so the source is also prefetched this far ahead.
constexpr size_t kPrefetchPixels = 2048 / sizeof(Pixel);
constexpr size_t kLinePixels = 64 / sizeof(Pixel);

// Copies n pixels with non-temporal stores. The prefetch runs on past the row, up to
// `source_end`, the end of the source's pixels, so that the next row is on its way as this one
// ends. The caller issues the sfence once all rows are done.
void stream_pixels(Pixel* d, const Pixel* s, size_t n, const Pixel* source_end) {
    // Stream whole cache lines only: a line written partly around the cache costs a memory
    // transaction of its own. Pixels up to the first line boundary go the ordinary way.
    while (n > 0 && reinterpret_cast<uintptr_t>(d) % 64 != 0) {
        *d++ = *s++;
        --n;
    }
    const size_t lines = n / kLinePixels;
    for (size_t i = 0; i < lines; ++i, d += kLinePixels, s += kLinePixels) {
        if (static_cast<size_t>(source_end - s) > kPrefetchPixels)
            _mm_prefetch(reinterpret_cast<const char*>(s + kPrefetchPixels), _MM_HINT_T0);
        auto* in = reinterpret_cast<const __m128i*>(s);
        auto* out = reinterpret_cast<__m128i*>(d);
        const __m128i a = _mm_loadu_si128(in);
        const __m128i b = _mm_loadu_si128(in + 1);
        const __m128i c = _mm_loadu_si128(in + 2);
        const __m128i e = _mm_loadu_si128(in + 3);
        _mm_stream_si128(out, a);
        _mm_stream_si128(out + 1, b);
        _mm_stream_si128(out + 2, c);
        _mm_stream_si128(out + 3, e);
    }
    // The last partial line, too, goes the ordinary way.
    for (size_t k = 0; k < n % kLinePixels; ++k) d[k] = s[k];
}
#endif

// Rows up to this long are copied inline rather than by a call of memmove for each: small
// blocks are mostly such rows.
constexpr size_t kShortRowPixels = 64;

// Copies one short row whose source and destination do not overlap.
inline void copy_short_row(Pixel* d, const Pixel* s, size_t n) {
#if defined(__SSE2__)
    constexpr size_t kPiece = 16 / sizeof(Pixel);
    if (n >= kPiece) {
        // The last piece ends where the row ends and may cover pixels already copied: it
        // writes them again with the same values, since the source is not written here.
        const size_t last = n - kPiece;
        for (size_t i = 0; i < last; i += kPiece)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + last),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + last)));
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

// Blocks of up to this many short rows have all their lines asked for before the copy starts;
// for taller blocks the lines asked for would start to push each other out of the first-level
// cache.
constexpr int kPrefetchedRows = 64;

// Copies `rows` short rows, each a stride on from the last; no row's destination overlaps its
// own source or that of a row copied after it. The rows of a small block lie a whole stride apart,
// where the hardware prefetcher does not look, so a block that is not in the cache would come in
// one row's misses at a time: asking for every line first keeps many misses in flight at once. The
// prefetches stay in the function that copies: GCC takes a function that only prefetches for one
// with no effect and drops the calls.
void copy_short_rows(Pixel* out, ptrdiff_t out_stride, const Pixel* in, ptrdiff_t in_stride,
                     int rows, size_t row_pixels) {
#if defined(__SSE2__)
    if (rows <= kPrefetchedRows) {
        const size_t last = (row_pixels - 1) * sizeof(Pixel);
        for (int j = 0; j < rows; ++j) {
            const auto* source = reinterpret_cast<const char*>(in + j * in_stride);
            const auto* target = reinterpret_cast<const char*>(out + j * out_stride);
            // Addresses a line apart from the row's start, and its last byte, reach every line.
            for (size_t offset = 0; offset < last; offset += kLineBytes) {
                _mm_prefetch(source + offset, _MM_HINT_T0);
                _mm_prefetch(target + offset, _MM_HINT_T0);
            }
            _mm_prefetch(source + last, _MM_HINT_T0);
            _mm_prefetch(target + last, _MM_HINT_T0);
        }
    }
#endif
    for (int j = 0; j < rows; ++j)
        copy_short_row(out + j * out_stride, in + j * in_stride, row_pixels);
}

}  // namespace

void copy_rect(Surface& destination, int dx, int dy, int w, int h, const Surface& source, int sx,
               int sy, const Rect& clip) {
    const CopyArea area = clip_copy(destination, dx, dy, w, h, source, sx, sy, clip);
    const Rect& target = area.target;
    if (target.empty())
        return;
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
    // Two surfaces cannot overlap, so a copy between them too large for the cache can stream.
    // It stays on this thread: shared among several, a frame copy ends sooner when copies come
    // back to back, but the saver makes one a tick, and then waking the others and sharing the
    // bandwidth cost more CPU than they save, while one thread keeps 100 ticks/s even at 4K.
    if (!same && total_bytes >= streaming_copy_bytes()) {
        const Pixel* source_end = source.data() + source.pixel_count();
        if (one_block) {
            stream_pixels(out, in, total_bytes / sizeof(Pixel), source_end);
        } else {
            for (int j = 0; j < rows; ++j)
                stream_pixels(out + static_cast<size_t>(j) * destination.width(),
                              in + static_cast<size_t>(j) * source.width(), row_pixels, source_end);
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
    ptrdiff_t out_stride = destination.width();
    ptrdiff_t in_stride = source.width();
    // Moving down within one surface: walk the rows from the bottom so no source row is
    // overwritten before it is read. Different rows never share memory, so no other order
    // matters.
    if (same && target.top > area.source_top) {
        out += (rows - 1) * out_stride;
        in += (rows - 1) * in_stride;
        out_stride = -out_stride;
        in_stride = -in_stride;
    }
    // Only a move along one row of one surface can overlap a row with itself.
    if (row_pixels <= kShortRowPixels && !(same && target.top == area.source_top)) {
        copy_short_rows(out, out_stride, in, in_stride, rows, row_pixels);
        return;
    }
    for (int j = 0; j < rows; ++j)
        std::memmove(out + j * out_stride, in + j * in_stride, row_bytes);
}

void fill_rect(Surface& destination, const Rect& area, Pixel colour, const Rect& clip) {
    Rect target = area.intersect(clip).intersect(destination.bounds());
    if (target.empty())
        return;
    // Whole rows lie end to end, so they fill as one run.
    if (target.width() == destination.width()) {
        std::fill_n(destination.row(target.top),
                    static_cast<size_t>(target.width()) * target.height(), colour);
        return;
    }
    for (int y = target.top; y < target.bottom; ++y)
        std::fill_n(destination.row(y) + target.left, target.width(), colour);
}

}  // namespace win16::detail
