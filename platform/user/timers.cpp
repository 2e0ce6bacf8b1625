// The timer table.
#include "user/timers.h"

#include <algorithm>

#include "clock.h"

namespace win16::detail {

UINT TimerTable::set(HWND window, UINT id, UINT period, TIMERPROC procedure, uint32_t now) {
    // A zero period would come due forever; the real system never ran faster than its tick.
    UINT effective = std::max<UINT>(period, 1);
    if (window == 0) {
        // Timers without a window get an id of their own choosing.
        while (find(0, m_next_free_id) || m_next_free_id == 0) ++m_next_free_id;
        id = m_next_free_id++;
    }
    bool driven = std::count(m_host_driven_ids.begin(), m_host_driven_ids.end(), id) > 0;
    for (Timer& timer : m_timers) {
        if (timer.window == window && timer.id == id) {
            timer = Timer{window, id, effective, procedure, now + effective, driven, false};
            return id;
        }
    }
    if (m_timers.size() >= kCapacity)
        return 0;
    m_timers.push_back(Timer{window, id, effective, procedure, now + effective, driven, false});
    return id == 0 ? 1 : id;
}

bool TimerTable::kill(HWND window, UINT id) {
    auto found = std::find_if(m_timers.begin(), m_timers.end(),
                              [&](const Timer& t) { return t.window == window && t.id == id; });
    if (found == m_timers.end())
        return false;
    m_timers.erase(found);
    return true;
}

void TimerTable::kill_all(HWND window) {
    std::erase_if(m_timers, [&](const Timer& t) { return t.window == window; });
}

std::optional<Timer> TimerTable::take_due(uint32_t now) {
    Timer* chosen = nullptr;
    for (Timer& timer : m_timers) {
        bool due = timer.fire_now || (!timer.host_driven && !tick_before(now, timer.due));
        if (!due)
            continue;
        if (timer.fire_now) {
            chosen = &timer;
            break;
        }
        if (!chosen || tick_before(timer.due, chosen->due))
            chosen = &timer;
    }
    if (!chosen)
        return std::nullopt;
    Timer taken = *chosen;
    chosen->fire_now = false;
    chosen->due += chosen->period;
    if (!tick_before(now, chosen->due))
        chosen->due = now + chosen->period;
    return taken;
}

std::optional<uint32_t> TimerTable::next_due() const {
    std::optional<uint32_t> earliest;
    for (const Timer& timer : m_timers) {
        if (timer.fire_now)
            return timer.due;
        if (timer.host_driven)
            continue;
        if (!earliest || tick_before(timer.due, *earliest))
            earliest = timer.due;
    }
    return earliest;
}

bool TimerTable::fire_now(UINT id) {
    bool any = false;
    for (Timer& timer : m_timers)
        if (timer.id == id)
            timer.fire_now = any = true;
    return any;
}

void TimerTable::set_host_driven(UINT id, bool driven) {
    std::erase(m_host_driven_ids, id);
    if (driven)
        m_host_driven_ids.push_back(id);
    for (Timer& timer : m_timers)
        if (timer.id == id)
            timer.host_driven = driven;
}

const Timer* TimerTable::find(HWND window, UINT id) const {
    for (const Timer& timer : m_timers)
        if (timer.window == window && timer.id == id)
            return &timer;
    return nullptr;
}

}  // namespace win16::detail
