// Timers: each belongs to a window (or to none, with a call-back) and comes due once a period.
// A timer that is late is not repeated to catch up: its ticks coalesce.
#pragma once

#include <win16.h>

#include <optional>
#include <vector>

namespace win16::detail {

struct Timer {
    HWND window = 0;
    UINT id = 0;
    UINT period = 0;
    TIMERPROC procedure = nullptr;
    uint32_t due = 0;
    bool host_driven = false;  // comes due only when the host fires it
    bool fire_now = false;
};

class TimerTable {
  public:
    // The most timers that may run at once, as the real system had a small fixed table.
    static constexpr size_t kCapacity = 32;

    // Starts or restarts a timer; returns its id, 0 when the table is full.
    UINT set(HWND window, UINT id, UINT period, TIMERPROC procedure, uint32_t now);
    bool kill(HWND window, UINT id);
    void kill_all(HWND window);

    // The first timer that is due at `now`, made due again one period on.
    std::optional<Timer> take_due(uint32_t now);
    // When the next timer comes due on its own, if any does.
    std::optional<uint32_t> next_due() const;

    // Makes every running timer with this id due at once (for hosts that drive time).
    bool fire_now(UINT id);
    // A host-driven timer never comes due by itself, only through fire_now.
    void set_host_driven(UINT id, bool driven);

    const Timer* find(HWND window, UINT id) const;
    size_t size() const { return m_timers.size(); }

  private:
    std::vector<Timer> m_timers;
    std::vector<UINT> m_host_driven_ids;
    UINT m_next_free_id = 1;
};

}  // namespace win16::detail
