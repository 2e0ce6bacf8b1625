// The effect engine and the seven effects: the saver window's procedure, the desktop
// snapshot, the timers, and the state each effect keeps across ticks and changes of effect.
#pragma once

#include <win16.h>

#include "effects/arith16.h"

// Timer ids and periods of the saver window.
constexpr UINT kDrawTimerId = 200;
constexpr UINT kMinuteTimerId = 201;
constexpr UINT kDrawPeriodMs = 10;
constexpr UINT kMinutePeriodMs = 60000;

constexpr int16_t kEffectCount = 7;
constexpr int16_t kEffectScroll = 0;
constexpr int16_t kEffectDrip = 1;
constexpr int16_t kEffectSmear = 2;
constexpr int16_t kEffectCrumble = 3;
constexpr int16_t kEffectFallingBands = 4;
constexpr int16_t kEffectPeel = 5;
constexpr int16_t kEffectPinch = 6;

// --- The engine ------------------------------------------------------------------------------

LRESULT SCREENSAVERPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void InitSculpting(HWND window);
// The next effect from the generator: the first one after seeding, then one at each change.
int16_t DrawEffect();
void StartEffect(HDC screen);

extern int16_t currentEffect;
extern int16_t minuteCount;
extern UINT drawTimer;
extern UINT minuteTimer;
extern int16_t screenWidth;   // W
extern int16_t screenHeight;  // H
extern HBITMAP desktopSnapshot;
extern HBITMAP bandStripH;
extern HBITMAP bandStripV;

// --- Random numbers --------------------------------------------------------------------------

void SeedRandom(uint32_t seed);
// Seeds the generator from a tick count, as the saver window does when it is made.
void SeedRandomFromClock(DWORD tickCount);
// The next number of the generator, 0 to 32767.
int16_t NextRandom();
// One number taken modulo n. A modulus of 0, which only screens too small for an effect's
// arithmetic give, yields 0 instead of a division by zero.
int16_t RandomMod(int16_t n);

// --- The effects -----------------------------------------------------------------------------

void EffectScroll(HDC screen, int16_t tick);
void EffectDrip(HDC screen);
void EffectSmear(HDC screen);
void EffectCrumble(HDC screen);
void EffectFallingBands(HDC screen, int16_t tick);
void EffectPeel(HDC screen);
void EffectPinch(HDC screen);

extern int16_t scrollDir, scrollX, scrollY;
extern int16_t smearX, smearY, smearDX, smearDY;
extern int16_t bandPhase, bandOrient, bandStep, bandPos;
extern int16_t peelColumn, peelLastColumn, peelRow;
extern int16_t pinchRadius, pinchX, pinchY;
