// The platform instance: it makes the parts and wires them together.
#include "platform.h"

#include <stdexcept>

namespace win16::detail {

namespace {
Platform* g_platform = nullptr;
}  // namespace

Platform::Platform(std::unique_ptr<Display> display, std::unique_ptr<Clock> clock)
    : m_display(std::move(display)),
      m_clock(std::move(clock)),
      m_screen_changes(*m_display),
      m_windows(m_screen_changes),
      m_queue(*m_display, *m_clock, m_windows, m_timers, m_screen_changes),
      m_dialogs(m_windows, m_hooks),
      m_menus(m_windows, m_queue, m_hooks),
      m_draw_targets(m_gdi, *m_display, m_windows, m_screen_changes) {
    if (g_platform)
        throw std::logic_error("a platform is already installed");
    g_platform = this;
    m_windows.set_focus_rule([this](HWND top_level, HWND window) {
        return m_dialogs.keep_focus_until_activated(top_level, window);
    });
    // On a display that gives each top-level window its own, a dialog appears in the middle of
    // the monitor the user is looking at.
    m_windows.set_first_placement([this](const Window& window) -> std::optional<Rect> {
        if (window.window_class != m_windows.find_class(kDialogClass))
            return std::nullopt;
        std::optional<Rect> monitor = m_display->monitor_for_new_window();
        if (!monitor)
            return std::nullopt;
        return centred_within(window.rect, *monitor);
    });
    m_windows.on_shown_or_hidden([this](const Rect& area) { m_queue.pointer_area_changed(area); });
    // A window's timers go with it, before anything else that kept state for it hears.
    m_windows.on_window_destroyed([this](HWND window) { m_timers.kill_all(window); });
    m_windows.on_window_destroyed([this](HWND window) { m_menus.forget_window(window); });
}

Platform::~Platform() {
    g_platform = nullptr;
}

Platform& Platform::current() {
    if (!g_platform)
        throw std::logic_error("the program called the platform before it started");
    return *g_platform;
}

bool Platform::hold_session(bool held) {
    const bool was_held = m_session_held;
    if (held != was_held)
        m_display->hold_session(held);
    m_session_held = held;
    return was_held;
}

bool Platform::installed() {
    return g_platform != nullptr;
}

}  // namespace win16::detail
