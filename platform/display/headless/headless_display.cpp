// The headless display.
#include "headless_display.h"

#include <algorithm>
#include <stdexcept>

#include "clock.h"

namespace win16::detail {

// Plays input from a queue ordered by tick: polling releases an event once the clock reaches it,
// and waiting sleeps until the next event or the deadline, whichever is earlier.
HeadlessDisplay::HeadlessDisplay(Surface desktop) : m_screen(std::move(desktop)) {}

void HeadlessDisplay::present(const std::vector<Rect>& changed) {
    if (!changed.empty())
        ++m_frames;
}

void HeadlessDisplay::schedule(uint32_t at, const InputEvent& event) {
    // Lands after equal times: with events at 10 and 20, a new one at 10 goes between them, so the
    // front stays the earliest.
    auto later =
        std::upper_bound(m_script.begin(), m_script.end(), at,
                         [](uint32_t t, const Scheduled& s) { return tick_before(t, s.at); });
    m_script.insert(later, Scheduled{at, event});
}

std::optional<InputEvent> HeadlessDisplay::poll_input(Clock& clock) {
    if (m_script.empty() || tick_before(clock.now(), m_script.front().at))
        return std::nullopt;
    InputEvent event = m_script.front().event;
    m_script.pop_front();
    return event;
}

void HeadlessDisplay::wait_for_input(Clock& clock, std::optional<uint32_t> deadline) {
    if (!m_script.empty() && (!deadline || tick_before(m_script.front().at, *deadline)))
        deadline = m_script.front().at;
    if (deadline) {
        clock.sleep_until(*deadline);
        return;
    }
    // A missing handler counts as one returning false; after true, this returns without sleeping.
    if (clock.is_virtual() && !(m_idle && m_idle()))
        throw std::runtime_error("the headless run waits for input that its script never gives");
    if (!clock.is_virtual())
        clock.sleep_until(clock.now() + 1000);
}

}  // namespace win16::detail
