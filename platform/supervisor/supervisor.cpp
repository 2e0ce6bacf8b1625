// The supervisor of the saver on X11.
//
// Sections: faults; the cover; starting a saver; passing input on; the run.
#include "supervisor/supervisor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/sdl/stop_signals.h"
#include "display/sdl/x11_input_grab.h"
#include "display/x11window/forwarded_input.h"
#include "display/x11window/picture_handover.h"
#include "supervisor/restart_policy.h"

extern char** environ;

namespace win16::detail {

namespace {

constexpr int kDisplayLostExit = 255;
constexpr int kStopWaitMs = 2000;  // how long a saver told to stop has before it is killed
constexpr int kExecFailedExit = 127;
// What the saver receives when the supervisor dies: it must not outlive the cover.
constexpr int kOrphanSignal = SIGKILL;
// The input kept for the next saver while none can take it: far more than is typed while one
// starts; beyond it the oldest records go.
constexpr size_t kKeptInputLimit = 256;

uint64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// --- Faults -----------------------------------------------------------------------------------

std::string g_x_error;  // the first X error of the run

int note_x_error(::Display* display, XErrorEvent* error) {
    if (g_x_error.empty()) {
        char text[160] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        g_x_error = std::string(text) + " (request " + std::to_string(error->request_code) + ")";
    }
    return 0;
}

int note_x_connection_lost(::Display*) {
    // The cover and the grabs went with the server; the saver loses it too.
    static const char kMessage[] = "morvelle: the X display went away\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(kDisplayLostExit);
}

// A descriptor that closes itself.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

