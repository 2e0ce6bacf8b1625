// The built-in desktop picture, for when there is no screen to grab and no image file.
#pragma once

#include "gdi/surface.h"

namespace win16::detail {

// Draws a desktop of the 16-colour VGA era at width x height: a teal background, a program
// manager with group windows of icons, a paint program, a text-mode console and minimised icons
// along the bottom. Everything is drawn by the files beside this one, in the 16 VGA colours only,
// laid out relative to the size; from 1280x960 up it is drawn at a whole-number pixel scale so the
// windows keep a sensible size. The same size always gives the same picture. Sizes below 1 give an
// empty surface.
Surface draw_builtin_desktop(int width, int height);

}  // namespace win16::detail
