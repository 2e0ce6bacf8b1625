// The real screen on a Wayland compositor, talked to directly through libwayland-client.
//
// What it does:
//  - in saver mode covers every output with a layer-shell overlay surface anchored to all
//    edges, which takes the keyboard exclusively and hides the pointer; without layer shell,
//    a full-screen xdg_toplevel on each output. The program sees one screen, the bounding box
//    of the outputs in the compositor's layout, and each surface shows its part of it at the
//    output's pixel size;
//  - reads each output's picture with wlr-screencopy before anything of its own is shown;
//    where the compositor cannot give it, the host's fallback picture is used;
//  - presents only what changed, into two wl_shm buffers per surface with damage_buffer,
//    committing a frame only when the compositor asked for the next one (frame callbacks), so
//    that presenting never holds the ticks back: what changes meanwhile goes into the next;
//  - while a password-protected saver holds the session, where the compositor offers
//    ext-session-lock-v1, locks the session and shows the saver on the lock surfaces, so that
//    a saver that dies leaves it locked; where the lock is refused or ended, the covers;
//  - delivers keys through xkbcommon (Windows virtual-key codes, code page 1252), the
//    pointer's first position, its motion and its buttons, as on X11;
//  - in configuration mode, or for MORVELLE_WINDOW, is one ordinary xdg_toplevel of the
//    window's size, whose close button is input;
//  - ends the run when a stop signal arrives (DisplayStopped) and turns a lost connection or a
//    protocol error into a DisplayFault.
// Not here: moving the pointer (Wayland lets no client warp it) and the beep.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "display/display.h"
#include "display/sdl/sdl_display.h"

namespace win16::detail {

struct WaylandDisplayOptions {
    bool saver = true;     // cover every output; otherwise an ordinary window
    int window_width = 0;  // nonzero: an ordinary window of this size, in either mode
    int window_height = 0;
    std::string title = "Morvelle";
};

// What the compositor offers that this display can use, for choosing and for messages.
struct WaylandOffers {
    bool layer_shell = false;
    bool xdg_shell = false;
    bool screencopy = false;
    bool session_lock = false;
    int outputs = 0;
};

class WaylandDisplay final : public Display {
  public:
    // The picture where the outputs cannot be read: `fallback(width, height, why)`.
    using Fallback = std::function<Surface(int width, int height, const std::string& why)>;

    // Connects to $WAYLAND_DISPLAY, reads the outputs' pictures and makes the (unmapped)
    // surfaces; they appear when the program first reads input or waits. Throws
    // std::runtime_error when there is no compositor or it offers no way to show a window.
    WaylandDisplay(const WaylandDisplayOptions& options, const Fallback& fallback);
    ~WaylandDisplay() override;
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    Surface& screen() override;
    void present(const std::vector<Rect>& changed) override;
    std::optional<InputEvent> poll_input(Clock& clock) override;
    void wait_for_input(Clock& clock, std::optional<uint32_t> deadline) override;
    ScreenPoint pointer_position() override;
    void show_pointer(bool visible) override;
    void hold_session(bool held) override;
    // Names the window, in code page 1252.
    void set_title(const std::string& title);

    const PresentStats& stats() const;
    const WaylandOffers& offers() const;

    struct State;

  private:
    std::unique_ptr<State> m_state;
};

// Whether the compositor named by $WAYLAND_DISPLAY answers a connection.
bool wayland_compositor_reachable();

}  // namespace win16::detail