  private:
    int m_fd = -1;
};

// --- The cover --------------------------------------------------------------------------------

// The window over every monitor, on a connection of its own, with the grabs taken on it. Its
// background is None: what it last showed stays on the screen whoever drew it, so a saver's
// death leaves its last frame there and never the desktop beneath. It grows with the root
// window (a monitor plugged in) and never shrinks: what lies beyond the root shows nowhere.
class Cover {
  public:
    Cover() {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            const char* name = std::getenv("DISPLAY");
            throw std::runtime_error(std::string("cannot open the X display ") +
                                     (name ? name : ""));
        }
        XSetErrorHandler(note_x_error);
        XSetIOErrorHandler(note_x_connection_lost);
        const int screen = DefaultScreen(m_display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixmap = None;
        // A larger cover keeps what it showed; only the new part is exposed.
        attributes.bit_gravity = NorthWestGravity;
        // Input comes here while the grabs are held, and without them as far as the window
        // can have it; exposures, for the parts where no saver draws.
        attributes.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask |
                                ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        m_root = RootWindow(m_display, screen);
        m_width = DisplayWidth(m_display, screen);
        m_height = DisplayHeight(m_display, screen);
        m_window = XCreateWindow(
            m_display, m_root, 0, 0, static_cast<unsigned>(m_width),
            static_cast<unsigned>(m_height), 0, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
        // The root's ConfigureNotify tells of its new size, however it changed.
        XSelectInput(m_display, m_root, StructureNotifyMask);
        XGCValues black{};
        black.foreground = BlackPixel(m_display, screen);
        black.graphics_exposures = False;
        m_black = XCreateGC(m_display, m_window, GCForeground | GCGraphicsExposures, &black);
        XStoreName(m_display, m_window, "Morvelle");
        XClassHint hint{const_cast<char*>("morvelle"), const_cast<char*>("Morvelle")};
        XSetClassHint(m_display, m_window, &hint);
        m_grab = std::make_unique<X11InputGrab>(m_display, m_window);
        // The saver is started before the cover maps and looks the window up at once.
        XSync(m_display, False);
    }
    ~Cover() {
        m_grab.reset();  // the keyboard and the pointer back first
        XFreeGC(m_display, m_black);
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;

    ::Display* display() const { return m_display; }
    unsigned long window() const { return m_window; }
    unsigned long root() const { return m_root; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Grows to cover a root window of that size; false when it already does.
    bool grow_to(int root_width, int root_height) {
        if (root_width <= m_width && root_height <= m_height)
            return false;
        m_width = std::max(m_width, root_width);
        m_height = std::max(m_height, root_height);
        XResizeWindow(m_display, m_window, static_cast<unsigned>(m_width),
                      static_cast<unsigned>(m_height));
        return true;
    }

    // Paints black the part of the box outside the top-left `drawn_width` x `drawn_height`,
    // where the saver draws: with a background of None the server would leave there whatever
    // the screen held, the desktop too.
    void paint_beyond(int left, int top, int right, int bottom, int drawn_width, int drawn_height) {
        auto fill = [this](int x0, int y0, int x1, int y1) {
            if (x0 < x1 && y0 < y1)
                XFillRectangle(m_display, m_window, m_black, x0, y0, static_cast<unsigned>(x1 - x0),
                               static_cast<unsigned>(y1 - y0));
        };
        fill(std::max(left, drawn_width), top, right, bottom);
        fill(left, std::max(top, drawn_height), std::min(right, drawn_width), bottom);
    }

    // Maps the window above all others and takes the input to it.
    void show() {
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        if (!m_grab->take())
            m_retry.start(now());
    }

    // Keeps at the grabs that another client holds; says once when they stay out of reach.
    void keep_grabbing() {
        if (!m_retry.running)
            return;
        if (m_retry.due(now()) && m_grab->take()) {
            m_retry.running = false;
            return;
        }
        if (m_retry.given_up) {
            m_retry.given_up = false;
            std::fprintf(stderr,
                         "morvelle: another program holds %s; the saver runs without it, so "
                         "input may reach other programs\n",
                         m_grab->missing().c_str());
        }
    }

    // How long the run's wait may last for the next try; -1 for as long as it likes.
    int retry_timeout() const {
        if (!m_retry.running)
            return -1;
        return static_cast<int>(m_retry.next(now()) - now());
    }

    void check_errors() const {
        if (!g_x_error.empty())
            throw std::runtime_error("the X server refused a request: " + g_x_error);
    }

  private:
    static uint32_t now() { return static_cast<uint32_t>(steady_ms()); }

    ::Display* m_display = nullptr;
    unsigned long m_root = 0;
    unsigned long m_window = 0;
    int m_width = 0;
    int m_height = 0;
    GC m_black = nullptr;
    std::unique_ptr<X11InputGrab> m_grab;
    GrabRetry m_retry;
};

// --- Starting a saver -------------------------------------------------------------------------

struct Saver {
    pid_t pid = -1;
    Fd process;  // a pidfd, readable once the saver has ended
    Fd input;    // the supervisor's end of the saver's input socket
};

// The supervisor's environment without the variables it sets for its saver, plus those.
std::vector<std::string> saver_environment(unsigned long cover, int input_fd) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text = *entry;
        bool ours = false;
        for (const char* name : {kCoverWindowVariable, kInputFdVariable, kPictureFdVariable})
            ours = ours || (text.starts_with(name) && text.size() > std::strlen(name) &&
                            text[std::strlen(name)] == '=');
        if (!ours)
            environment.emplace_back(text);
    }
    environment.push_back(std::string(kCoverWindowVariable) + "=" + std::to_string(cover));
    environment.push_back(std::string(kInputFdVariable) + "=" + std::to_string(input_fd));
    return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

Saver start_saver(const std::vector<std::string>& command, unsigned long cover) {
    // Packets keep each record whole; the supervisor's end never blocks and never raises
    // SIGPIPE (deliver).
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error(std::string("no socket for the saver's input: ") +
                                 std::strerror(errno));
    Fd read_end(ends[0]);
    Saver saver;
    saver.input.reset(ends[1]);
    shutdown(read_end.get(), SHUT_WR);

    // Everything the child needs is made before the fork: after it only calls that are safe
    // between fork and exec.
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = saver_environment(cover, read_end.get());
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(environment);
    // By its path, so that the saver is named as the program is; a program file replaced or
    // removed since it started is still there to run as /proc/self/exe.
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string program = length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
    if (program.empty() || program.ends_with(" (deleted)") || access(program.c_str(), X_OK) != 0)
        program = "/proc/self/exe";
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("cannot start the saver: ") + std::strerror(errno));
    if (pid == 0) {
        if (prctl(PR_SET_PDEATHSIG, kOrphanSignal) != 0 || getppid() != parent)
            _exit(kExecFailedExit);
        fcntl(read_end.get(), F_SETFD, 0);  // kept across exec
        execve(program.c_str(), argv.data(), envp.data());
        _exit(kExecFailedExit);
    }
    saver.pid = pid;
    saver.process.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (saver.process.get() < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw std::runtime_error(std::string("cannot watch the saver: ") + std::strerror(errno));
    }
    return saver;
}

// Waits up to `timeout_ms` for the saver to end; its wait status, or nothing while it runs.
std::optional<int> reap(Saver& saver, int timeout_ms) {
    if (saver.pid < 0)
        return std::nullopt;
    pollfd ended{saver.process.get(), POLLIN, 0};
    if (poll(&ended, 1, timeout_ms) <= 0)
        return std::nullopt;
    int status = 0;
    while (waitpid(saver.pid, &status, 0) < 0 && errno == EINTR) {
    }
    saver.pid = -1;
    return status;
}

void stop_saver(Saver& saver, int signal) {
    if (saver.pid < 0)
        return;
    kill(saver.pid, signal);
    if (!reap(saver, kStopWaitMs)) {
        kill(saver.pid, SIGKILL);
        reap(saver, -1);
    }
}

// --- Passing input on -------------------------------------------------------------------------

// The record for an input event of the grab; false for an event that is not input.
bool forwarded(const XEvent& event, ForwardedInput& input) {
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            input.kind = event.type == KeyPress ? ForwardedInput::KeyDown : ForwardedInput::KeyUp;
            input.code = event.xkey.keycode;
            input.state = event.xkey.state;
            input.x = event.xkey.x_root;
            input.y = event.xkey.y_root;
            return true;
        case ButtonPress:
        case ButtonRelease:
            input.kind =
                event.type == ButtonPress ? ForwardedInput::ButtonDown : ForwardedInput::ButtonUp;
            input.code = event.xbutton.button;
            input.state = event.xbutton.state;
            input.x = event.xbutton.x_root;
            input.y = event.xbutton.y_root;
            return true;
        case MotionNotify:
            input.kind = ForwardedInput::Motion;
            input.state = event.xmotion.state;
            input.x = event.xmotion.x_root;
            input.y = event.xmotion.y_root;
            return true;
        default:
            return false;
    }
}

enum class Delivery { Sent, Refused, SaverGone };

Delivery deliver(int socket, const ForwardedInput& input) {
    if (send(socket, &input, sizeof input, MSG_DONTWAIT | MSG_NOSIGNAL) ==
        static_cast<ssize_t>(sizeof input))
        return Delivery::Sent;
    // A saver that has died closed its end; one that has stopped reading has filled it.
    return errno == EPIPE || errno == ECONNRESET || errno == ECONNREFUSED ? Delivery::SaverGone
                                                                          : Delivery::Refused;
}

// --- The run ----------------------------------------------------------------------------------

class Run {
  public:
    explicit Run(SupervisorRun run)
        : m_command(std::move(run.command)), m_read_picture(std::move(run.read_picture)) {}

