// The headless display: a screen in memory and a script of timed input, for tests and the
// renderer. With the virtual clock, waiting jumps straight to the next scripted input or
// deadline; when nothing at all is left to wait for, the host's idle handler decides.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "display/display.h"

namespace win16::detail {

class HeadlessDisplay final : public Display {
  public:
    explicit HeadlessDisplay(Surface desktop);

    Surface& screen() override { return m_screen; }
    void present(const std::vector<Rect>& changed) override;
    std::optional<InputEvent> poll_input(Clock& clock) override;
    void wait_for_input(Clock& clock, std::optional<uint32_t> deadline) override;
    // A beep is counted, so that a test can hear it.
    void beep() override { ++m_beeps; }
    // The session's hold is kept, so that a test can see whether the program asked for it.
    void hold_session(bool held) override { m_session_held = held; }

    // Input that arrives when the clock reads `at` (or at once when that has passed).
    void schedule(uint32_t at, const InputEvent& event);
    bool has_scheduled_input() const { return !m_script.empty(); }

    // Called when the program waits and neither a timer nor input will ever come. It may add
    // input or change the program's state; returning false means the run is stuck, which is an
    // error of the host's script.
    void set_idle_handler(std::function<bool()> handler) { m_idle = std::move(handler); }

    int frames_presented() const { return m_frames; }
    int beeps() const { return m_beeps; }
    bool session_held() const { return m_session_held; }

  private:
    struct Scheduled {
        uint32_t at;
        InputEvent event;
    };
    Surface m_screen;
    std::deque<Scheduled> m_script;  // kept in order of time, stable for equal times
    std::function<bool()> m_idle;
    int m_frames = 0;
    int m_beeps = 0;
    bool m_session_held = false;
};

}  // namespace win16::detail
