// Effect 0: the snapshot scrolls with wrap-around, 10 pixels a tick, now and then turning.
#include "effects/effects.h"

// Tick 0 only resets the state; each later tick may redraw the direction, moves the offset and
// repaints the whole screen from the snapshot, whose point (scrollX, scrollY) lands at the top
// left.
int16_t scrollDir = 5;
int16_t scrollX = 0;
int16_t scrollY = 0;

namespace {
constexpr int16_t kNoDirection = 5;
constexpr int16_t kScrollStep = 10;
}  // namespace

void EffectScroll(HDC screen, int16_t tick) {
    if (!tick) {
        scrollDir = kNoDirection;
        scrollX = 0;
        scrollY = 0;
        return;
    }
    if (RandomMod(5) == 0)
        scrollDir = RandomMod(4);
    // Catches the first drawing tick after a reset when the one-in-five draw above failed.
    if (scrollDir == kNoDirection)
        scrollDir = RandomMod(4);
    switch (scrollDir) {
        case 0:
            scrollY = Wrap16(scrollY + kScrollStep);
            break;  // the picture moves up
        case 1:
            scrollX = Wrap16(scrollX + kScrollStep);
            break;  // left
        case 2:
            scrollY = Wrap16(scrollY - kScrollStep);
            break;  // down
        case 3:
            scrollX = Wrap16(scrollX - kScrollStep);
            break;  // right
    }
    const int16_t W = screenWidth, H = screenHeight;
    // Mod16 keeps the sign of its dividend, so W is added first: with W = 640, an offset of -10
    // becomes 630, and 640 becomes 0.
    scrollX = Mod16(Wrap16(scrollX + W), W);
    scrollY = Mod16(Wrap16(scrollY + H), H);

    const int16_t sx = scrollX, sy = scrollY;
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ first = SelectObject(memory, desktopSnapshot);
    // Four pieces tile the screen, split at W - sx and H - sy; with sx = 0 the right-hand pieces
    // have no width.
    BitBlt(screen, 0, 0, W - sx, H - sy, memory, sx, sy, SRCCOPY);
    BitBlt(screen, W - sx, 0, sx, H - sy, memory, 0, sy, SRCCOPY);
    BitBlt(screen, 0, H - sy, W - sx, sy, memory, sx, 0, SRCCOPY);
    BitBlt(screen, W - sx, H - sy, sx, sy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, first);
    DeleteDC(memory);
}
