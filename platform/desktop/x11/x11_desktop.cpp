// The X11 desktop grab.
#include "desktop/x11/x11_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>
#include <memory>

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
    void operator()(::Display* display) const { XCloseDisplay(display); }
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

std::optional<Surface> read_with_shm(::Display* display, Window root, Visual* visual, int depth,
                                     int width, int height) {
    XShmSegmentInfo segment{};
    std::unique_ptr<XImage, ImageDestroyer> image(
        XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, width, height));
    if (!image)
        return std::nullopt;
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment.shmid < 0)
        return std::nullopt;
    void* address = shmat(segment.shmid, nullptr, 0);
    // Marked for removal at once: the segment goes when both sides have let go of it.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1))
        return std::nullopt;
    segment.shmaddr = image->data = static_cast<char*>(address);
    segment.readOnly = False;
    std::optional<Surface> picture;
    {
        ErrorTrap trap(display);
        bool attached = XShmAttach(display, &segment) && !trap.failed();
        if (attached && XShmGetImage(display, root, image.get(), 0, 0, AllPlanes) &&
            !trap.failed()) {
            picture = surface_from_x_image(*image);
        }
        if (attached)
            XShmDetach(display, &segment);
        trap.failed();
    }
    image->data = nullptr;  // the segment is not the image's to free
    shmdt(address);
    return picture;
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
    std::unique_ptr<::Display, DisplayCloser> display(XOpenDisplay(nullptr));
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
    if (XShmQueryExtension(display.get()))
        desktop.picture = read_with_shm(display.get(), root, attributes.visual, attributes.depth,
                                        desktop.width, desktop.height);
    if (!desktop.picture)
        desktop.picture = read_with_get_image(display.get(), root, desktop.width, desktop.height);
    if (!desktop.picture)
        desktop.problem = "the X server would not give the screen's pixels";
    return desktop;
}

}  // namespace win16::detail
