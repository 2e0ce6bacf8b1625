// Effect 5: the screen is cut into 16 columns that are peeled from the top one after another:
// the fold moves down a row a pass, the column turns black above it and the flap, the part
// above the fold mirrored, hangs below it. When all 16 are done the snapshot is put back.
#include "effects/effects.h"

int16_t peelColumn = -1;
int16_t peelLastColumn = -1;
int16_t peelRow = 0;

namespace {

constexpr int16_t kColumns = 16;
constexpr int kPassesPerTick = 10;
constexpr int16_t kNotStarted = -1;
// The columns of a cycle come 9 apart: 9 and 16 have no common factor, so each comes once and
// the last is 7 on from the first.
constexpr int16_t kColumnStride = 9;
constexpr int16_t kLastColumnOffset = 7;

void BeginCycle() {
    peelColumn = RandomMod(kColumns);
    peelLastColumn = Mod16(Wrap16(peelColumn + kLastColumnOffset), kColumns);
}

}  // namespace

void EffectPeel(HDC screen) {
    if (peelColumn == kNotStarted)
        BeginCycle();
    const int16_t W = screenWidth, H = screenHeight;
    const int16_t c = Shr16(W, 4);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ first = SelectObject(memory, desktopSnapshot);
    for (int pass = 0; pass < kPassesPerTick; ++pass) {
        const int16_t x = Wrap16(c * peelColumn);
        peelRow = Wrap16(peelRow + 1);
        const int16_t y = peelRow;
        // The rows from the one above the fold down move two rows lower: the flap grows by one.
        BitBlt(screen, x, Wrap16(y + 1), c, y, screen, x, Wrap16(y - 1), SRCCOPY);
        BitBlt(screen, x, y, c, 1, memory, x, y, SRCCOPY);
        MoveTo(screen, x, Wrap16(y - 1));
        LineTo(screen, Wrap16(c * (peelColumn + 1)), Wrap16(y - 1));
        if (peelRow > H) {
            peelRow = 0;
            peelColumn = Mod16(Wrap16(peelColumn + kColumnStride), kColumns);
            // Back at the column after the last one: the cycle is done.
            if (peelColumn == Mod16(Wrap16(peelLastColumn + kColumnStride), kColumns)) {
                BitBlt(screen, 0, 0, W, H, memory, 0, 0, SRCCOPY);
                BeginCycle();
            }
        }
    }
    SelectObject(memory, first);
    DeleteDC(memory);
}
