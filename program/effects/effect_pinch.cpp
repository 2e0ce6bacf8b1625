// Effect 6: around a random centre a ring of eight squares is shifted one pixel toward the
// centre, the ring growing a pixel a pass up to radius 151, so the picture is drawn in; where the
// ring crosses an edge of the screen the edge line turns black. Then a new centre is taken.
#include "effects/effects.h"

int16_t pinchRadius = 151;
int16_t pinchX = 0;
int16_t pinchY = 0;

namespace {

constexpr int kPassesPerTick = 4;
constexpr int16_t kLastRadius = 151;

// Copies an s x s square to (x, y) from one pixel further out along (dx, dy).
void ShiftSquare(HDC screen, int16_t x, int16_t y, int16_t s, int16_t dx, int16_t dy) {
    BitBlt(screen, x, y, s, s, screen, Wrap16(x + dx), Wrap16(y + dy), SRCCOPY);
}

void Line(HDC screen, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    MoveTo(screen, x0, y0);
    LineTo(screen, x1, y1);
}

}  // namespace

void EffectPinch(HDC screen) {
    const int16_t W = screenWidth, H = screenHeight;
    for (int pass = 0; pass < kPassesPerTick; ++pass) {
        const int16_t r0 = pinchRadius;
        pinchRadius = Wrap16(r0 + 1);
        if (r0 >= kLastRadius) {
            pinchRadius = 0;
            pinchX = RandomMod(W);
            pinchY = RandomMod(H);
            // Nothing to draw in on black: one pass at the last radius, then the next centre.
            if (GetPixel(screen, pinchX, pinchY) == 0)
                pinchRadius = kLastRadius;
        }
        const int16_t r = pinchRadius;
        const int16_t t = Div16(r, 3), s = Div16(Wrap16(2 * r), 3);
        const int16_t cx = pinchX, cy = pinchY;
        const int16_t left = Wrap16(cx - r), top = Wrap16(cy - r);
        const int16_t nearLeft = Wrap16(cx - t), nearTop = Wrap16(cy - t);
        const int16_t nearRight = Wrap16(cx + t), nearBottom = Wrap16(cy + t);
        ShiftSquare(screen, nearLeft, top, s, 0, -1);         // top
        ShiftSquare(screen, left, nearTop, s, -1, 0);         // left
        ShiftSquare(screen, nearRight, nearTop, s, 1, 0);     // right
        ShiftSquare(screen, nearLeft, nearBottom, s, 0, 1);   // bottom
        ShiftSquare(screen, left, top, s, -1, -1);            // top left
        ShiftSquare(screen, nearRight, top, s, 1, -1);        // top right
        ShiftSquare(screen, left, nearBottom, s, -1, 1);      // bottom left
        ShiftSquare(screen, nearRight, nearBottom, s, 1, 1);  // bottom right

        const int16_t right = Wrap16(cx + r), bottom = Wrap16(cy + r);
        if (bottom > H)
            Line(screen, left, Wrap16(H - 1), right, Wrap16(H - 1));
        if (right > W)
            Line(screen, Wrap16(W - 1), top, Wrap16(W - 1), bottom);
        if (top < 0)
            Line(screen, left, 0, right, 0);
        if (left < 0)
            Line(screen, 0, top, 0, bottom);
    }
}
