// The SDL2 display.
//
// Sections: faults; opening; presenting; input; waiting; the pointer.
#include "display/sdl/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "clock.h"
#include "display/clocks.h"
#include "display/sdl/keymap.h"
#include "display/sdl/stop_signals.h"
#include "display/sdl/x11_errors.h"
#include "display/sdl/x11_monitors.h"
#include "gdi/text/cp1252.h"

namespace win16::detail {

namespace {

constexpr uint32_t kWarpEchoMs = 500;       // how long a warp's own movement may take to come back
constexpr uint32_t kUploadMarginMs = 1;     // left free before the next tick is due
constexpr uint32_t kForeignWaitMs = 100;    // the longest wait without X11's descriptor to watch
constexpr double kSpeedWeight = 0.25;       // how much one upload moves the speed estimate
constexpr uint64_t kReadCheckUs = 1000;     // how often a loop that never waits looks for input
constexpr uint64_t kPumpAnywayUs = 100000;  // SDL's own timed work still runs this often

// --- Faults -----------------------------------------------------------------------------------

std::string g_x_error;  // the first X error of the run, if any

int note_x_error(::Display* display, XErrorEvent* error) {
    if (g_x_error.empty())
        g_x_error = x_error_line(display, *error);
    return 0;
}

// SDL answers the window's focus and crossing events by setting its own grab to what it
// believes, which is none: every FocusIn, FocusOut, EnterNotify and LeaveNotify it reads makes
// it call XUngrabKeyboard and XUngrabPointer on the connection that holds the saver's grab.
// So the window does not ask for them. Nothing is lost by that: while the keyboard is grabbed
// every key comes to the window wherever the focus is, the pointer's movements and clicks tell
// SDL where it is, and no other client can take the focus or the pointer from a grab.
void keep_sdl_from_ungrabbing(::Display* display, ::Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    constexpr long kUngrabbing = FocusChangeMask | EnterWindowMask | LeaveWindowMask;
    XSelectInput(display, window, attributes.your_event_mask & ~kUngrabbing);
}

// SDL connects to the session bus as it starts, for input-method servers and for holding off
// the screen saver, neither of which this display uses; where no bus runs, libdbus even forks
// dbus-launch to start one, which costs tens of milliseconds before the first frame. While
// this is alive the bus address is one that fails at once, and SDL does not ask again.
class NoSessionBus {
  public:
    NoSessionBus() {
        if (const char* address = std::getenv(kVariable))
            m_saved = address;
        setenv(kVariable, "disabled:", 1);
    }
    ~NoSessionBus() {
        if (m_saved)
            setenv(kVariable, m_saved->c_str(), 1);
        else
            unsetenv(kVariable);
    }
    NoSessionBus(const NoSessionBus&) = delete;
    NoSessionBus& operator=(const NoSessionBus&) = delete;

