// The spin-arrow control "cpArrow": a narrow box with an up arrow over a down arrow that
// reports presses to its parent as WM_VSCROLL, repeating while the button is held, and the
// routines a parent uses with it. No dialog of this saver uses it.
#pragma once

#include <win16.h>

// What a parent hands to StepSpinValue: the amount each scroll code adds, the limits and the
// two presets. Each step carries the sign the parent wants.
struct SpinStepTable {
    int16_t lineUpStep;
    int16_t lineDownStep;
    int16_t pageUpStep;
    int16_t pageDownStep;
    int16_t maxValue;     // also the value SB_TOP sets
    int16_t minValue;     // also the value SB_BOTTOM sets
    int16_t upperPreset;  // the value SB_THUMBPOSITION sets
    int16_t lowerPreset;  // the value SB_THUMBTRACK sets
    // Written by every call: 0 within the limits, 2 clamped to maxValue, 4 clamped to minValue.
    uint8_t clampResult;
};

constexpr uint8_t kSpinWithinLimits = 0;
constexpr uint8_t kSpinClampedToMax = 2;
constexpr uint8_t kSpinClampedToMin = 4;

// Registers the class "cpArrow"; the result of RegisterClass.
WORD InstallSpinArrowClass(HINSTANCE instance);
LRESULT ARROWCONTROLPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the control's width odd by widening it one pixel; 1 when it was odd already.
WORD MakeSpinWidthOdd(HWND control);
// The value after a scroll code, clamped to the table's limits.
int16_t StepSpinValue(WORD code, int16_t current, SpinStepTable* table);

// The half of the control pressed last under the current message's pointer position: 0 the
// upper, 1 the lower, -1 neither.
int16_t HitTestSpinHalf();
// Inverts a half (0 the upper, 1 the lower) of the control and records it as highlighted.
void ToggleSpinHighlight(HWND control, int16_t half);
// The repeat timer's call-back.
void SpinRepeatTick(HWND window, UINT message, UINT id, DWORD time);

// The tracking state, one for every control of the class: the press that started it (0 when
// none tracks), the control and its parent, the halves in screen coordinates, the half shown
// inverted, and the repeat timer's callable instance.
extern UINT spinTrackButton;
extern HWND spinTrackWindow;
extern HWND spinParent;
extern RECT spinUpperHalf;
extern RECT spinLowerHalf;
extern RECT* spinHighlighted;
extern FARPROC spinRepeatProc;
