// The X11 desktop grab.
#include "desktop/x11/x11_desktop.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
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

using MakeTarget = std::function<std::optional<PictureTarget>(int width, int height)>;

// Whether the server can map a memory file of ours: MIT-SHM 1.2, and a connection that can
// carry a descriptor.
bool takes_memory_files(::Display* display) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) !=
            0 ||
        address.ss_family != AF_UNIX)
        return false;
    xcb_connection_t* connection = XGetXCBConnection(display);
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    std::unique_ptr<xcb_shm_query_version_reply_t, decltype(&std::free)> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr),
        &std::free);
    return version && (version->major_version > 1 ||
                       (version->major_version == 1 && version->minor_version >= 2));
}

// Has the server write the root window straight into the memory file that `make_target`
// makes. False, with nothing read, when the server cannot or the pixels would not lie as a
// surface's.
bool read_into_target(::Display* display, Window root, Visual* visual, int depth,
                      const MakeTarget& make_target, X11Desktop& desktop) {
    if (!takes_memory_files(display))
        return false;
    // An image without memory describes the layout the server would write.
    XShmSegmentInfo no_segment{};
    std::unique_ptr<XImage, ImageDestroyer> layout(XShmCreateImage(
        display, visual, depth, ZPixmap, nullptr, &no_segment, desktop.width, desktop.height));
    if (!layout || !is_surface_layout(*layout))
        return false;
    std::optional<PictureTarget> target = make_target(desktop.width, desktop.height);
    if (!target)
        return false;
    const int server_fd = dup(target->fd);  // the connection closes it once sent
    if (server_fd < 0)
        return false;
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // Asked together, answered in one round trip; the detach is waited for, so that the
    // server no longer maps the file when this returns.
    xcb_void_cookie_t attached = xcb_shm_attach_fd_checked(connection, segment, server_fd, 0);
    xcb_shm_get_image_cookie_t read = xcb_shm_get_image(
        connection, static_cast<xcb_drawable_t>(root), 0, 0, static_cast<uint16_t>(desktop.width),
        static_cast<uint16_t>(desktop.height), ~uint32_t{0}, XCB_IMAGE_FORMAT_Z_PIXMAP, segment,
        static_cast<uint32_t>(target->offset));
    xcb_void_cookie_t detached = xcb_shm_detach_checked(connection, segment);
    std::free(xcb_request_check(connection, attached));
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_shm_get_image_reply(connection, read, &error));
    const bool ok = !error;
    std::free(error);
    std::free(xcb_request_check(connection, detached));
    if (!ok)
        return false;
    desktop.in_target = true;
    return true;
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

namespace {

constexpr Pixel kColour = 0x00FFFFFF;  // the bits of a pixel that are its colour

// Clears the byte above red in a row, writing the cleared pixels to `copy` when there is one;
// the row itself is written only when some pixel of it has that byte set, and then it says so.
bool clear_row(Pixel* row, Pixel* copy, size_t width) {
    Pixel seen = 0;
    size_t x = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(kColour));
    __m128i seen4 = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        seen4 = _mm_or_si128(seen4, four);
        if (copy)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + x), _mm_and_si128(four, colour));
    }
    seen = _mm_movemask_epi8(
               _mm_cmpeq_epi8(_mm_andnot_si128(colour, seen4), _mm_setzero_si128())) != 0xFFFF
               ? ~kColour
               : 0;
#endif
    for (; x < width; ++x) {
        seen |= row[x];
        if (copy)
            copy[x] = row[x] & kColour;
    }
    if (!(seen & ~kColour))
        return false;
    for (x = 0; x < width; ++x) row[x] &= kColour;
    return true;
}

}  // namespace

void copy_clearing_unused_byte(Surface& picture, Pixel* source) {
    const size_t width = static_cast<size_t>(picture.width());
    for (int y = 0; y < picture.height(); ++y) clear_row(source + y * width, picture.row(y), width);
}

bool clear_unused_byte(Pixel* pixels, size_t count) {
    // In rows of a few KiB, so that a row found to need it is still in the cache.
    constexpr size_t kRow = 1024;
    bool written = false;
    for (size_t done = 0; done < count; done += kRow)
        written |= clear_row(pixels + done, nullptr, std::min(kRow, count - done));
    return written;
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

namespace {

std::optional<X11Desktop> read_desktop(const MakeTarget* make_target) {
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
    if (make_target && read_into_target(display.get(), root, attributes.visual, attributes.depth,
                                        *make_target, desktop))
        return desktop;
    if (!(XShmQueryExtension(display.get()) &&
          read_with_shm(display.get(), root, attributes.visual, attributes.depth, desktop)))
        desktop.picture = read_with_get_image(display.get(), root, desktop.width, desktop.height);
    if (!desktop.picture)
        desktop.problem = "the X server would not give the screen's pixels";
    if (desktop.shared)
        desktop.server_attachment = std::move(display);
    return desktop;
}

}  // namespace

std::optional<X11Desktop> read_x11_desktop() {
    return read_desktop(nullptr);
}

std::optional<X11Desktop> read_x11_desktop_into(const MakeTarget& make_target) {
    return read_desktop(&make_target);
}

}  // namespace win16::detail
