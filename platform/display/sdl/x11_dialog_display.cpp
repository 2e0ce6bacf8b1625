// Configuration mode's windows on X11.
//
// Sections: faults; opening and closing; the windows; presenting; input; waiting; the pointer.
#include "display/sdl/x11_dialog_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <stdexcept>

#include "clock.h"
#include "display/sdl/keymap.h"
#include "display/sdl/sdl_display.h"
#include "display/sdl/stop_signals.h"
#include "display/sdl/x11_errors.h"
#include "display/sdl/x11_keys.h"
#include "display/sdl/x11_monitors.h"
#include "gdi/text/cp1252.h"

namespace win16::detail {

namespace {

constexpr long kMoveResizeMove = 8;  // _NET_WM_MOVERESIZE_MOVE
constexpr long kSourceApplication = 1;
constexpr unsigned long kMotifDecorations = 1ul << 1;  // MWM_HINTS_DECORATIONS
constexpr unsigned char kSetInputFocusRequest = 42;    // X_SetInputFocus
constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                            FocusChangeMask;

// --- Faults -----------------------------------------------------------------------------------

std::string g_x_error;      // the first X error of the run, if any
bool g_tolerating = false;  // errors of a request that may fail are expected, not faults
bool g_tolerated = false;   // one came while they were

int note_x_error(::Display* display, XErrorEvent* error) {
    if (g_tolerating) {
        g_tolerated = true;
        return 0;
    }
    // Focus is a wish: the window may have gone, or not be viewable yet, when the request
    // arrives, and the window manager's own choice stands then.
    if (error->request_code == kSetInputFocusRequest && error->error_code == BadMatch)
        return 0;
    if (g_x_error.empty())
        g_x_error = x_error_line(display, *error);
    return 0;
}

// Requests whose errors are expected, such as reading a property of a window that may be
// gone: false when one failed.
class Tolerated {
  public:
    explicit Tolerated(::Display* display) : m_display(display) {
        XSync(m_display, False);
        g_tolerating = true;
        g_tolerated = false;
    }
    ~Tolerated() { g_tolerating = false; }
    Tolerated(const Tolerated&) = delete;
    Tolerated& operator=(const Tolerated&) = delete;
    bool succeeded() {
        XSync(m_display, False);
        return !g_tolerated;
    }

  private:
    ::Display* m_display;
};

// The 32-bit items of a window's property, empty when it has none of that type.
std::vector<unsigned long> property_items(::Display* display, ::Window window, Atom property,
                                          Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && actual == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

// Code page 1252 as ISO 8859-1, which WM_NAME is in: what it lacks becomes a question mark.
std::string latin1_from_ansi(const std::string& text) {
    std::string latin1 = text;
    for (char& c : latin1)
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0)
            c = '?';
    return latin1;
}

bool is_control_text(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    });
}

}  // namespace

void X11DialogDisplay::check_run() {
    if (int signal = stop_signal())
        throw DisplayStopped(128 + signal);
    if (!g_x_error.empty())
        throw DisplayFault("the X server refused a request: " + g_x_error);
}

unsigned long X11DialogDisplay::atom(const char* name) const {
    return XInternAtom(m_display, name, False);
}

// --- Opening and closing ----------------------------------------------------------------------

X11DialogDisplay::X11DialogDisplay(const std::function<Surface(int, int)>& desktop) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        throw std::runtime_error("cannot open the X display");
    XSetErrorHandler(note_x_error);
    XSetIOErrorHandler(end_on_lost_connection);
    const int screen = DefaultScreen(m_display);
    m_root = RootWindow(m_display, screen);
    Visual* visual = DefaultVisual(m_display, screen);
    const int depth = DefaultDepth(m_display, screen);
    // The screen's pixels go to the server as they are: 0x00RRGGBB in 32 bits.
    if (visual->c_class != TrueColor || (depth != 24 && depth != 32) ||
        visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
        XCloseDisplay(m_display);
        throw std::runtime_error("the X display has no 24-bit true-colour visual");
    }
    const int width = DisplayWidth(m_display, screen), height = DisplayHeight(m_display, screen);
    m_screen = desktop(width, height);
    if (m_screen.width() != width || m_screen.height() != height)
        throw std::logic_error("the desktop picture does not fit the screen");
    m_image = XCreateImage(m_display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                           reinterpret_cast<char*>(m_screen.data()), static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 32, width * 4);
    if (!m_image) {
        XCloseDisplay(m_display);
        throw std::runtime_error("cannot make an image for the X display");
    }
    m_image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XGCValues values{};
    values.graphics_exposures = False;
    m_gc = XCreateGC(m_display, m_root, GCGraphicsExposures, &values);

    // Typed text through the input method when there is one, else as the keys say.
    XSetLocaleModifiers("");
    m_input_method = XOpenIM(m_display, nullptr, nullptr, nullptr);

    const char nothing[1] = {0};
    Pixmap empty = XCreateBitmapFromData(m_display, m_root, nothing, 1, 1);
    XColor black{};
    m_blank_cursor = XCreatePixmapCursor(m_display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(m_display, empty);
}