  private:
    static constexpr const char* kVariable = "DBUS_SESSION_BUS_ADDRESS";
    std::optional<std::string> m_saved;
};

}  // namespace

void SdlDisplay::check_run() {
    if (int signal = stop_signal())
        throw DisplayStopped(128 + signal);
    if (!g_x_error.empty())
        throw DisplayFault("the X server refused a request: " + g_x_error);
}

// --- Opening ----------------------------------------------------------------------------------

SdlDisplay::SdlDisplay(const SdlDisplayOptions& options,
                       const std::function<Surface(int, int)>& desktop,
                       std::optional<SharedMemory> desktop_memory)
    : m_windowed(options.window_width > 0 && options.window_height > 0),
      m_close_is_input(options.close_is_input) {
    // The saver does not keep the system from blanking or powering down the monitor.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Without a GPU, the plain window surface costs a fraction of SDL's GL paths.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The input grab is ours alone (x11_input_grab.h); SDL's own is never asked for.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The first click on the window is input like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Stop signals are ours: they end the run cleanly (stop_signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!m_windowed)
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
    // Only drivers that show a desktop: a run never ends up on some other device unasked.
    if (!options.video_drivers.empty() && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, options.video_drivers.c_str());
    {
        NoSessionBus no_bus;
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
    }
    const bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (x11) {
        XSetErrorHandler(note_x_error);
        XSetIOErrorHandler(end_on_lost_connection);
    }

    int width = options.window_width, height = options.window_height;
    if (!m_windowed) {
        if (x11 && options.cover_width > 0 && options.cover_height > 0) {
            width = options.cover_width;
            height = options.cover_height;
        } else {
            SDL_DisplayMode mode;
            if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
                throw std::runtime_error(std::string("no screen: ") + SDL_GetError());
            width = mode.w;
            height = mode.h;
        }
    }
    m_screen = desktop(width, height);
    if (m_screen.width() != width || m_screen.height() != height)
        throw std::logic_error("the desktop picture does not fit the screen");
    m_pending.emplace(width, height);

    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (!m_windowed) {
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        // On X11 the window spans the root window, every monitor; elsewhere SDL's fullscreen
        // covers the primary display.
        if (!x11)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        x = y = 0;
    }
    m_window = SDL_CreateWindow("Morvelle", x, y, width, height, flags);
    if (!m_window) {
        std::string why = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("cannot make the saver window: " + why);
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_window, &info) && info.subsystem == SDL_SYSWM_X11) {
        m_x_display = info.info.x11.display;
        m_x_window = info.info.x11.window;
    }
    const size_t screen_bytes = m_screen.pixel_count() * sizeof(Pixel);
    if (desktop_memory && desktop_memory->size() != screen_bytes)
        desktop_memory.reset();
    const void* desktop_pixels = desktop_memory ? desktop_memory->address() : nullptr;
    if (options.presenter != "surface")
        m_presenter = make_xshm_presenter(m_window, width, height, std::move(desktop_memory));
    if (!m_presenter) {
        if (options.presenter == "xshm")
            std::fprintf(stderr, "morvelle: no X11 shared memory here; presenting through SDL\n");
        m_presenter = make_surface_presenter(m_window);
    }
    m_stats.presenter = m_presenter->name();
    // Effects draw straight into what the window system reads, when it lets them.
    if (Pixel* shared = m_presenter->shared_pixels()) {
        Surface on_screen = Surface::over(shared, width, height);
        if (shared != desktop_pixels)
            copy_rect(on_screen, 0, 0, width, height, m_screen, 0, 0, on_screen.bounds());
        m_desktop_picture = std::exchange(m_screen, std::move(on_screen));
    }
    // Frames go no faster than the output shows them.
    SDL_DisplayMode mode;
    int refresh = SDL_GetWindowDisplayMode(m_window, &mode) == 0 ? mode.refresh_rate : 0;
    m_pacer = FramePacer(refresh);
    if (!m_windowed && options.grab_input && m_x_display) {
        m_grab = std::make_unique<X11InputGrab>(m_x_display, m_x_window);
        keep_sdl_from_ungrabbing(m_x_display, m_x_window);
    }
}

SdlDisplay::~SdlDisplay() {
    m_grab.reset();  // gives the keyboard and pointer back first
    m_presenter.reset();
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_Quit();
}

void SdlDisplay::show_window_once() {
    if (m_shown)
        return;
    m_shown = true;
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    if (m_grab && !m_grab->take())
        m_grab_retry.start(SDL_GetTicks());
    if (!m_windowed)
        SDL_SetWindowInputFocus(m_window);
    // The first frame is the whole picture: the desktop as the user left it, or what the
    // program has drawn on it by now.
    m_presenter->show(m_screen, {m_screen.bounds()});
    m_presenter->finish();
    m_stats.first_frame_ns = monotonic_ns();
    m_pacer.start(steady_us());
    take_presenter_events();
}

