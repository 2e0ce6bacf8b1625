// The real screen through SDL2. On X11 the screen is the root window, every monitor of it,
// covered by one borderless window above all others; elsewhere the primary display. Or, for
// trying the saver out, an ordinary window of a chosen size.
//
// What it does:
//  - presents only what changed, through X11 shared memory without waiting for the server, or
//    through SDL's window surface; a frame the time before the next tick cannot pay for is
//    shown in parts at the following waits, so the ticks keep their pace;
//  - delivers keys (Windows virtual-key codes, typed characters in code page 1252, text typed
//    without a key of its own as presses of kVkPacket), the mouse, and the focus going to
//    another application and coming back (in configuration mode);
//  - rings the X server's bell for a beep;
//  - on X11, takes the keyboard and the pointer while the saver window is shown and keeps
//    them: SDL is given no event it would answer with an ungrab, a window that another client
//    unmaps is mapped again and the input taken back, and while another client holds them
//    they are tried again until they are had; they are given back when the window closes;
//  - ends the run when a stop signal arrives (DisplayStopped), and turns an X error into a
//    DisplayFault; a server that goes away ends the process at once with a message;
//  - the window's close button ends the run too, or, when asked, comes as input.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "display/display.h"
#include "display/sdl/pending_changes.h"
#include "display/sdl/presenter.h"
#include "display/sdl/x11_input_grab.h"

struct SDL_Window;
union SDL_Event;

namespace win16::detail {

// The run was asked to end from outside; `exit_code` is what the process should return.
class DisplayStopped : public std::exception {
  public:
    explicit DisplayStopped(int exit_code) : exit_code(exit_code) {}
    const char* what() const noexcept override { return "the run was stopped"; }
    int exit_code;
};

// The window system failed under the run.
class DisplayFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SdlDisplayOptions {
    int window_width = 0;  // nonzero: an ordinary window of this size
    int window_height = 0;
    int cover_width = 0;  // the X11 root window's size, when known
    int cover_height = 0;
    bool grab_input = true;  // take the keyboard and pointer while covering the screen
    // The window's close button is input (InputEvent::CloseRequest) rather than the end of the
    // run, for a program whose windows decide what closing means.
    bool close_is_input = false;
    std::string presenter;      // "xshm", "surface", or empty for the best there is
    std::string video_drivers;  // SDL's drivers to try, in order, unless SDL_VIDEODRIVER says
};

// What presenting cost, for measuring the display.
struct PresentStats {
    uint64_t frames = 0;                // uploads after the first frame
    uint64_t pixels_presented = 0;      // pixels those uploads sent
    uint64_t pixels_changed = 0;        // pixels the platform reported changed, counted per present
    uint64_t presents = 0;              // calls of present with something in them
    uint64_t rects = 0;                 // rectangles those calls carried
    uint64_t full_screen_presents = 0;  // of them, those that changed every pixel
    int64_t first_frame_ns = 0;         // CLOCK_MONOTONIC when the first frame was on the screen
    std::string presenter;
};

class SdlDisplay final : public Display {
  public:
    // Opens SDL's video and makes the (hidden) window; `desktop(width, height)` gives the first
    // picture once the screen's size is known. `desktop_memory`, when given, holds the same
    // pixels in shared memory, rows end to end, for the screen to live in instead of a copy.
    // The window appears when the program first reads input or shows something. Throws
    // std::runtime_error when there is no display.
    SdlDisplay(const SdlDisplayOptions& options,
               const std::function<Surface(int width, int height)>& desktop,
               std::optional<SharedMemory> desktop_memory = {});
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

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
    // Names the window, as the window manager shows it; the title is in code page 1252.
    void set_title(const std::string& title);

    const PresentStats& stats() const { return m_stats; }
    bool on_x11() const { return m_x_display != nullptr; }

  private:
    struct Warp {
        int x, y;
        uint32_t at;
    };

    void check_run();
    void show_window_once();
    void keep_grabbing();
    void cover_again();
    void take_presenter_events();
    void pump_events();
    void upload(uint64_t budget_pixels);
    bool frame_due() const;
    std::optional<InputEvent> translate(const SDL_Event& event);
    std::optional<InputEvent> take_typed_text();
    bool is_warp_echo(int x, int y);

    Surface m_screen;
    std::optional<Surface> m_desktop_picture;  // kept when the screen is the window system's
    SDL_Window* m_window = nullptr;
    _XDisplay* m_x_display = nullptr;
    unsigned long m_x_window = 0;
    std::unique_ptr<Presenter> m_presenter;
    std::optional<PendingChanges> m_pending;  // made once the size is known
    std::unique_ptr<X11InputGrab> m_grab;
    GrabRetry m_grab_retry;
    bool m_windowed = false;
    bool m_close_is_input = false;
    bool m_shown = false;
    bool m_first_exposure_seen = false;
    bool m_pointer_visible = true;
    std::deque<Warp> m_warps;
    std::deque<InputEvent> m_typed_text;  // key events for typed text not yet delivered
    ScreenPoint m_last_pointer;
    double m_pixels_per_ms = 500000;  // how fast uploads go, learnt as they happen
    FramePacer m_pacer{0};            // frames no faster than the output's refresh rate
    bool m_x_readable = true;         // the last wait saw the X connection readable
    uint64_t m_last_pump_us = 0;      // when SDL last read the connection
    uint64_t m_last_read_check_us = 0;
    PresentStats m_stats;
};

}  // namespace win16::detail
