// The headless display: a screen in memory and a script of timed input, for tests and the
// renderer. With the virtual clock, waiting jumps straight to the next scripted input or
// deadline; when nothing at all is left to wait for, the host's idle handler decides.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

    // The monitors the screen is made of, the primary one first; the whole screen by default.
    void set_monitors(std::vector<Rect> monitors) { m_monitors = std::move(monitors); }
    std::vector<Rect> monitors() override {
        return m_monitors.empty() ? Display::monitors() : m_monitors;
    }

    // Acts as a display that shows each top-level window on its own, as the X11 dialogs do:
    // new dialogs are centred on `new_window_monitor`, and a caption drag is the window
    // system's when `moves_windows`.
    void show_top_levels_apart(Rect new_window_monitor, bool moves_windows) {
        m_apart = true;
        m_new_window_monitor = new_window_monitor;
        m_moves_windows = moves_windows;
    }
    bool shows_top_levels() const override { return m_apart; }
    void top_levels_changed(const std::vector<TopLevelWindow>& windows) override {
        m_top_levels = windows;
        ++m_top_level_reports;
    }
    std::optional<Rect> monitor_for_new_window() override {
        return m_apart ? std::optional<Rect>(m_new_window_monitor) : std::nullopt;
    }
    bool begin_window_move(uint16_t window, ScreenPoint) override {
        m_moves_begun.push_back(window);
        return m_moves_windows;
    }
    const std::vector<TopLevelWindow>& top_levels() const { return m_top_levels; }
    int top_level_reports() const { return m_top_level_reports; }
    const std::vector<uint16_t>& moves_begun() const { return m_moves_begun; }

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
    std::vector<Rect> m_monitors;
    bool m_apart = false;
    bool m_moves_windows = false;
    Rect m_new_window_monitor;
    std::vector<TopLevelWindow> m_top_levels;
    int m_top_level_reports = 0;
    std::vector<uint16_t> m_moves_begun;
};

}  // namespace win16::detail
