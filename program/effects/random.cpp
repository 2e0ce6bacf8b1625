// The random generator: a linear congruential generator with a 32-bit state.
#include "effects/effects.h"

namespace {
uint32_t randomState = 1;
constexpr uint32_t kMultiplier = 214013;
constexpr uint32_t kIncrement = 2531011;
// The seed is the tick count's low word taken modulo this.
constexpr uint16_t kSeedRange = 200;
}  // namespace

void SeedRandom(uint32_t seed) {
    randomState = seed;
}

void SeedRandomFromClock(DWORD tickCount) {
    SeedRandom(LOWORD(tickCount) % kSeedRange);
}

int16_t NextRandom() {
    randomState = randomState * kMultiplier + kIncrement;
    return static_cast<int16_t>((randomState >> 16) & 0x7FFF);
}

int16_t RandomMod(int16_t n) {
    int16_t value = NextRandom();
    return n == 0 ? 0 : Mod16(value, n);
}
