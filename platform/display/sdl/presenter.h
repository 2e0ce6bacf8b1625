// How the screen's pixels reach the window: one way through SDL's window surface, which works
// wherever SDL does, and one through X11 shared memory that never waits for the server.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "display/shared_memory.h"
#include "gdi/surface.h"

struct _XDisplay;
union _XEvent;

namespace win16::detail {

class Presenter {
  public:
    virtual ~Presenter() = default;
    // True while the server still reads the last frame; nothing is shown until it is done.
    virtual bool busy() const = 0;
    // Shows these rectangles of `screen`, which may overlap.
    virtual void show(const Surface& screen, const std::vector<Rect>& boxes) = 0;
    // Takes the window system's events that are its own; true for those.
    virtual bool handle(const SDL_Event& /*event*/) { return false; }
    // The same for an event read from the X connection directly, by a display without SDL.
    virtual bool handle_x_event(const _XEvent& /*event*/) { return false; }
    // Waits until the server has shown everything asked of it so far.
    virtual void finish() {}
    virtual const char* name() const = 0;
    // The pixels the window system reads, when the screen can be drawn straight into them:
    // then show() sends the rectangles without copying. The presenter keeps them alive.
    virtual Pixel* shared_pixels() { return nullptr; }
};

// When the next frame may go: no faster than the output shows frames, on average. A frame that
// starts late (frames start only at presents and waits) is made good by an earlier next one,
// but a stall is not caught up with a burst.
class FramePacer {
  public:
    explicit FramePacer(int refresh_hz)
        : m_interval_us(1000000 / static_cast<uint64_t>(refresh_hz > 0 ? refresh_hz : 60)) {}
    // The first frame has just gone.
    void start(uint64_t now_us) { m_next_us = now_us + m_interval_us; }
    bool due(uint64_t now_us) const { return now_us >= m_next_us; }
    // Microseconds until the next frame may go; 0 when it may now.
    uint64_t wait_us(uint64_t now_us) const { return due(now_us) ? 0 : m_next_us - now_us; }
    // How long a wait that holds a frame back should last for it, when something else wakes
    // the waiter anyway `other_wake_us` from now (a tick; none when nothing does): the frame's
    // own wait, unless that other wake-up comes less than a frame after the frame is due. Then
    // the frame goes with it, and the earlier next frame makes good its lateness, so that one
    // wake-up serves both.
    std::optional<uint64_t> frame_wake_us(uint64_t now_us,
                                          std::optional<uint64_t> other_wake_us) const {
        const uint64_t frame_us = wait_us(now_us);
        if (other_wake_us && *other_wake_us < frame_us + m_interval_us)
            return std::nullopt;
        return frame_us;
    }
    void shown(uint64_t now_us) {
        m_next_us = std::max(m_next_us + m_interval_us, now_us + m_interval_us / 2);
    }

  private:
    uint64_t m_interval_us;
    uint64_t m_next_us = 0;
};

// Copies into SDL's window surface and updates those rectangles; SDL waits for the server.
std::unique_ptr<Presenter> make_surface_presenter(SDL_Window* window);

// Copies into an X11 shared-memory image, unless the screen is that image (shared_pixels), and
// asks the server to show each rectangle, one request each, without waiting: the server says
// when it has read the image.
// Nothing when the window is not on X11, the server lacks MIT-SHM or the pixels are not
// 32-bit 0x00RRGGBB. `memory`, when large enough, becomes the image, with whatever it holds
// (then shared_pixels() is its address); else the image is new memory.
std::unique_ptr<Presenter> make_xshm_presenter(SDL_Window* window, int width, int height,
                                               std::optional<SharedMemory> memory = {});
// The same for any X11 window on a connection of the caller's, which reads its events and
// hands them to handle_x_event.
std::unique_ptr<Presenter> make_xshm_presenter(_XDisplay* display, unsigned long window, int width,
                                               int height, std::optional<SharedMemory> memory = {});

}  // namespace win16::detail