void SdlDisplay::keep_grabbing() {
    if (!m_grab || !m_grab_retry.running)
        return;
    if (m_grab_retry.due(SDL_GetTicks()) && m_grab->take()) {
        m_grab_retry.running = false;
        return;
    }
    if (m_grab_retry.given_up) {
        m_grab_retry.given_up = false;
        std::fprintf(stderr,
                     "morvelle: another program holds %s; the saver runs without it, so input "
                     "may reach other programs\n",
                     m_grab->missing().c_str());
    }
}

void SdlDisplay::cover_again() {
    // Another client unmapped the window, and the server let go of the grab with it: the
    // screen is covered again and the input taken back.
    XMapRaised(m_x_display, m_x_window);
    if (!m_grab->take())
        m_grab_retry.start(SDL_GetTicks());
}

// --- Presenting -------------------------------------------------------------------------------

void SdlDisplay::present(const std::vector<Rect>& changed) {
    check_run();
    uint64_t covered = m_pending->add(changed);
    if (covered) {
        m_stats.pixels_changed += covered;
        ++m_stats.presents;
        m_stats.rects += changed.size();
        if (covered == m_screen.pixel_count())
            ++m_stats.full_screen_presents;
    }
    // Shown at once when a frame is due, whatever the ticks cost; else at a later present or
    // wait, which knows when the next tick is due.
    if (frame_due()) {
        take_presenter_events();
        upload(UINT64_MAX);
    }
}

bool SdlDisplay::frame_due() const {
    return m_shown && !m_pending->empty() && m_pacer.due(steady_us());
}

void SdlDisplay::pump_events() {
    // SDL reads the connection and sorts what it finds, a few system calls each time; most
    // calls here come between ticks with nothing new, so it only runs when there is
    // something to read: events Xlib has queued, or bytes the last wait saw arrive. A loop
    // that never waits, behind ticks that cost more than their period, looks now and then.
    if (m_x_display) {
        const uint64_t now = steady_us();
        if (!m_x_readable && now - m_last_pump_us < kPumpAnywayUs &&
            XEventsQueued(m_x_display, QueuedAlready) == 0) {
            if (now - m_last_read_check_us < kReadCheckUs)
                return;
            m_last_read_check_us = now;
            pollfd connection{ConnectionNumber(m_x_display), POLLIN, 0};
            if (poll(&connection, 1, 0) <= 0)
                return;
        }
        m_x_readable = false;
        m_last_pump_us = now;
    }
    SDL_PumpEvents();
}

void SdlDisplay::take_presenter_events() {
    pump_events();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT) > 0)
        m_presenter->handle(event);
}

void SdlDisplay::upload(uint64_t budget_pixels) {
    if (!m_shown || m_pending->empty() || m_presenter->busy())
        return;
    const std::vector<Rect>& boxes = m_pending->take(budget_pixels);
    auto start = std::chrono::steady_clock::now();
    m_presenter->show(m_screen, boxes);
    double spent =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    uint64_t pixels = area_of(boxes);
    // Small uploads say little about the speed of large ones.
    if (pixels >= 65536 && spent > 0)
        m_pixels_per_ms += kSpeedWeight * (pixels / spent - m_pixels_per_ms);
    m_pacer.shown(steady_us());
    ++m_stats.frames;
    m_stats.pixels_presented += pixels;
}

// --- Input ------------------------------------------------------------------------------------

std::optional<InputEvent> SdlDisplay::poll_input(Clock&) {
    check_run();
    show_window_once();
    keep_grabbing();
    if (auto typed = take_typed_text())
        return typed;
    pump_events();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (auto input = translate(event))
            return input;
        check_run();
    }
    return std::nullopt;
}

