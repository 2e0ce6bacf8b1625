// The X11 desktop grab.
#include "desktop/x11/x11_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win16::detail {

namespace {

// The first X error seen while reading, so that a refused request fails the grab instead of
// ending the process.
int g_grab_error = 0;
int note_grab_error(::Display*, XErrorEvent* error) {
    if (!g_grab_error)
        g_grab_error = error->error_code;
    return 0;
}

class ErrorTrap {
  public:
    explicit ErrorTrap(::Display* display) : m_display(display) {
        g_grab_error = 0;
        m_previous = XSetErrorHandler(note_grab_error);
    }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    // Waits for the server to have answered everything asked so far.
    bool failed() {
        XSync(m_display, False);
        return g_grab_error != 0;
    }

  private:
    ::Display* m_display;
    int (*m_previous)(::Display*, XErrorEvent*) = nullptr;
};

struct DisplayCloser {
    void operator()(::Display* display) const {
        if (display)
            XCloseDisplay(display);
    }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// One channel of a pixel, scaled to 8 bits.
uint32_t channel(uint32_t pixel, uint32_t mask) {
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8)
        return value >> (bits - 8);
    // Repeats the bits to fill 8, so that the brightest value stays 255.
    uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += bits) wide = (wide << bits) | value;
    return wide >> (((8 + bits - 1) / bits) * bits - 8);
}

uint32_t read_pixel(const uint8_t* p, int bytes, bool msb_first) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        int byte = msb_first ? i : bytes - 1 - i;
        value = (value << 8) | p[byte];
    }
    return value;
}

// Whether an image's pixels already lie as a surface's do: 32-bit 0x..RRGGBB, rows end to end.
bool is_surface_layout(const XImage& image) {
    return image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
           image.red_mask == 0xFF0000 && image.green_mask == 0x00FF00 &&
           image.blue_mask == 0x0000FF && image.bytes_per_line == image.width * 4;
}

// Reads the root window into shared memory, which the server writes straight into. Pixels
// already in a surface's layout keep that memory for the screen (desktop.shared), with the
// server still attached to it, and the picture is a copy of them; others are converted into
// the picture. False when the server would not.
bool read_with_shm(::Display* display, Window root, Visual* visual, int depth,
                   X11Desktop& desktop) {
    XShmSegmentInfo segment{};
    std::unique_ptr<XImage, ImageDestroyer> image(XShmCreateImage(
        display, visual, depth, ZPixmap, nullptr, &segment, desktop.width, desktop.height));
    if (!image)
        return false;
    std::optional<SharedMemory> memory =
        SharedMemory::make(static_cast<size_t>(image->bytes_per_line) * desktop.height);
    if (!memory)
        return false;
    segment.shmid = memory->id();
    segment.shmaddr = static_cast<char*>(memory->address());
    segment.readOnly = False;
    ErrorTrap trap(display);
    if (!XShmAttach(display, &segment) || trap.failed())
        return false;
    image->data = segment.shmaddr;
    const bool read = XShmGetImage(display, root, image.get(), 0, 0, AllPlanes) && !trap.failed();
    if (read && is_surface_layout(*image)) {
        desktop.picture = Surface(desktop.width, desktop.height);
        copy_clearing_unused_byte(*desktop.picture, reinterpret_cast<Pixel*>(image->data));
        desktop.shared = std::move(memory);
    } else {
        if (read)
            desktop.picture = surface_from_x_image(*image);
        XShmDetach(display, &segment);
        trap.failed();
    }
    image->data = nullptr;  // the memory is not the image's to free
    return desktop.picture.has_value();
}

std::optional<Surface> read_with_get_image(::Display* display, Window root, int width, int height) {
    ErrorTrap trap(display);
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap));
    if (!image || trap.failed())
        return std::nullopt;
    return surface_from_x_image(*image);
}

}  // namespace

