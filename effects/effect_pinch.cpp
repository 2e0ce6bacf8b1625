// Effect 6: the picture is pinched toward random centres.
#include "effects/effects.h"

// FIXME: not built yet.
void EffectPinch(HDC /*screen*/) {}