std::optional<InputEvent> SdlDisplay::translate(const SDL_Event& event) {
    InputEvent input;
    switch (event.type) {
        case SDL_SYSWMEVENT:
            m_presenter->handle(event);
            return std::nullopt;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& key = event.key.keysym;
            input.kind =
                event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            input.virtual_key = virtual_key_for(key.sym, key.scancode, key.mod & KMOD_NUM);
            if (event.type == SDL_KEYUP)
                return input;
            // SDL reports the typed text as the next event, from the same key press.
            SDL_Event next;
            if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                next.type == SDL_TEXTINPUT) {
                SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
                // The press types the first character; any more follow as text of their own.
                // A character that code page 1252 does not have comes as kUntypableCharacter,
                // which an edit control refuses with a beep: nothing typed is lost unheard.
                const std::string typed = ansi_from_utf8(next.text.text, kUntypableCharacter);
                if (!typed.empty()) {
                    input.character = typed.front();
                    append_text_keys(std::string_view(typed).substr(1), m_typed_text);
                }
            } else {
                input.character = control_character(input.virtual_key, key.mod & KMOD_CTRL);
            }
            return input;
        }
        case SDL_TEXTINPUT:
            // Text without a key press, as an input method commits it.
            append_text_keys(ansi_from_utf8(event.text.text, kUntypableCharacter), m_typed_text);
            return take_typed_text();
        case SDL_MOUSEMOTION:
            if (is_warp_echo(event.motion.x, event.motion.y))
                return std::nullopt;
            input.kind = InputEvent::Kind::MouseMove;
            input.x = event.motion.x;
            input.y = event.motion.y;
            m_last_pointer = {input.x, input.y};
            return input;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Windows 3.1 knew three buttons; the wheel and extra buttons mean nothing to it.
            static constexpr int kButtons[] = {-1, 0, 2, 1};  // by SDL's left, middle, right
            if (event.button.button < 1 || event.button.button > 3)
                return std::nullopt;
            input.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown
                                                           : InputEvent::Kind::ButtonUp;
            input.button = kButtons[event.button.button];
            input.x = event.button.x;
            input.y = event.button.y;
            m_last_pointer = {input.x, input.y};
            return input;
        }
        case SDL_MOUSEWHEEL:
            // At the pointer; SDL reports a "natural" wheel flipped, so that up means up.
            input.kind = InputEvent::Kind::Wheel;
            input.wheel =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (input.wheel == 0)
                return std::nullopt;
            input.x = m_last_pointer.x;
            input.y = m_last_pointer.y;
            return input;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The saver owns the input: it takes the focus back whatever the program
                    // makes of the loss.
                    if (!m_windowed)
                        SDL_SetWindowInputFocus(m_window);
                    input.kind = InputEvent::Kind::FocusLost;
                    return input;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    input.kind = InputEvent::Kind::FocusGained;
                    return input;
                case SDL_WINDOWEVENT_EXPOSED:
                    // Covering the screen, the window maps at once and the first frame,
                    // sent after the map, already paints what its first exposure asks for.
                    if (!m_windowed && !m_first_exposure_seen) {
                        m_first_exposure_seen = true;
                        return std::nullopt;
                    }
                    m_pending->add_everything();
                    return std::nullopt;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    m_pending->add_everything();
                    return std::nullopt;
                case SDL_WINDOWEVENT_HIDDEN:
                    if (m_grab)
                        cover_again();
                    return std::nullopt;
                case SDL_WINDOWEVENT_CLOSE:
                    if (!m_close_is_input)
                        return std::nullopt;  // SDL_QUIT follows and ends the run
                    input.kind = InputEvent::Kind::CloseRequest;
                    return input;
                default:
                    return std::nullopt;
            }
        case SDL_QUIT:
            // The window system asked the window to close, as a window manager may; when the
            // close is input, SDL_WINDOWEVENT_CLOSE has brought it already.
            if (m_close_is_input)
                return std::nullopt;
            throw DisplayStopped(0);
        default:
            return std::nullopt;
    }
}

std::optional<InputEvent> SdlDisplay::take_typed_text() {
    if (m_typed_text.empty())
        return std::nullopt;
    InputEvent typed = m_typed_text.front();
    m_typed_text.pop_front();
    return typed;
}

