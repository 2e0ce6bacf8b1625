// The system colours and the brushes a program names by them.
#pragma once

#include <win16.h>

#include "gdi/surface.h"

namespace win16::detail {

// True, with the colour, when `brush` is a system colour's number plus one (COLOR_WINDOW + 1),
// as window classes and FillRect may name a brush. No GDI object has such a small handle.
bool system_colour_brush(HBRUSH brush, Pixel& colour);

}  // namespace win16::detail
