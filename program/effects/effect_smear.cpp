// Effect 2: a 150 x 50 block is dragged across the screen, bouncing at the edges, each copy
// landing with a small random jitter.
#include "effects/effects.h"

int16_t smearX = 0;
int16_t smearY = 0;
int16_t smearDX = 0;
int16_t smearDY = 0;

namespace {
constexpr int16_t kBlockWidth = 150;
constexpr int16_t kBlockHeight = 50;
constexpr int16_t kStep = 4;
constexpr int kPassesPerTick = 5;
}  // namespace

void EffectSmear(HDC screen) {
    // The limits are one pixel short of the block's size, here and at the first placement.
    const int16_t limitX = Wrap16(screenWidth - (kBlockWidth + 1));
    const int16_t limitY = Wrap16(screenHeight - (kBlockHeight + 1));
    if (smearDX == 0) {
        smearDX = smearDY = 1;
        smearX = RandomMod(limitX);
        smearY = RandomMod(limitY);
    }
    for (int pass = 0; pass < kPassesPerTick; ++pass) {
        if (smearX > limitX)
            smearDX = -1;
        if (smearX < 0)
            smearDX = 1;
        if (smearY > limitY)
            smearDY = -1;
        if (smearY < 0)
            smearDY = 1;
        int16_t jx = RandomMod(4);
        int16_t jy = RandomMod(4);
        BitBlt(screen, Wrap16(smearX + smearDX + jx - 2), Wrap16(smearY + smearDY + jy - 2),
               kBlockWidth, kBlockHeight, screen, smearX, smearY, SRCCOPY);
        smearX = Wrap16(smearX + kStep * smearDX);
        smearY = Wrap16(smearY + kStep * smearDY);
    }
}
