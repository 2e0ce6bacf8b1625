// The display in a window that another program owns.
//
// Sections: faults; presenting with XPutImage; opening; presenting; events and waiting.
#include "display/x11window/x11_window_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>

#include "clock.h"
#include "display/sdl/stop_signals.h"
#include "display/sdl/x11_errors.h"

namespace win16::detail {

namespace {

constexpr uint64_t kResizeSettleMs = 200;  // a size must hold this long before it is followed
constexpr uint64_t kStalePresentMs = 50;   // a present with no wait behind it uploads after this
constexpr int kWindowGoneExit = 0;         // the window's owner ended the run

uint64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// --- Faults -----------------------------------------------------------------------------------

unsigned long g_watched_window = 0;
bool g_window_gone = false;
std::string g_x_error;  // the first X error of the run that is not the window's going

int note_x_error(::Display* display, XErrorEvent* error) {
    // A window that its owner destroyed answers every request with BadWindow or BadDrawable
    // until its DestroyNotify arrives; that is the end of the run, not a fault.
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        error->resourceid == g_watched_window) {
        g_window_gone = true;
        return 0;
    }
    if (g_x_error.empty())
        g_x_error = x_error_line(display, *error);
    return 0;
}

int note_x_connection_lost(::Display*) {
    // The window went with the server: the run is over as if it had been destroyed.
    static const char kMessage[] = "morvelle: the X display went away\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(kWindowGoneExit);
}

// --- Presenting with XPutImage ----------------------------------------------------------------

// For a server that cannot share memory with us (one on another machine): the screen's own
// pixels are sent, box by box, from an image that borrows them.
class PutImagePresenter final : public Presenter {
  public:
    PutImagePresenter(::Display* display, ::Window window, XImage* image)
        : m_display(display), m_window(window), m_image(image) {
        XGCValues values{};
        values.graphics_exposures = False;
        m_gc = XCreateGC(m_display, m_window, GCGraphicsExposures, &values);
    }
    ~PutImagePresenter() override {
        XFreeGC(m_display, m_gc);
        m_image->data = nullptr;
        XDestroyImage(m_image);
    }
    bool busy() const override { return false; }
    const char* name() const override { return "putimage"; }
    void show(const Surface& screen, const std::vector<Rect>& boxes) override {
        // XPutImage only reads the pixels it sends.
        m_image->data = reinterpret_cast<char*>(const_cast<Pixel*>(screen.data()));
        for (const Rect& box : boxes)
            XPutImage(m_display, m_window, m_gc, m_image, box.left, box.top, box.left, box.top,
                      static_cast<unsigned>(box.width()), static_cast<unsigned>(box.height()));
        XFlush(m_display);
    }
    void finish() override { XSync(m_display, False); }

  private:
    ::Display* m_display;
    ::Window m_window;
    XImage* m_image;
    GC m_gc = nullptr;
};

// Nothing when the window's pixels are not 32-bit 0x00RRGGBB, as ours are.
std::unique_ptr<Presenter> make_put_image_presenter(::Display* display, ::Window window, int width,
                                                    int height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return nullptr;
    XImage* image =
        XCreateImage(display, attributes.visual, attributes.depth, ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image)
        return nullptr;
    if (image->bits_per_pixel != 32 || image->red_mask != 0xFF0000 ||
        image->green_mask != 0x00FF00 || image->blue_mask != 0x0000FF ||
        image->byte_order != LSBFirst) {
        XDestroyImage(image);
        return nullptr;
    }
    return std::make_unique<PutImagePresenter>(display, window, image);
}

}  // namespace

void X11WindowDisplay::check_run() {
    if (int signal = stop_signal())
        throw DisplayStopped(signal == SIGTERM ? kWindowGoneExit : 128 + signal);
    if (g_window_gone)
        throw DisplayStopped(kWindowGoneExit);
    if (!g_x_error.empty())
        throw DisplayFault("the X server refused a request: " + g_x_error);
}

// --- Opening ----------------------------------------------------------------------------------

X11WindowDisplay::X11WindowDisplay(::Display* connection, const X11WindowOptions& options,
                                   Surface desktop)
    : m_connection(connection),
      m_window(options.window),
      m_screen(std::move(desktop)),
      m_pending(m_screen.width(), m_screen.height()),
      m_resized(options.resized) {
    g_watched_window = m_window;
    XSetErrorHandler(note_x_error);
    XSetIOErrorHandler(note_x_connection_lost);
    // Only what tells of the window itself: its size, its end, what needs painting again. Input
    // stays the owner's; a second client may not even ask for button presses.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_connection, m_window, &attributes))
        throw std::runtime_error("the window is gone");
    XSelectInput(m_connection, m_window, StructureNotifyMask | ExposureMask);
    XSync(m_connection, False);
    if (g_window_gone)
        throw std::runtime_error("the window is gone");

    const int width = m_screen.width(), height = m_screen.height();
    if (options.presenter != "putimage")
        m_presenter = make_xshm_presenter(m_connection, m_window, width, height);
    if (!m_presenter) {
        if (options.presenter == "xshm")
            std::fprintf(stderr,
                         "morvelle: no X11 shared memory here; presenting with XPutImage\n");
        m_presenter = make_put_image_presenter(m_connection, m_window, width, height);
    }
    if (!m_presenter)
        throw std::runtime_error("the window's pixels are not 24-bit colour in 32 bits");
    m_stats.presenter = m_presenter->name();
}

