// Effect 5: the screen is peeled column by column.
#include "effects/effects.h"

// FIXME: not built yet.
void EffectPeel(HDC /*screen*/) {}
