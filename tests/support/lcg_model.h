// An independent model of the program's random generator, for tests that predict what an
// effect draws: state = state x 214013 + 2531011, the number is bits 16 to 30.
#pragma once

#include <cstdint>

namespace morvelle::testing {

class LcgModel {
  public:
    explicit LcgModel(uint32_t seed = 1) : m_state(seed) {}
    int next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }
    // One number modulo n, with C's truncating remainder (n may be negative).
    int mod(int n) { return next() % n; }
    uint32_t state() const { return m_state; }

  private:
    uint32_t m_state;
};

// The seed the saver takes from the tick count at start.
inline uint32_t seed_for_clock(uint32_t clock) {
    return static_cast<uint16_t>(clock) % 200;
}

// The first clock value from `from` whose seed makes the saver choose `effect` first.
inline uint32_t clock_choosing(int effect, uint32_t from = 0) {
    for (uint32_t clock = from;; ++clock) {
        LcgModel model(seed_for_clock(clock));
        if (model.next() % 7 == effect)
            return clock;
    }
}

}  // namespace morvelle::testing
