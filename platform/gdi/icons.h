// Icons: the system's own pictures, written as letters of the era's 16 colours, and the pictures
// a program's resources carry, both behind 16-bit handles.
//
// An icon is immutable data that lives as long as the process (the program's resources and the
// system's pictures are both linked in), so its handle simply names the picture. Icon handles
// are odd numbers, which no GDI object or window handle is.
#pragma once

#include <win16.h>

namespace win16::detail {

// The handle of the icon numbered `name` (MAKEINTRESOURCE): one of the system's for instance 0,
// else one of the instance's `resources`; 0 when there is none.
HICON load_icon(HINSTANCE instance, const RESOURCEMODULE* resources, LPCSTR name);

// The picture behind a handle; null for anything that is not an icon.
const ICONRESOURCE* find_icon(HICON icon);

// Draws `icon` with its top-left corner at (x, y) of `target`'s surface, within its clipping.
struct Target;
void draw_icon(const Target& target, const ICONRESOURCE& icon, int x, int y);

}  // namespace win16::detail