    ~Run() {
        // However the run ends, no saver is left drawing on a screen given back.
        stop_saver(m_saver, SIGTERM);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    int go() {
        // The saver loads while the desktop is read; it waits for the picture before it draws.
        start();
        take_picture();
        m_cover.show();
        hand_over();
        for (;;) {
            if (int signal = stop_signal()) {
                stop_saver(m_saver, signal);
                return 128 + signal;
            }
            take_events();
            m_cover.check_errors();
            m_cover.keep_grabbing();
            if (std::optional<int> status = reap(m_saver, 0)) {
                if (std::optional<int> code = saver_ended(*status))
                    return *code;
                continue;
            }
            wait();
        }
    }

  private:
    void start() {
        m_saver = start_saver(m_command, m_cover.window());
        // It draws at the size the cover has as it starts.
        m_drawn_width = m_cover.width();
        m_drawn_height = m_cover.height();
    }

    // The new saver's first packet is the picture, then comes the input that its predecessor
    // could no longer take, in the order it was typed.
    void hand_over() {
        send_picture(m_saver.input.get(), m_picture.get());
        while (!m_kept_input.empty()) {
            if (deliver(m_saver.input.get(), m_kept_input.front()) == Delivery::SaverGone)
                return;  // gone already: the rest waits for the next
            m_kept_input.pop_front();
        }
    }

    // The picture is kept in its memory file alone, which every saver maps: no copy of it
    // stays in this process.
    void take_picture() {
        m_picture.reset(m_read_picture());
        if (m_picture.get() < 0) {
            std::fprintf(stderr,
                         "morvelle: the desktop picture cannot be handed to the saver: %s\n",
                         std::strerror(errno));
            return;
        }
        // Each saver gets it on its socket, not across exec.
        fcntl(m_picture.get(), F_SETFD, FD_CLOEXEC);
    }

    void take_events() {
        ::Display* display = m_cover.display();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            ForwardedInput input;
            if (forwarded(event, input)) {
                pass_on(input);
            } else if (event.type == UnmapNotify && event.xunmap.window == m_cover.window()) {
                // Another client unmapped the cover, and the server let go of the grabs with it.
                m_cover.show();
            } else if (event.type == ConfigureNotify && event.xconfigure.window == m_cover.root()) {
                follow_root(event.xconfigure.width, event.xconfigure.height);
            } else if (event.type == Expose && event.xexpose.window == m_cover.window()) {
                const XExposeEvent& exposed = event.xexpose;
                m_cover.paint_beyond(exposed.x, exposed.y, exposed.x + exposed.width,
                                     exposed.y + exposed.height, m_drawn_width, m_drawn_height);
            }
        }
    }