// --- Waiting ----------------------------------------------------------------------------------

void SdlDisplay::wait_for_input(Clock& clock, std::optional<uint32_t> deadline) {
    check_run();
    if (!m_typed_text.empty())
        return;
    show_window_once();
    keep_grabbing();
    take_presenter_events();
    if (!m_presenter->busy() && frame_due()) {
        uint64_t budget = UINT64_MAX;
        if (deadline) {
            int32_t left = static_cast<int32_t>(*deadline - clock.now()) -
                           static_cast<int32_t>(kUploadMarginMs);
            budget = static_cast<uint64_t>(std::max(left, 0) * m_pixels_per_ms);
        }
        upload(budget);
    }
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        return;

    int timeout = -1;
    if (deadline)
        timeout = std::max(static_cast<int32_t>(*deadline - clock.now()), 0);
    if (m_grab_retry.running) {
        int retry = static_cast<int>(m_grab_retry.next(SDL_GetTicks()) - SDL_GetTicks());
        timeout = timeout < 0 ? retry : std::min(timeout, retry);
    }
    if (m_x_display) {
        // Events that Xlib already read wait in its queue, where poll cannot see them.
        XFlush(m_x_display);
        if (XEventsQueued(m_x_display, QueuedAlready) > 0)
            return;
        pollfd watched[2] = {{ConnectionNumber(m_x_display), POLLIN, 0},
                             {stop_signal_fd(), POLLIN, 0}};
        poll(watched, watched[1].fd >= 0 ? 2 : 1, timeout);
        m_x_readable = (watched[0].revents & POLLIN) != 0;
    } else {
        int wait = timeout < 0 ? static_cast<int>(kForeignWaitMs)
                               : std::min(timeout, static_cast<int>(kForeignWaitMs));
        SDL_WaitEventTimeout(nullptr, wait);
    }
    check_run();
}

// --- The pointer ------------------------------------------------------------------------------

bool SdlDisplay::is_warp_echo(int x, int y) {
    uint32_t now = SDL_GetTicks();
    while (!m_warps.empty() && now - m_warps.front().at > kWarpEchoMs) m_warps.pop_front();
    for (auto it = m_warps.begin(); it != m_warps.end(); ++it) {
        if (it->x == x && it->y == y) {
            m_warps.erase(m_warps.begin(), it + 1);
            return true;
        }
    }
    // A movement to where the pointer already is moves nothing.
    return x == m_last_pointer.x && y == m_last_pointer.y;
}

ScreenPoint SdlDisplay::pointer_position() {
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(m_window, &left, &top);
    m_last_pointer = {x - left, y - top};
    return m_last_pointer;
}

void SdlDisplay::move_pointer(int x, int y) {
    // Movements still queued happened before this one and are overtaken by it.
    SDL_FlushEvent(SDL_MOUSEMOTION);
    SDL_WarpMouseInWindow(m_window, x, y);
    m_warps.push_back(Warp{x, y, SDL_GetTicks()});
    m_last_pointer = {x, y};
}

void SdlDisplay::set_title(const std::string& title) {
    // The program's texts are in code page 1252; the window manager reads UTF-8.
    SDL_SetWindowTitle(m_window, utf8_from_ansi(title).c_str());
}

void SdlDisplay::beep() {
    // Desktops sound the X bell as their alert; without X11 there is nothing to ring.
    if (m_x_display) {
        XBell(m_x_display, 0);
        XFlush(m_x_display);
    }
}

std::vector<Rect> SdlDisplay::monitors() {
    // Covering the root window, the screen's coordinates are the root window's.
    if (m_x_display && !m_windowed)
        return x11_monitors(m_x_display, m_screen.bounds());
    return Display::monitors();
}

void SdlDisplay::show_pointer(bool visible) {
    if (visible == m_pointer_visible)
        return;
    m_pointer_visible = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace win16::detail
