// The display in a window that another program owns.
//
// Sections: faults; presenting with XPutImage; opening; presenting; events and waiting; input
// from the supervisor.
#include "display/x11window/x11_window_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

#include "clock.h"
#include "display/clocks.h"
#include "display/sdl/stop_signals.h"
#include "display/sdl/x11_errors.h"
#include "display/sdl/x11_monitors.h"
#include "display/wayland/xkb_keys.h"

namespace win16::detail {

namespace {

constexpr uint64_t kResizeSettleMs = 200;  // a size must hold this long before it is followed
constexpr uint64_t kLookEveryUs = 1000;    // how often a loop that never waits looks for arrivals
constexpr int kWindowGoneExit = 0;         // the window's owner ended the run

// The refresh rate of the screen's current mode; 0 when the server does not say.
int refresh_rate(::Display* display, ::Window window) {
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base))
        return 0;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 0;
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, attributes.root);
    if (!config)
        return 0;
    const int rate = XRRConfigCurrentRate(config);
    XRRFreeScreenConfigInfo(config);
    return rate;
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
    // In a window of xscreensaver's, SIGTERM is how the saver is told to end; in the cover, a
    // saver that ends unasked (as a kill does) is started again.
    if (int signal = stop_signal())
        throw DisplayStopped(signal == SIGTERM && m_input_fd < 0 ? kWindowGoneExit : 128 + signal);
    if (g_window_gone)
        throw DisplayStopped(kWindowGoneExit);
    if (!g_x_error.empty())
        throw DisplayFault("the X server refused a request: " + g_x_error);
}

// --- Opening ----------------------------------------------------------------------------------

X11WindowDisplay::X11WindowDisplay(::Display* connection, const X11WindowOptions& options,
                                   int width, int height,
                                   const std::function<WindowDesktop()>& desktop)
    : m_connection(connection),
      m_window(options.window),
      m_pending(width, height),
      m_resized(options.resized),
      m_input_fd(options.input_fd) {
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
    m_pacer = FramePacer(refresh_rate(m_connection, m_window));

    WindowDesktop first = desktop();
    m_desktop_memory = std::move(first.memory);
    m_screen = std::move(first.picture);
    // Effects draw straight into what the server reads, when it lets them; the picture they
    // started from is the program's to keep.
    if (Pixel* shared = m_presenter->shared_pixels()) {
        Surface on_screen = Surface::over(shared, width, height);
        copy_rect(on_screen, 0, 0, width, height, m_screen, 0, 0, on_screen.bounds());
        m_desktop_picture = std::exchange(m_screen, std::move(on_screen));
        // The picture is read again only where a window uncovers the desktop; till then its
        // pages can wait in the supervisor's file rather than in this process too.
        if (m_desktop_memory)
            m_desktop_memory->drop_resident_pages();
    }
}

X11WindowDisplay::~X11WindowDisplay() {
    m_presenter.reset();
    if (m_hidden_cursor)
        XFreeCursor(m_connection, m_hidden_cursor);
    if (m_input_fd >= 0)
        close(m_input_fd);
    XCloseDisplay(m_connection);
    g_watched_window = 0;
}

// The parts of the monitors that the window covers, in its own coordinates; a cover over the
// root window sees them all, a preview pane usually one.
std::vector<Rect> X11WindowDisplay::monitors() {
    XWindowAttributes attributes;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XGetWindowAttributes(m_connection, m_window, &attributes) ||
        !XTranslateCoordinates(m_connection, m_window, attributes.root, 0, 0, &x, &y, &child))
        return Display::monitors();
    const Rect window = m_screen.bounds().offset(x, y);
    std::vector<Rect> inside;
    for (const Rect& monitor : x11_monitors(m_connection, window)) {
        const Rect part = monitor.intersect(window);
        if (!part.empty())
            inside.push_back(part.offset(-x, -y));
    }
    return inside.empty() ? Display::monitors() : inside;
}

void X11WindowDisplay::show_once() {
    if (m_shown)
        return;
    m_shown = true;
    // The whole first frame covers what was exposed or changed before it, such as the cover
    // mapped while this display got ready: the server has sent those events by the sync.
    XSync(m_connection, False);
    m_x_readable = true;
    take_events();
    m_pending.take(UINT64_MAX);
    m_presenter->show(m_screen, {m_screen.bounds()});
    m_presenter->finish();
    m_stats.first_frame_ns = monotonic_ns();
    m_pacer.start(steady_us());
    m_x_readable = true;  // what came while the frame went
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
    // Shown at once when a frame is due, whatever the ticks cost; else at a later present or
    // wait. The server's word that it has read the last frame may be waiting to be read.
    if (frame_due()) {
        if (m_presenter->busy())
            look_for_arrivals();
        take_events();
        upload();
    }
}