    // A saver that has stopped reading loses input rather than holding us up; input that comes
    // after a saver died, before the next is started, is kept for that one.
    void pass_on(const ForwardedInput& input) {
        if (deliver(m_saver.input.get(), input) != Delivery::SaverGone)
            return;
        if (m_kept_input.size() == kKeptInputLimit)
            m_kept_input.pop_front();
        m_kept_input.push_back(input);
    }

    // The running saver goes on at its size, in the top-left; the rest of the grown cover is
    // black at once, before its exposure comes, and savers started from now on are of its
    // size, on the desktop picture widened with black.
    void follow_root(int width, int height) {
        if (!m_cover.grow_to(width, height))
            return;
        m_cover.paint_beyond(0, 0, m_cover.width(), m_cover.height(), m_drawn_width,
                             m_drawn_height);
        widen_picture();
    }

    void widen_picture() {
        if (m_picture.get() < 0)
            return;
        std::string problem;
        std::optional<HandedPicture> old =
            take_handed_picture(fcntl(m_picture.get(), F_DUPFD_CLOEXEC, 0), problem);
        if (!old)
            return;
        Surface wide(m_cover.width(), m_cover.height());
        copy_rect(wide, 0, 0, old->width(), old->height(), old->surface(), 0, 0, wide.bounds());
        old.reset();
        if (int fd = hand_over_picture(wide); fd >= 0) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            m_picture.reset(fd);
        }
    }

    // A saver has ended: the run's exit code when that ends the run too.
    std::optional<int> saver_ended(int status) {
        const SaverEnding ending = saver_ending(status);
        if (ending.clean)
            return 0;
        if (m_policy.give_up_after_failure(steady_ms())) {
            std::fprintf(stderr,
                         "morvelle: the saver died %d times within %d seconds (last: %s); giving "
                         "the screen back\n",
                         RestartPolicy::kGiveUpFailures,
                         static_cast<int>(RestartPolicy::kWindowMs / 1000), ending.why.c_str());
            return kGaveUpExit;
        }
        std::fprintf(stderr, "morvelle: the saver died (%s); starting it again\n",
                     ending.why.c_str());
        start();
        hand_over();
        return std::nullopt;
    }

    void wait() {
        ::Display* display = m_cover.display();
        // Events that Xlib already read wait in its queue, where poll cannot see them.
        if (XEventsQueued(display, QueuedAfterFlush) > 0)
            return;
        pollfd watched[3] = {{ConnectionNumber(display), POLLIN, 0},
                             {m_saver.process.get(), POLLIN, 0},
                             {stop_signal_fd(), POLLIN, 0}};
        poll(watched, watched[2].fd >= 0 ? 3 : 2, m_cover.retry_timeout());
    }

    std::vector<std::string> m_command;
    std::function<int()> m_read_picture;
    Fd m_picture;
    Cover m_cover;
    Saver m_saver;
    std::deque<ForwardedInput> m_kept_input;  // for the next saver, oldest first
    int m_drawn_width = 0;                    // the size the saver draws at
    int m_drawn_height = 0;
    RestartPolicy m_policy;
};

}  // namespace

int run_supervisor(SupervisorRun run) {
    Run supervised(std::move(run));
    try {
        return supervised.go();
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "morvelle: %s\n", error.what());
        return kDisplayLostExit;
    }
}

}  // namespace win16::detail