X11WindowDisplay::~X11WindowDisplay() {
    m_presenter.reset();
    XCloseDisplay(m_connection);
    g_watched_window = 0;
}

void X11WindowDisplay::show_once() {
    if (m_shown)
        return;
    m_shown = true;
    m_presenter->show(m_screen, {m_screen.bounds()});
    m_presenter->finish();
    m_stats.first_frame_ns = monotonic_ns();
    m_last_upload_ms = steady_ms();
    take_events();
}

// --- Presenting -------------------------------------------------------------------------------

void X11WindowDisplay::present(const std::vector<Rect>& changed) {
    check_run();
    uint64_t covered = m_pending.add(changed);
    if (covered) {
        m_stats.pixels_changed += covered;
        ++m_stats.presents;
        m_stats.rects += changed.size();
        if (covered == m_screen.pixel_count())
            ++m_stats.full_screen_presents;
    }
    if (m_shown && steady_ms() - m_last_upload_ms >= kStalePresentMs) {
        take_events();
        upload();
    }
}

void X11WindowDisplay::upload() {
    if (!m_shown || m_pending.empty() || m_presenter->busy())
        return;
    std::vector<Rect> boxes = m_pending.take(UINT64_MAX);
    m_presenter->show(m_screen, boxes);
    m_last_upload_ms = steady_ms();
    ++m_stats.frames;
    m_stats.pixels_presented += area_of(boxes);
}

// --- Events and waiting -----------------------------------------------------------------------

void X11WindowDisplay::handle(const XEvent& event) {
    if (m_presenter->handle_x_event(event))
        return;
    switch (event.type) {
        case DestroyNotify:
            if (event.xdestroywindow.window == m_window)
                g_window_gone = true;
            break;
        case ConfigureNotify:
            if (event.xconfigure.window != m_window)
                break;
            if (event.xconfigure.width == m_screen.width() &&
                event.xconfigure.height == m_screen.height()) {
                m_resize_due_ms = 0;  // back to the size it has
                break;
            }
            m_new_width = event.xconfigure.width;
            m_new_height = event.xconfigure.height;
            m_resize_due_ms = steady_ms() + kResizeSettleMs;
            break;
        case Expose:
            m_pending.add(
                {Rect{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                      event.xexpose.y + event.xexpose.height}});
            break;
        default:
            break;
    }
}

void X11WindowDisplay::take_events() {
    while (XPending(m_connection) > 0) {
        XEvent event;
        XNextEvent(m_connection, &event);
        handle(event);
    }
}

void X11WindowDisplay::follow_resize() {
    if (!m_resize_due_ms || steady_ms() < m_resize_due_ms)
        return;
    m_resize_due_ms = 0;
    if (m_resized)
        m_resized(m_new_width, m_new_height);
}

std::optional<InputEvent> X11WindowDisplay::poll_input(Clock&) {
    check_run();
    show_once();
    take_events();
    check_run();
    follow_resize();
    return std::nullopt;
}

void X11WindowDisplay::wait_for_input(Clock& clock, std::optional<uint32_t> deadline) {
    check_run();
    show_once();
    take_events();
    check_run();
    follow_resize();
    upload();

    int timeout = -1;
    if (deadline)
        timeout = std::max(static_cast<int32_t>(*deadline - clock.now()), 0);
    if (m_resize_due_ms) {
        int settle = static_cast<int>(std::max<int64_t>(
            static_cast<int64_t>(m_resize_due_ms) - static_cast<int64_t>(steady_ms()), 0));
        timeout = timeout < 0 ? settle : std::min(timeout, settle);
    }
    // Events that Xlib already read wait in its queue, where poll cannot see them.
    if (XEventsQueued(m_connection, QueuedAfterFlush) > 0)
        return;
    pollfd watched[2] = {{ConnectionNumber(m_connection), POLLIN, 0},
                         {stop_signal_fd(), POLLIN, 0}};
    poll(watched, watched[1].fd >= 0 ? 2 : 1, timeout);
    take_events();
    check_run();
}

}  // namespace win16::detail
