// Effect 4: the picture falls away in 16 bands over the far edge until the screen is black, then
// the bands of the snapshot drop back in over the near edge, one phase after the other, each
// with a new random orientation.
//
// A band is carried in a strip 3a lines deep (a = L >> 5, L the screen's length along the bands'
// travel) whose first a lines stay black, so putting the strip paints a lines of black behind
// the band.
#include "effects/effects.h"

int16_t bandPhase = 0;
int16_t bandOrient = 0;
int16_t bandStep = 0;
int16_t bandPos = 0;

namespace {

constexpr int16_t kFalling = 1;
constexpr int16_t kDropping = 0;
constexpr int16_t kVertical = 1;
// 16 bands are put on the screen; taking the 17th, which starts before line 0, closes the phase.
constexpr int16_t kClosingStep = 17;

// The length of the screen along the travel of bands of this orientation.
int16_t BandLength(int16_t orient) {
    return orient == kVertical ? screenWidth : screenHeight;
}

// A new phase starts beyond the far edge, so that its first tick takes the first band.
void BeginPhase(int16_t phase) {
    bandPhase = phase;
    bandStep = 0;
    bandOrient = RandomMod(2);
    bandPos = Wrap16(BandLength(bandOrient) + 1);
}

// Copies the b lines of `from` at p into the strip from its line a on.
void TakeBand(HDC strip, HDC from, int16_t p, int16_t a, int16_t b) {
    if (bandOrient == kVertical)
        BitBlt(strip, a, 0, b, screenHeight, from, p, 0, SRCCOPY);
    else
        BitBlt(strip, 0, a, screenWidth, b, from, 0, p, SRCCOPY);
}

// Copies the whole strip onto the screen with its line 0 at p.
void PutStrip(HDC screen, HDC strip, int16_t p, int16_t a) {
    const int16_t depth = Wrap16(3 * a);
    if (bandOrient == kVertical)
        BitBlt(screen, p, 0, depth, screenHeight, strip, 0, 0, SRCCOPY);
    else
        BitBlt(screen, 0, p, screenWidth, depth, strip, 0, 0, SRCCOPY);
}

}  // namespace

void EffectFallingBands(HDC screen, int16_t tick) {
    if (!tick) {
        BeginPhase(kFalling);
        return;
    }
    const int16_t L = BandLength(bandOrient);
    const int16_t a = Shr16(L, 5), b = Shr16(L, 4);
    // Under 32 lines a is 0 and the strip has no lines to paint. Moving on by one line a tick
    // still lets the phase run out and draw the next orientation instead of stalling for good.
    const int16_t advance = a > 0 ? a : 1;
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ first = SelectObject(memory, bandOrient == kVertical ? bandStripV : bandStripH);

    if (bandPhase == kFalling) {
        if (bandPos > L) {
            bandStep = Wrap16(bandStep + 1);
            bandPos = Wrap16(L - bandStep * b);
            TakeBand(memory, screen, bandPos, a, b);
        } else if (bandStep >= kClosingStep) {
            BeginPhase(kDropping);
        } else {
            PutStrip(screen, memory, bandPos, a);
            bandPos = Wrap16(bandPos + advance);
        }
    } else {
        if (Wrap16(L - bandStep * b - a) < bandPos) {
            bandStep = Wrap16(bandStep + 1);
            bandPos = Wrap16(L - bandStep * b);
            HDC snapshot = CreateCompatibleDC(screen);
            HGDIOBJ snapshotFirst = SelectObject(snapshot, desktopSnapshot);
            TakeBand(memory, snapshot, bandPos, a, b);
            SelectObject(snapshot, snapshotFirst);
            DeleteDC(snapshot);
            // The band comes in over the near edge, its black lines first.
            bandPos = Wrap16(-3 * a);
        } else if (bandStep >= kClosingStep) {
            BeginPhase(kFalling);
        } else {
            PutStrip(screen, memory, bandPos, a);
            bandPos = Wrap16(bandPos + advance);
        }
    }

    SelectObject(memory, first);
    DeleteDC(memory);
}
