// A display that draws into an X11 window that another program owns: the window xscreensaver
// hands its hacks, the root window, a preview pane in someone's settings.
//
// What it does:
//  - the screen is the window's size, and its first picture the desktop given to it;
//  - presents only what changed, through X11 shared memory where it can, else with XPutImage;
//    with shared memory the screen is the image the server reads, so nothing is copied; a
//    window that is exposed again is shown whole; frames go no faster than the output shows
//    them;
//  - delivers no input and takes no grab: the window's owner has the keyboard and the pointer,
//    and decides when the saver ends, so the program never sees a reason to end or to ask for
//    its password;
//  - ends the run with exit 0 (DisplayStopped) when the window is destroyed or SIGTERM comes,
//    which is how xscreensaver stops a hack; SIGINT and SIGHUP end it with 128 + N;
//  - when the window's size changes and then stays for a moment, calls `resized`, which starts
//    the run again at the new size (the program reads the screen's size once, at its start);
//  - an X error other than the window going away is a DisplayFault.
//
// Or, given an input socket, it draws in the cover window of the supervisor (supervisor.h),
// which holds the grabs and passes the input on: then it delivers that input (keys read with
// this connection's keymap), moves and hides the pointer and rings the bell, as the saver
// on the screen does; every stop signal ends the run with 128 + N, and the window's size is
// never followed.
//
// Flow of control: the platform's waits (wait_for_input) read the window's events, upload what
// is pending when the server has read the last frame and a frame is due, and sleep on the X
// connection and the stop signals until the deadline of the next timer. The connection is read
// only when the last wait saw it readable or Xlib already holds events.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "display/display.h"
#include "display/sdl/pending_changes.h"
#include "display/sdl/presenter.h"
#include "display/sdl/sdl_display.h"
#include "display/x11window/forwarded_input.h"
#include "display/x11window/picture_handover.h"
#include "display/x11window/warp_echoes.h"

struct _XDisplay;
struct pollfd;
union _XEvent;

namespace win16::detail {

struct X11WindowOptions {
    unsigned long window = 0;
    std::string presenter;  // "xshm", "putimage", or empty for the best there is
    // Called with the window's new size once it has held for a moment; it does not return
    // when it starts the run again.
    std::function<void(int width, int height)> resized;
    // The supervisor's socket of ForwardedInput records; -1 for a window with no input.
    int input_fd = -1;
};

// A display's first picture, of the window's size, and the handed picture whose pixels it lies
// over, if any, kept as long as the display.
struct WindowDesktop {
    Surface picture;
    std::optional<HandedPicture> memory;
};

class X11WindowDisplay final : public Display {
  public:
    // Takes over the connection to draw in a window of `width` x `height`. `desktop` gives the
    // first picture: it is called once, when everything that does not need the picture is
    // ready, and may wait for a picture still on its way. Throws std::runtime_error when the
    // window cannot be drawn in.
    X11WindowDisplay(_XDisplay* connection, const X11WindowOptions& options, int width, int height,
                     const std::function<WindowDesktop()>& desktop);
    ~X11WindowDisplay() override;
    X11WindowDisplay(const X11WindowDisplay&) = delete;
    X11WindowDisplay& operator=(const X11WindowDisplay&) = delete;

    Surface& screen() override { return m_screen; }
    std::optional<Surface> take_desktop_picture() override {
        return std::exchange(m_desktop_picture, std::nullopt);
    }
    void present(const std::vector<Rect>& changed) override;
    std::optional<InputEvent> poll_input(Clock& clock) override;
    void wait_for_input(Clock& clock, std::optional<uint32_t> deadline) override;
    ScreenPoint pointer_position() override;
    void move_pointer(int x, int y) override;
    void show_pointer(bool visible) override;
    void beep() override;
    std::vector<Rect> monitors() override;

    const PresentStats& stats() const { return m_stats; }

  private:
    void check_run();
    void show_once();
    void take_events();
    void flush_requests();
    void look_for_arrivals();
    void note_arrivals(const pollfd* connection_and_input);
    bool frame_due() const;
    void handle(const _XEvent& event);
    void upload();
    void follow_resize();
    void take_input();
    std::optional<InputEvent> translate(const ForwardedInput& input);

    _XDisplay* m_connection;
    unsigned long m_window;
    std::optional<HandedPicture> m_desktop_memory;  // before the surfaces that lie over it
    Surface m_screen;
    std::optional<Surface> m_desktop_picture;  // kept when the screen is the server's image
    std::unique_ptr<Presenter> m_presenter;
    PendingChanges m_pending;
    std::function<void(int, int)> m_resized;
    bool m_shown = false;
    int m_new_width = 0;  // a size the window has taken, not yet followed
    int m_new_height = 0;
    uint64_t m_resize_due_ms = 0;  // 0 while none is waiting
    FramePacer m_pacer{0};
    bool m_x_readable = false;           // bytes arrived on the connection since it was last read
    bool m_input_readable = true;        // and records on the input socket
    uint64_t m_last_look_us = 0;         // when a wait or a look last saw what arrived
    unsigned long m_flushed_before = 0;  // the number of the next request at the last flush
    PresentStats m_stats;
    int m_input_fd = -1;
    std::deque<InputEvent> m_input;  // read from the socket, not yet delivered
    WarpEchoes m_warps;
    ScreenPoint m_last_pointer;
    unsigned long m_hidden_cursor = 0;  // made the first time the pointer is hidden
};

}  // namespace win16::detail
