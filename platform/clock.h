// Time is a service of the platform: a real clock for the screen, a virtual one for tests and
// the renderer, on which nothing sleeps and time jumps to the next thing that is due.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <thread>

namespace win16::detail {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds, as GetTickCount reads them; wraps after 49.7 days like the real thing.
    virtual uint32_t now() const = 0;
    // Waits until `deadline`; the virtual clock jumps there at once.
    virtual void sleep_until(uint32_t deadline) = 0;
    virtual bool is_virtual() const = 0;
};

class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(uint32_t start = 0) : m_now(start) {}
    uint32_t now() const override { return m_now; }
    void sleep_until(uint32_t deadline) override {
        if (static_cast<int32_t>(deadline - m_now) > 0)
            m_now = deadline;
    }
    bool is_virtual() const override { return true; }
    void advance(uint32_t ms) { m_now += ms; }

  private:
    uint32_t m_now;
};

// The real time, in milliseconds since the system started, as GetTickCount counted on Windows,
// so the seed the saver takes from it differs from run to run; a clock that started with the
// process would give nearly every run the same first effect.
class RealClock final : public Clock {
  public:
    uint32_t now() const override {
        timespec since_boot{};
        clock_gettime(CLOCK_MONOTONIC, &since_boot);
        auto ms = static_cast<uint32_t>(static_cast<uint64_t>(since_boot.tv_sec) * 1000 +
                                        since_boot.tv_nsec / 1000000);
        if (!m_first)
            m_first = ms;
        return ms;
    }
    // The first reading of the run, which the saver takes for its seed (MORVELLE_STATS).
    std::optional<uint32_t> first_reading() const { return m_first; }
    void sleep_until(uint32_t deadline) override {
        int32_t wait = static_cast<int32_t>(deadline - now());
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    bool is_virtual() const override { return false; }

  private:
    mutable std::optional<uint32_t> m_first;
};

// True when tick `a` comes before tick `b`, across the wrap of the 32-bit counter.
inline bool tick_before(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) < 0;
}

}  // namespace win16::detail
