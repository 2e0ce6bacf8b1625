// The tick driver.
#include "display/headless/tick_driver.h"

namespace win16::detail {

// Counts the draw timer's messages through the queue's dispatch observer, and from that count
// calls the host, fires the minute timer and finally destroys the window.
TickDriver::TickDriver(Platform& platform, Options options, std::function<void(long)> after_tick,
                       std::function<void()> after_minute)
    : m_platform(platform),
      m_options(options),
      m_after_tick(std::move(after_tick)),
      m_after_minute(std::move(after_minute)) {
    if (m_options.minute_every > 0)
        m_platform.timers().set_host_driven(m_options.minute_timer, true);
    m_platform.queue().set_dispatch_observer([this](const MSG& msg) {
        if (msg.message != WM_TIMER || !m_platform.windows().exists(msg.hwnd))
            return;
        if (msg.wParam == m_options.minute_timer && m_after_minute)
            m_after_minute();
        if (msg.wParam != m_options.draw_timer)
            return;
        ++m_done;
        if (m_after_tick)
            m_after_tick(m_done);
        // With minute_every at 3, ticks 3, 6 and 9 fire it, each after the host has heard of that
        // tick.
        if (m_options.minute_every > 0 && m_done % m_options.minute_every == 0)
            m_platform.timers().fire_now(m_options.minute_timer);
        if (m_done >= m_options.ticks)
            m_platform.windows().destroy_window(msg.hwnd);
    });
}

TickDriver::~TickDriver() {
    // The observer captures this, so it must not outlive the driver.
    m_platform.queue().set_dispatch_observer({});
}

}  // namespace win16::detail
