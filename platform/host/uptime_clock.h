// The clock of a run on the real screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <thread>

#include "clock.h"

namespace win16::detail {

// GetTickCount counts milliseconds since the system started, as it did on Windows, so the
// seed the saver takes from it differs from run to run; a clock that started with the process
// would give nearly every run the same first effect.
class UptimeClock final : public Clock {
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

}  // namespace win16::detail
