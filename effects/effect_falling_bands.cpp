// Effect 4: the picture falls away in bands and the snapshot drops back in.
#include "effects/effects.h"

// FIXME: not built yet.
void EffectFallingBands(HDC /*screen*/, int16_t /*tick*/) {}