void copy_clearing_unused_byte(Surface& picture, Pixel* source) {
    constexpr Pixel kColour = 0x00FFFFFF;
    const size_t width = static_cast<size_t>(picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        Pixel* row = source + y * width;
        Pixel* copy = picture.row(y);
        Pixel seen = 0;
        size_t x = 0;
#if defined(__SSE2__)
        const __m128i colour = _mm_set1_epi32(static_cast<int>(kColour));
        __m128i seen4 = _mm_setzero_si128();
        for (; x + 4 <= width; x += 4) {
            __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            seen4 = _mm_or_si128(seen4, four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + x), _mm_and_si128(four, colour));
        }
        seen = _mm_movemask_epi8(
                   _mm_cmpeq_epi8(_mm_andnot_si128(colour, seen4), _mm_setzero_si128())) != 0xFFFF
                   ? ~kColour
                   : 0;
#endif
        for (; x < width; ++x) {
            seen |= row[x];
            copy[x] = row[x] & kColour;
        }
        if (seen & ~kColour)
            for (x = 0; x < width; ++x) row[x] &= kColour;
    }
}

std::optional<Surface> surface_from_x_pixels(const uint8_t* data, const XPixelLayout& layout) {
    if (layout.width <= 0 || layout.height <= 0 || !layout.red_mask || !layout.green_mask ||
        !layout.blue_mask)
        return std::nullopt;
    if (layout.bits_per_pixel != 16 && layout.bits_per_pixel != 24 && layout.bits_per_pixel != 32)
        return std::nullopt;
    Surface surface(layout.width, layout.height);
    const int bytes = layout.bits_per_pixel / 8;
    const bool plain = bytes == 4 && !layout.msb_first && layout.red_mask == 0xFF0000 &&
                       layout.green_mask == 0x00FF00 && layout.blue_mask == 0x0000FF;
    for (int y = 0; y < layout.height; ++y) {
        const uint8_t* source = data + static_cast<size_t>(y) * layout.bytes_per_line;
        Pixel* row = surface.row(y);
        if (plain) {
            // The common case, already our layout but for the unused top byte.
            std::memcpy(row, source, static_cast<size_t>(layout.width) * 4);
            for (int x = 0; x < layout.width; ++x) row[x] &= 0x00FFFFFF;
            continue;
        }
        for (int x = 0; x < layout.width; ++x) {
            uint32_t value =
                read_pixel(source + static_cast<size_t>(x) * bytes, bytes, layout.msb_first);
            row[x] = (channel(value, layout.red_mask) << 16) |
                     (channel(value, layout.green_mask) << 8) | channel(value, layout.blue_mask);
        }
    }
    return surface;
}

std::optional<Surface> surface_from_x_image(const XImage& image, uint32_t red_mask,
                                            uint32_t green_mask, uint32_t blue_mask) {
    XPixelLayout layout{image.width,
                        image.height,
                        image.bytes_per_line,
                        image.bits_per_pixel,
                        static_cast<uint32_t>(image.red_mask),
                        static_cast<uint32_t>(image.green_mask),
                        static_cast<uint32_t>(image.blue_mask),
                        image.byte_order == MSBFirst};
    if (!layout.red_mask && !layout.green_mask && !layout.blue_mask) {
        layout.red_mask = red_mask;
        layout.green_mask = green_mask;
        layout.blue_mask = blue_mask;
    }
    return surface_from_x_pixels(reinterpret_cast<const uint8_t*>(image.data), layout);
}

std::optional<X11Desktop> read_x11_desktop() {
    std::shared_ptr<::Display> display(XOpenDisplay(nullptr), DisplayCloser());
    if (!display)
        return std::nullopt;
    int screen = DefaultScreen(display.get());
    Window root = RootWindow(display.get(), screen);
    XWindowAttributes attributes;
    X11Desktop desktop;
    if (!XGetWindowAttributes(display.get(), root, &attributes)) {
        desktop.problem = "the X server did not describe its screen";
        return desktop;
    }
    desktop.width = attributes.width;
    desktop.height = attributes.height;
    if (attributes.map_state != IsViewable) {
        desktop.problem = "the X screen is not viewable";
        return desktop;
    }
    if (!(XShmQueryExtension(display.get()) &&
          read_with_shm(display.get(), root, attributes.visual, attributes.depth, desktop)))
        desktop.picture = read_with_get_image(display.get(), root, desktop.width, desktop.height);
    if (!desktop.picture)
        desktop.problem = "the X server would not give the screen's pixels";
    if (desktop.shared)
        desktop.server_attachment = std::move(display);
    return desktop;
}

}  // namespace win16::detail
