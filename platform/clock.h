// Time is a service of the platform: a real clock for the screen, a virtual one for tests and
// the renderer, on which nothing sleeps and time jumps to the next thing that is due.
#pragma once

#include <chrono>
#include <cstdint>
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
        if (static_cast<int32_t>(deadline - m_now) > 0) m_now = deadline;
    }
    bool is_virtual() const override { return true; }
    void advance(uint32_t ms) { m_now += ms; }

private:
    uint32_t m_now;
};

class RealClock final : public Clock {
public:
    uint32_t now() const override {
        auto elapsed = std::chrono::steady_clock::now() - m_start;
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    void sleep_until(uint32_t deadline) override {
        int32_t wait = static_cast<int32_t>(deadline - now());
        if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    bool is_virtual() const override { return false; }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// True when tick `a` comes before tick `b`, across the wrap of the 32-bit counter.
inline bool tick_before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

}  // namespace win16::detail