bool X11WindowDisplay::frame_due() const {
    return m_shown && !m_pending.empty() && m_pacer.due(steady_us());
}

void X11WindowDisplay::upload() {
    if (!frame_due() || m_presenter->busy())
        return;
    const std::vector<Rect>& boxes = m_pending.take(UINT64_MAX);
    m_presenter->show(m_screen, boxes);
    m_flushed_before = XNextRequest(m_connection);  // showing sends what it asks at once
    m_pacer.shown(steady_us());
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
        case MappingNotify:
            // The keymap changed (xdotool types some characters that way): keys forwarded
            // from now on are read with the new one.
            XRefreshKeyboardMapping(const_cast<XMappingEvent*>(&event.xmapping));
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

void X11WindowDisplay::note_arrivals(const pollfd* connection_and_input) {
    constexpr short kArrived = POLLIN | POLLHUP | POLLERR;
    m_x_readable = m_x_readable || (connection_and_input[0].revents & kArrived);
    m_input_readable = m_input_readable || (connection_and_input[1].revents & kArrived);
    m_last_look_us = steady_us();
}

void X11WindowDisplay::look_for_arrivals() {
    // Reading costs system calls even when nothing came, and the waits tell when something
    // did; a loop that never waits, behind ticks that cost more than their period, looks now
    // and then. A descriptor of -1 is not watched.
    if (steady_us() - m_last_look_us < kLookEveryUs)
        return;
    pollfd watched[2] = {{ConnectionNumber(m_connection), POLLIN, 0}, {m_input_fd, POLLIN, 0}};
    poll(watched, 2, 0);
    note_arrivals(watched);
}

void X11WindowDisplay::flush_requests() {
    if (XNextRequest(m_connection) == m_flushed_before)
        return;
    XFlush(m_connection);
    m_flushed_before = XNextRequest(m_connection);
}

void X11WindowDisplay::take_events() {
    // Only what Xlib holds, and what the connection has when the last wait saw it readable.
    if (m_x_readable) {
        m_x_readable = false;
        XEventsQueued(m_connection, QueuedAfterReading);
    }
    while (XEventsQueued(m_connection, QueuedAlready) > 0) {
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
    look_for_arrivals();
    take_events();
    check_run();
    follow_resize();
    take_input();
    if (m_input.empty())
        return std::nullopt;
    InputEvent input = m_input.front();
    m_input.pop_front();
    return input;
}

void X11WindowDisplay::wait_for_input(Clock& clock, std::optional<uint32_t> deadline) {
    check_run();
    if (!m_input.empty())
        return;
    show_once();
    take_events();
    check_run();
    follow_resize();
    upload();

    std::optional<uint64_t> timer_us;
    if (deadline)
        timer_us =
            static_cast<uint64_t>(std::max(static_cast<int32_t>(*deadline - clock.now()), 0)) *
            1000;
    std::optional<uint64_t> wake_us = timer_us;
    auto wake_within = [&wake_us](uint64_t us) { wake_us = wake_us ? std::min(*wake_us, us) : us; };
    if (m_shown && !m_pending.empty() && !m_presenter->busy()) {
        // Changes held back for the frame rate go at the next frame, with the next tick when
        // that comes soon enough, else with a wake-up of their own; while the server reads the
        // last frame, its word that it is done wakes the wait.
        if (std::optional<uint64_t> frame_us = m_pacer.frame_wake_us(steady_us(), timer_us))
            wake_within(*frame_us);
    }
    if (m_resize_due_ms)
        wake_within(
            static_cast<uint64_t>(std::max<int64_t>(
                static_cast<int64_t>(m_resize_due_ms) - static_cast<int64_t>(steady_ms()), 0)) *
            1000);
    const int timeout = wake_us ? static_cast<int>((*wake_us + 999) / 1000) : -1;
    // Requests not sent yet could hold back the events waited for; a flush costs a read of
    // the connection, so it is made only when something was asked since the last one.
    flush_requests();
    // Events that Xlib already read wait in its queue, where poll cannot see them.
    if (XEventsQueued(m_connection, QueuedAlready) > 0)
        return;
    // A descriptor of -1 is not watched.
    pollfd watched[3] = {{ConnectionNumber(m_connection), POLLIN, 0},
                         {m_input_fd, POLLIN, 0},
                         {stop_signal_fd(), POLLIN, 0}};
    poll(watched, 3, timeout);
    note_arrivals(watched);
    take_events();
    check_run();
}

// --- Input from the supervisor ----------------------------------------------------------------

void X11WindowDisplay::take_input() {
    if (m_input_fd < 0 || !m_input_readable)
        return;
    m_input_readable = false;
    for (;;) {
        ForwardedInput record;
        ssize_t got = recv(m_input_fd, &record, sizeof record, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return;  // nothing more for now
        if (got == 0) {
            // The supervisor went, and its cover with it.
            g_window_gone = true;
            return;
        }
        if (got != sizeof record)
            continue;
        if (std::optional<InputEvent> input = translate(record))
            m_input.push_back(*input);
    }
}

std::optional<InputEvent> X11WindowDisplay::translate(const ForwardedInput& record) {
    InputEvent input;
    input.x = record.x;
    input.y = record.y;
    switch (record.kind) {
        case ForwardedInput::KeyDown:
        case ForwardedInput::KeyUp: {
            XKeyEvent key{};
            key.type = record.kind == ForwardedInput::KeyDown ? KeyPress : KeyRelease;
            key.display = m_connection;
            key.window = m_window;
            key.keycode = record.code;
            key.state = record.state;
            KeySym keysym = NoSymbol;
            char latin1[8];
            XLookupString(&key, latin1, sizeof latin1, &keysym, nullptr);
            // X's key codes are the kernel's plus 8, as xkb's are.
            const uint32_t evdev_code = record.code >= 8 ? record.code - 8 : 0;
            input.kind = key.type == KeyPress ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            input.virtual_key = virtual_key_for_xkb(static_cast<uint32_t>(keysym), evdev_code);
            if (key.type == KeyPress) {
                // The keysym's own character, as xkb gives it on Wayland.
                char typed[8] = {};
                const int length =
                    xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), typed, sizeof typed);
                const std::string_view text(typed, length > 1 ? length - 1 : 0);
                input.character =
                    character_for_xkb(text, input.virtual_key, record.state & ControlMask);
            }
            return input;
        }
        case ForwardedInput::ButtonDown:
        case ForwardedInput::ButtonUp:
            m_last_pointer = {input.x, input.y};
            if (record.code == Button4 || record.code == Button5) {
                // The wheel comes as presses of buttons 4 (up) and 5 (down), each one notch.
                if (record.kind != ForwardedInput::ButtonDown)
                    return std::nullopt;
                input.kind = InputEvent::Kind::Wheel;
                input.wheel = record.code == Button4 ? 1 : -1;
                return input;
            }
            // Windows 3.1 knew three buttons: left, right and middle, by X's 1, 3 and 2.
            if (record.code < Button1 || record.code > Button3)
                return std::nullopt;
            input.kind = record.kind == ForwardedInput::ButtonDown ? InputEvent::Kind::ButtonDown
                                                                   : InputEvent::Kind::ButtonUp;
            input.button = record.code == Button1 ? 0 : record.code == Button3 ? 1 : 2;
            return input;
        case ForwardedInput::Motion:
            if (m_warps.is_echo(input.x, input.y, m_last_pointer,
                                static_cast<uint32_t>(steady_ms())))
                return std::nullopt;
            input.kind = InputEvent::Kind::MouseMove;
            m_last_pointer = {input.x, input.y};
            return input;
        default:
            return std::nullopt;
    }
}

ScreenPoint X11WindowDisplay::pointer_position() {
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (XQueryPointer(m_connection, m_window, &root, &child, &root_x, &root_y, &x, &y, &mask))
        m_last_pointer = {x, y};
    return m_last_pointer;
}

void X11WindowDisplay::move_pointer(int x, int y) {
    if (m_input_fd < 0)
        return;  // the pointer is the window's owner's
    XWarpPointer(m_connection, None, m_window, 0, 0, 0, 0, x, y);
    XFlush(m_connection);
    m_warps.warped(x, y, static_cast<uint32_t>(steady_ms()));
    m_last_pointer = {x, y};
}

void X11WindowDisplay::show_pointer(bool visible) {
    if (m_input_fd < 0)
        return;
    if (visible) {
        XUndefineCursor(m_connection, m_window);
    } else {
        if (!m_hidden_cursor) {
            // A cursor of one pixel whose mask shows nothing.
            static const char kNoBits[1] = {0};
            Pixmap blank = XCreateBitmapFromData(m_connection, m_window, kNoBits, 1, 1);
            XColor black{};
            m_hidden_cursor = XCreatePixmapCursor(m_connection, blank, blank, &black, &black, 0, 0);
            XFreePixmap(m_connection, blank);
        }
        XDefineCursor(m_connection, m_window, m_hidden_cursor);
    }
    XFlush(m_connection);
}

void X11WindowDisplay::beep() {
    if (m_input_fd < 0)
        return;
    XBell(m_connection, 0);
    XFlush(m_connection);
}

}  // namespace win16::detail