X11DialogDisplay::~X11DialogDisplay() {
    for (auto& [id, context] : m_input_contexts) XDestroyIC(context);
    if (m_input_method)
        XCloseIM(m_input_method);
    for (const NativeWindow& window : m_windows) XDestroyWindow(m_display, window.id);
    XFreeCursor(m_display, m_blank_cursor);
    XFreeGC(m_display, m_gc);
    m_image->data = nullptr;  // the screen's own pixels
    XDestroyImage(m_image);
    XCloseDisplay(m_display);
}

// --- The windows ------------------------------------------------------------------------------

X11DialogDisplay::NativeWindow& X11DialogDisplay::create_window(const TopLevelWindow& top) {
    NativeWindow window;
    window.handle = top.handle;
    window.rect = window.placed = top.rect;
    const unsigned width = static_cast<unsigned>(std::max(top.rect.width(), 1));
    const unsigned height = static_cast<unsigned>(std::max(top.rect.height(), 1));
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.event_mask = kEventMask;
    attributes.cursor = m_pointer_visible ? None : m_blank_cursor;
    window.id = XCreateWindow(m_display, m_root, top.rect.left, top.rect.top, width, height, 0,
                              CopyFromParent, InputOutput, CopyFromParent,
                              CWBackPixmap | CWEventMask | CWCursor, &attributes);

    // Exactly where and as large as the platform has it; the user does not resize it.
    XSizeHints size{};
    size.flags = PPosition | USPosition | PMinSize | PMaxSize;
    size.x = top.rect.left;
    size.y = top.rect.top;
    size.min_width = size.max_width = static_cast<int>(width);
    size.min_height = size.max_height = static_cast<int>(height);
    XSetWMNormalHints(m_display, window.id, &size);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(m_display, window.id, &hints);
    char name[] = "morvelle", class_name[] = "Morvelle";
    XClassHint class_hint{name, class_name};
    XSetClassHint(m_display, window.id, &class_hint);
    Atom delete_window = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(m_display, window.id, &delete_window, 1);
    // The window draws its own caption and frame, as that era's windows look: the window
    // manager is asked for none of its own.
    const unsigned long motif[5] = {kMotifDecorations, 0, 0, 0, 0};
    XChangeProperty(m_display, window.id, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
    const NativeWindow* owner = nullptr;
    for (const NativeWindow& other : m_windows)
        if (other.handle == top.owner)
            owner = &other;
    const Atom type = atom(owner ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(m_display, window.id, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (owner)
        XSetTransientForHint(m_display, window.id, owner->id);
    set_title(window, top.title);
    window.title = top.title;
    if (m_input_method) {
        XIC context = XCreateIC(m_input_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                XNClientWindow, window.id, XNFocusWindow, window.id, nullptr);
        if (context)
            m_input_contexts[window.id] = context;
    }
    XMapWindow(m_display, window.id);
    m_windows.push_back(window);
    return m_windows.back();
}

void X11DialogDisplay::set_title(const NativeWindow& window, const std::string& title) {
    const std::string latin1 = latin1_from_ansi(title), utf8 = utf8_from_ansi(title);
    XChangeProperty(m_display, window.id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
    XChangeProperty(m_display, window.id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
}

void X11DialogDisplay::top_levels_changed(const std::vector<TopLevelWindow>& windows) {
    check_run();
    std::vector<NativeWindow> before = std::move(m_windows);
    m_windows.clear();
    uint16_t active = 0;
    // Bottom up, so that an owner's X window is there before the windows it owns.
    for (auto top = windows.rbegin(); top != windows.rend(); ++top) {
        if (top->active)
            active = top->handle;
        auto known = std::find_if(before.begin(), before.end(),
                                  [&](const NativeWindow& w) { return w.handle == top->handle; });
        if (known == before.end()) {
            create_window(*top);
            continue;
        }
        NativeWindow window = *known;
        before.erase(known);
        if (top->title != window.title) {
            set_title(window, top->title);
            window.title = top->title;
        }
        if (top->rect.width() != window.placed.width() ||
            top->rect.height() != window.placed.height()) {
            XSizeHints size{};
            size.flags = PMinSize | PMaxSize;
            size.min_width = size.max_width = std::max(top->rect.width(), 1);
            size.min_height = size.max_height = std::max(top->rect.height(), 1);
            XSetWMNormalHints(m_display, window.id, &size);
            XMoveResizeWindow(m_display, window.id, top->rect.left, top->rect.top,
                              static_cast<unsigned>(size.min_width),
                              static_cast<unsigned>(size.min_height));
            window.placed = top->rect;
        } else if (top->rect != window.placed) {
            // The platform moved it (a drag without a window manager, the keyboard's Move).
            XMoveWindow(m_display, window.id, top->rect.left, top->rect.top);
            window.placed = top->rect;
        }
        const bool redraw = top->rect != window.rect;
        window.rect = top->rect;
        m_windows.push_back(window);
        if (redraw && window.mapped)
            put(m_windows.back(), window.rect);
    }
    std::reverse(m_windows.begin(), m_windows.end());

    // The active window comes to the front with the keyboard; before any window goes, so that
    // the keyboard never falls to the root window in between.
    if (active != m_active) {
        m_active = active;
        m_focus_wanted = 0;
        for (NativeWindow& window : m_windows)
            if (window.handle == active) {
                XRaiseWindow(m_display, window.id);
                focus(window);
            }
    }
    for (const NativeWindow& gone : before) {
        if (auto context = m_input_contexts.find(gone.id); context != m_input_contexts.end()) {
            XDestroyIC(context->second);
            m_input_contexts.erase(context);
        }
        XDestroyWindow(m_display, gone.id);
    }
    XFlush(m_display);
}

void X11DialogDisplay::focus(NativeWindow& window) {
    // A window that is not viewable yet cannot take the keyboard: it does at its first
    // exposure.
    if (!window.mapped) {
        m_focus_wanted = window.handle;
        return;
    }
    XSetInputFocus(m_display, window.id, RevertToParent, CurrentTime);
}

X11DialogDisplay::NativeWindow* X11DialogDisplay::find_by_id(unsigned long id) {
    for (NativeWindow& window : m_windows)
        if (window.id == id)
            return &window;
    return nullptr;
}

bool X11DialogDisplay::window_manager_moves() const {
    // A window manager that follows the extended hints names a window of its own on the root
    // window, and that window names itself; it moves windows when it says it supports the
    // move request.
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    std::vector<unsigned long> supporting = property_items(m_display, m_root, check, XA_WINDOW);
    if (supporting.empty())
        return false;
    Tolerated tolerated(m_display);
    std::vector<unsigned long> itself =
        property_items(m_display, supporting.front(), check, XA_WINDOW);
    if (!tolerated.succeeded() || itself.empty() || itself.front() != supporting.front())
        return false;
    const std::vector<unsigned long> supported =
        property_items(m_display, m_root, atom("_NET_SUPPORTED"), XA_ATOM);
    return std::find(supported.begin(), supported.end(), atom("_NET_WM_MOVERESIZE")) !=
           supported.end();
}

bool X11DialogDisplay::begin_window_move(uint16_t handle, ScreenPoint) {
    auto window = std::find_if(m_windows.begin(), m_windows.end(),
                               [&](const NativeWindow& w) { return w.handle == handle; });
    if (window == m_windows.end() || !window_manager_moves())
        return false;
    // Only a button still held makes a drag: a click that is over already moves nothing.
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(m_display, window->id, &root, &child, &root_x, &root_y, &x, &y, &mask) ||
        !(mask & Button1Mask))
        return false;
    // The window manager takes the pointer for the move, which it cannot while the press
    // holds it for this client.
    XUngrabPointer(m_display, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window->id;
    event.xclient.message_type = atom("_NET_WM_MOVERESIZE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = root_x;
    event.xclient.data.l[1] = root_y;
    event.xclient.data.l[2] = kMoveResizeMove;
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = kSourceApplication;
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_display);
    // The release goes to the window manager: the platform hears of it now, so that it does
    // not believe the button held.
    InputEvent release{InputEvent::Kind::ButtonUp};
    release.x = root_x;
    release.y = root_y;
    m_pending.push_back(release);
    return true;
}

// --- Presenting -------------------------------------------------------------------------------

void X11DialogDisplay::put(const NativeWindow& window, const Rect& area) {
    const Rect part = area.intersect(window.rect).intersect(m_screen.bounds());
    if (part.empty())
        return;
    XPutImage(m_display, window.id, m_gc, m_image, part.left, part.top,
              part.left - window.rect.left, part.top - window.rect.top,
              static_cast<unsigned>(part.width()), static_cast<unsigned>(part.height()));
}

void X11DialogDisplay::present(const std::vector<Rect>& changed) {
    check_run();
    if (changed.empty())
        return;
    for (const NativeWindow& window : m_windows)
        if (window.mapped)
            for (const Rect& area : changed) put(window, area);
    XFlush(m_display);
}

// --- Input ------------------------------------------------------------------------------------

std::optional<InputEvent> X11DialogDisplay::poll_input(Clock&) {
    check_run();
    if (!m_pending.empty()) {
        InputEvent next = m_pending.front();
        m_pending.pop_front();
        return next;
    }
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        // The input method may take a key for text it composes.
        if (XFilterEvent(&event, None))
            continue;
        if (auto input = translate(event))
            return input;
        check_run();
    }
    return std::nullopt;
}

std::optional<InputEvent> X11DialogDisplay::translate(XEvent& event) {
    NativeWindow* window = find_by_id(event.xany.window);
    if (!window)
        return std::nullopt;
    InputEvent input;
    switch (event.type) {
        case Expose: {
            // The first exposure says the window is viewable.
            window->mapped = true;
            const Rect exposed{window->rect.left + event.xexpose.x,
                               window->rect.top + event.xexpose.y,
                               window->rect.left + event.xexpose.x + event.xexpose.width,
                               window->rect.top + event.xexpose.y + event.xexpose.height};
            put(*window, exposed);
            if (m_focus_wanted == window->handle) {
                m_focus_wanted = 0;
                focus(*window);
            }
            return std::nullopt;
        }
        case ConfigureNotify:
            return moved(*window);
        case KeyPress:
        case KeyRelease:
            return key(event);
        case ButtonPress:
        case ButtonRelease: {
            const unsigned button = event.xbutton.button;
            input.x = event.xbutton.x_root;
            input.y = event.xbutton.y_root;
            if (button == Button4 || button == Button5) {
                if (event.type == ButtonRelease)
                    return std::nullopt;
                input.kind = InputEvent::Kind::Wheel;
                input.wheel = button == Button4 ? 1 : -1;
                return input;
            }
            // Windows 3.1 knew three buttons: left, right and middle.
            static constexpr int kButtons[] = {-1, 0, 2, 1};  // by X's left, middle, right
            if (button < Button1 || button > Button3)
                return std::nullopt;
            input.kind = event.type == ButtonPress ? InputEvent::Kind::ButtonDown
                                                   : InputEvent::Kind::ButtonUp;
            input.button = kButtons[button];
            return input;
        }
        case MotionNotify: {
            // Only the latest of the movements queued matters.
            XEvent next;
            while (XCheckTypedWindowEvent(m_display, event.xmotion.window, MotionNotify, &next))
                event = next;
            const ScreenPoint at{event.xmotion.x_root, event.xmotion.y_root};
            if (m_warp && m_warp->x == at.x && m_warp->y == at.y) {
                m_warp.reset();
                return std::nullopt;
            }
            m_warp.reset();
            input.kind = InputEvent::Kind::MouseMove;
            input.x = at.x;
            input.y = at.y;
            return input;
        }
        case ClientMessage:
            if (event.xclient.message_type == atom("WM_PROTOCOLS") &&
                static_cast<Atom>(event.xclient.data.l[0]) == atom("WM_DELETE_WINDOW")) {
                input.kind = InputEvent::Kind::CloseRequest;
                return input;
            }
            return std::nullopt;
        case FocusIn:
        case FocusOut:
            return focus_changed();
        default:
            return std::nullopt;
    }
}

std::optional<InputEvent> X11DialogDisplay::key(XEvent& event) {
    XKeyEvent& press = event.xkey;
    const bool down = event.type == KeyPress;
    const KeySym base = XLookupKeysym(&press, 0);
    char buffer[64] = {};
    KeySym typed = NoSymbol;
    std::string text;
    auto context = m_input_contexts.find(press.window);
    if (down && context != m_input_contexts.end()) {
        Status status = 0;
        int length =
            Xutf8LookupString(context->second, &press, buffer, sizeof buffer - 1, &typed, &status);
        if (status == XLookupChars || status == XLookupBoth)
            text = ansi_from_utf8(std::string_view(buffer, static_cast<size_t>(length)),
                                  kUntypableCharacter);
        if (status != XLookupKeySym && status != XLookupBoth)
            typed = base;
    } else {
        // Without an input method the keys type ISO 8859-1, which code page 1252 holds.
        int length = XLookupString(&press, buffer, sizeof buffer - 1, &typed, nullptr);
        text.assign(buffer, static_cast<size_t>(std::max(length, 0)));
    }
    InputEvent input{down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
    input.virtual_key = virtual_key_for_keysym(base, XLookupKeysym(&press, 1), typed);
    if (!down)
        return input;
    // The keys that type control characters (Enter, Tab, Ctrl with a letter) type what
    // WM_CHAR carries for them, as on every other display.
    if (!text.empty() && !is_control_text(text)) {
        input.character = text.front();
        append_text_keys(std::string_view(text).substr(1), m_pending);
    } else {
        input.character = control_character(input.virtual_key, press.state & ControlMask);
    }
    return input;
}

std::optional<InputEvent> X11DialogDisplay::moved(NativeWindow& window) {
    // Where the window is on the root window, whoever its parent is (a window manager's frame).
    ::Window child = 0;
    int x = 0, y = 0;
    Tolerated tolerated(m_display);
    XTranslateCoordinates(m_display, window.id, m_root, 0, 0, &x, &y, &child);
    if (!tolerated.succeeded() || (x == window.placed.left && y == window.placed.top))
        return std::nullopt;
    window.placed = window.placed.offset(x - window.placed.left, y - window.placed.top);
    InputEvent input{InputEvent::Kind::WindowMoved};
    input.window = window.handle;
    input.x = x;
    input.y = y;
    return input;
}

std::optional<InputEvent> X11DialogDisplay::focus_changed() {
    // The focus moving between windows of ours is no change to the program: only whether one
    // of them has the keyboard is.
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focused, &revert);
    const bool ours = find_by_id(focused) != nullptr;
    if (!m_have_focus) {
        if (ours)
            m_have_focus = true;
        return std::nullopt;
    }
    if (ours == *m_have_focus)
        return std::nullopt;
    m_have_focus = ours;
    return InputEvent{ours ? InputEvent::Kind::FocusGained : InputEvent::Kind::FocusLost};
}

// --- Waiting ----------------------------------------------------------------------------------

void X11DialogDisplay::wait_for_input(Clock& clock, std::optional<uint32_t> deadline) {
    check_run();
    if (!m_pending.empty())
        return;
    // Events that Xlib already read wait in its queue, where poll cannot see them.
    if (XEventsQueued(m_display, QueuedAfterFlush) > 0)
        return;
    int timeout = -1;
    if (deadline)
        timeout = std::max(static_cast<int32_t>(*deadline - clock.now()), 0);
    pollfd watched[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {stop_signal_fd(), POLLIN, 0}};
    poll(watched, watched[1].fd >= 0 ? 2 : 1, timeout);
    check_run();
}

// --- The pointer ------------------------------------------------------------------------------

ScreenPoint X11DialogDisplay::pointer_position() {
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(m_display, m_root, &root, &child, &root_x, &root_y, &x, &y, &mask);
    return {root_x, root_y};
}

void X11DialogDisplay::move_pointer(int x, int y) {
    XWarpPointer(m_display, None, m_root, 0, 0, 0, 0, x, y);
    XFlush(m_display);
    m_warp = ScreenPoint{x, y};
}

void X11DialogDisplay::beep() {
    XBell(m_display, 0);
    XFlush(m_display);
}

void X11DialogDisplay::show_pointer(bool visible) {
    if (visible == m_pointer_visible)
        return;
    m_pointer_visible = visible;
    for (const NativeWindow& window : m_windows)
        XDefineCursor(m_display, window.id, visible ? None : m_blank_cursor);
    XFlush(m_display);
}

std::vector<Rect> X11DialogDisplay::monitors() {
    return x11_monitors(m_display, m_screen.bounds());
}

std::optional<Rect> X11DialogDisplay::monitor_for_new_window() {
    return monitor_holding(monitors(), pointer_position());
}

}  // namespace win16::detail
