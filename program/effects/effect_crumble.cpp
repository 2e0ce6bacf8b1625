// Effect 3: 250 blocks a tick, all of one random size, each copied down by half its height;
// blocks whose pixels would come from above the screen paint black, so black creeps down.
#include "effects/effects.h"

namespace {
constexpr int kBlocksPerTick = 250;
constexpr int16_t kMinBlockSide = 24;
constexpr int16_t kBlockSideRange = 16;
}  // namespace

void EffectCrumble(HDC screen) {
    const int16_t W = screenWidth, H = screenHeight;
    const int16_t bw = Wrap16(RandomMod(kBlockSideRange) + kMinBlockSide);
    const int16_t bh = Wrap16(RandomMod(kBlockSideRange) + kMinBlockSide);
    const int16_t drop = Shr16(bh, 1);
    for (int block = 0; block < kBlocksPerTick; ++block) {
        int16_t x = Wrap16(RandomMod(Wrap16(bw + W)) - Shr16(bw, 1));
        int16_t y = Wrap16(RandomMod(H) - bh);
        if (y < 0)
            BitBlt(screen, x, Wrap16(y + drop), bw, bh, 0, 0, 0, BLACKNESS);
        else
            BitBlt(screen, x, Wrap16(y + drop), bw, bh, screen, x, y, SRCCOPY);
    }
}
