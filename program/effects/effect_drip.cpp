// Effect 1: four random bands of columns a tick slide down one pixel, their top row turning black.
#include "effects/effects.h"

namespace {
constexpr int kPassesPerTick = 4;
}  // namespace

void EffectDrip(HDC screen) {
    const int16_t W = screenWidth, H = screenHeight;
    for (int pass = 0; pass < kPassesPerTick; ++pass) {
        int16_t a = RandomMod(W);
        int16_t b = RandomMod(W);
        int16_t left = a < b ? a : b;
        int16_t right = a < b ? b : a;
        BitBlt(screen, left, 1, right - left, H - 1, screen, left, 0, SRCCOPY);
        MoveTo(screen, left, 0);
        LineTo(screen, right, 0);
    }
}
