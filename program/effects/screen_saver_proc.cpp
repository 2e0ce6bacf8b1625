// The effect engine: the saver window's procedure, the desktop snapshot, the drawing and
// minute timers, and the choice and change of effects.
#include "effects/effects.h"
#include "settings/settings.h"
#include "shell/shell.h"

// Runs one randomly chosen effect at a time over the window and, when Restart is nonzero, replaces
// it after that many minute ticks. WM_CREATE seeds the generator, captures the desktop and starts
// both timers; draw ticks then advance the effect held in currentEffect, and WM_DESTROY frees the
// bitmaps and timers. StartEffect prepares an effect once, before its first draw tick. The black
// strips exist only while the falling bands effect is current, so the old effect is cleaned up
// before currentEffect changes.
int16_t currentEffect = 0;
int16_t minuteCount = 1;
UINT drawTimer = 0;
UINT minuteTimer = 0;
int16_t screenWidth = 0;
int16_t screenHeight = 0;
HBITMAP desktopSnapshot = 0;
HBITMAP bandStripH = 0;
HBITMAP bandStripV = 0;

namespace {

// Makes a bitmap compatible with the screen and paints it wholly black.
HBITMAP MakeBlackStrip(HDC screen, int16_t width, int16_t height) {
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield a
    // monochrome strip. The caller owns the result and must delete it.
    HBITMAP strip = CreateCompatibleBitmap(screen, width, height);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ first = SelectObject(memory, strip);
    // BLACKNESS reads no source, so the source DC can be 0.
    BitBlt(memory, 0, 0, width, height, 0, 0, 0, BLACKNESS);
    SelectObject(memory, first);
    DeleteDC(memory);
    return strip;
}

void DeleteBandStrips() {
    DeleteObject(bandStripH);
    DeleteObject(bandStripV);
    bandStripH = bandStripV = 0;
}

void DrawTick(HWND window) {
    HDC screen = GetDC(window);
    SelectObject(screen, GetStockObject(BLACK_PEN));
    switch (currentEffect) {
        case kEffectScroll:
            EffectScroll(screen, 1);
            break;
        case kEffectDrip:
            EffectDrip(screen);
            break;
        case kEffectSmear:
            EffectSmear(screen);
            break;
        case kEffectCrumble:
            EffectCrumble(screen);
            break;
        case kEffectFallingBands:
            EffectFallingBands(screen, 1);
            break;
        case kEffectPeel:
            EffectPeel(screen);
            break;
        case kEffectPinch:
            EffectPinch(screen);
            break;
    }
    ReleaseDC(window, screen);
}

void MinuteTick(HWND window) {
    HDC screen = GetDC(window);
    minuteCount = Wrap16(minuteCount + 1);
    // The count starts at 1 and must pass Restart: with Restart at 5, the ticks give 2, 3, 4, 5
    // and 6, so the fifth tick changes the effect.
    if (!(minuteCount > Restart)) {
        ReleaseDC(window, screen);
        return;
    }
    minuteCount = 1;
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ first = SelectObject(memory, desktopSnapshot);
    // A nonzero Reset puts the snapshot back on the screen before the next effect; zero keeps the
    // altered picture and makes it the new snapshot.
    if (Reset != 0)
        BitBlt(screen, 0, 0, screenWidth, screenHeight, memory, 0, 0, SRCCOPY);
    else
        BitBlt(memory, 0, 0, screenWidth, screenHeight, screen, 0, 0, SRCCOPY);
    // Tested while currentEffect still names the old effect; after the draw, the strips could leak
    // or be overwritten by new ones.
    if (currentEffect == kEffectFallingBands)
        DeleteBandStrips();
    currentEffect = DrawEffect();
    StartEffect(screen);
    SelectObject(memory, first);
    DeleteDC(memory);
    ReleaseDC(window, screen);
}

void EndSculpting(HWND window) {
    DeleteObject(desktopSnapshot);
    desktopSnapshot = 0;
    if (currentEffect == kEffectFallingBands)
        DeleteBandStrips();
    if (drawTimer)
        KillTimer(window, kDrawTimerId);
    if (minuteTimer)
        KillTimer(window, kMinuteTimerId);
}

}  // namespace

void InitSculpting(HWND window) {
    screenWidth = Wrap16(GetSystemMetrics(SM_CXSCREEN));
    screenHeight = Wrap16(GetSystemMetrics(SM_CYSCREEN));
    currentEffect = DrawEffect();
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    desktopSnapshot = CreateCompatibleBitmap(screen, screenWidth, screenHeight);
    HGDIOBJ first = SelectObject(memory, desktopSnapshot);
    // The window is not shown yet, so this copies the desktop as the user left it.
    BitBlt(memory, 0, 0, screenWidth, screenHeight, screen, 0, 0, SRCCOPY);
    StartEffect(screen);
    // A bitmap can be selected into only one DC at a time, so the snapshot is released here for
    // MinuteTick to select later.
    SelectObject(memory, first);
    DeleteDC(memory);
    ReleaseDC(window, screen);
}

int16_t DrawEffect() {
    // The same effect can come up twice in a row; MinuteTick then starts it afresh.
    return RandomMod(kEffectCount);
}

void StartEffect(HDC screen) {
    switch (currentEffect) {
        case kEffectScroll:
            EffectScroll(screen, 0);
            break;
        case kEffectFallingBands: {
            EffectFallingBands(screen, 0);
            // Three times the screen size shifted right by five: a height of 480 gives 3 * 15 =
            // 45, and a width of 640 gives 3 * 20 = 60.
            int16_t depthH = Wrap16(3 * Shr16(screenHeight, 5));
            int16_t depthV = Wrap16(3 * Shr16(screenWidth, 5));
            bandStripH = MakeBlackStrip(screen, screenWidth, depthH);
            bandStripV = MakeBlackStrip(screen, depthV, screenHeight);
            break;
        }
        default:
            break;
    }
}

LRESULT SCREENSAVERPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Seeding comes first because InitSculpting already draws a random effect.
            SeedRandomFromClock(GetTickCount());
            InitSculpting(window);
            LoadSaverStrings();
            LoadSaverOptions();
            drawTimer = SetTimer(window, kDrawTimerId, kDrawPeriodMs, nullptr);
            // With Restart at 0 there is no minute timer, so the first effect runs until the
            // window is destroyed.
            if (Restart != 0)
                minuteTimer = SetTimer(window, kMinuteTimerId, kMinutePeriodMs, nullptr);
            break;
        case WM_TIMER:
            if (wParam == drawTimer)
                DrawTick(window);
            else
                MinuteTick(window);
            break;
        case WM_DESTROY:
            EndSculpting(window);
            break;
        case WM_ERASEBKGND: {
            // The saver never erases: the screen keeps showing the desktop and the effects.
            RECT client;
            GetClientRect(window, &client);
            FillRect(static_cast<HDC>(wParam), &client,
                     static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
            return 0;
        }
    }
    return SaverDefaultProc(window, message, wParam, lParam);
}
