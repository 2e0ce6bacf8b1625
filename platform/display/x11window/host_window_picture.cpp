// Pictures for a window that someone else owns.
#include "display/x11window/host_window_picture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

#include "desktop/x11/x11_desktop.h"

namespace win16::detail {

namespace {

// Finds where a foreign window lies, reads the screenshot pixmap stored on it, and cuts the
// window's part out of a picture of the whole screen. The two functions that ask the server hold a
// QuietErrors around their requests, so a window or pixmap that vanishes midway gives an empty
// result. They share this flag, which the error handler sets, so two QuietErrors must not overlap:
// the inner one would clear what the outer had noted.
bool g_read_failed = false;
int note_read_error(::Display*, XErrorEvent*) {
    g_read_failed = true;
    return 0;
}

// Answers the requests made in its life with errors noted rather than fatal: the window or
// the pixmap may go at any moment, since they are another program's.
class QuietErrors {
  public:
    explicit QuietErrors(::Display* display) : m_display(display) {
        // Errors of earlier requests still go to the previous handler, so they are drained before
        // the flag is cleared and the handler swapped.
        XSync(m_display, False);
        g_read_failed = false;
        m_previous = XSetErrorHandler(note_read_error);
    }
    ~QuietErrors() {
        // X errors arrive late: without this sync, one caused by the last request here would reach
        // the restored handler.
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    bool failed() {
        XSync(m_display, False);
        return g_read_failed;
    }

  private:
    ::Display* m_display;
    int (*m_previous)(::Display*, XErrorEvent*) = nullptr;
};

struct XFreer {
    void operator()(void* data) const { XFree(data); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Along one side: where the picture's part starts, where it goes in the window, and how long.
struct Span {
    int from = 0;
    int to = 0;
    int length = 0;
};

// The two cases, for a picture 800 long: a window of 1000 gives {0, 100, 800}, centred whatever
// its start. A window of 300 starting at -50 gives {0, 50, 250}, and one starting at 600 gives
// {600, 0, 200}. A window wholly outside gets length 0.
Span span_under(int picture_length, int window_start, int window_length) {
    if (window_length >= picture_length)
        return {0, (window_length - picture_length) / 2, picture_length};
    int from = std::max(window_start, 0);
    int end = std::min(window_start + window_length, picture_length);
    return {from, from - window_start, std::max(end - from, 0)};
}

}  // namespace

std::optional<WindowPlace> window_place(::Display* display, unsigned long window) {
    QuietErrors quiet(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || quiet.failed())
        return std::nullopt;
    WindowPlace place{0, 0, attributes.width, attributes.height};
    ::Window child = 0;
    // The root is the origin itself, so its place stays 0, 0.
    if (window != attributes.root &&
        !XTranslateCoordinates(display, window, attributes.root, 0, 0, &place.x, &place.y, &child))
        return std::nullopt;
    if (quiet.failed())
        return std::nullopt;
    return place;
}

std::optional<Surface> read_screenshot_property(::Display* display, unsigned long window) {
    QuietErrors quiet(display);
    // With True the atom is looked up, not created; None means that no window can carry the
    // property.
    Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", True);
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_PIXMAP, &type, &format,
                           &items, &left, &raw) != Success)
        return std::nullopt;
    std::unique_ptr<unsigned char, XFreer> data(raw);
    // Checked before the value is read: a missing property still counts as Success, with type None
    // and no items.
    if (type != XA_PIXMAP || format != 32 || items != 1 || left != 0)
        return std::nullopt;
    // Xlib hands 32-bit items over as longs.
    const Pixmap pixmap = static_cast<Pixmap>(*reinterpret_cast<const unsigned long*>(raw));
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!pixmap ||
        !XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth) ||
        quiet.failed())
        return std::nullopt;
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap));
    if (!image || quiet.failed())
        return std::nullopt;
    // A pixmap's image may carry no colour masks of its own: they are the screen's visual's.
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    return surface_from_x_image(*image, static_cast<uint32_t>(visual->red_mask),
                                static_cast<uint32_t>(visual->green_mask),
                                static_cast<uint32_t>(visual->blue_mask));
}

Surface picture_under_window(const Surface& screen, const WindowPlace& place) {
    Surface picture(place.width, place.height);
    // Each side is judged alone, so a window wider but lower than the picture is centred across
    // and cropped down.
    const Span across = span_under(screen.width(), place.x, place.width);
    const Span down = span_under(screen.height(), place.y, place.height);
    for (int row = 0; row < down.length; ++row)
        std::copy_n(screen.row(down.from + row) + across.from, across.length,
                    picture.row(down.to + row) + across.to);
    return picture;
}

}  // namespace win16::detail
