// The mapping calls: SetMapMode and the window and viewport origins and extents of a context.
#include <win16.h>

#include <cstdint>
#include <utility>

#include "gdi/gdi_objects.h"
#include "gdi/mapping.h"
#include "platform.h"

using namespace win16::detail;

namespace win16::detail {

int Mapping::device_x(int x) const {
    int64_t from_origin = static_cast<int64_t>(x) - window_x;
    if (mode == MM_TEXT)
        return static_cast<int>(viewport_x + from_origin);
    return static_cast<int>(viewport_x + from_origin * viewport_cx / window_cx);
}

int Mapping::device_y(int y) const {
    int64_t from_origin = static_cast<int64_t>(y) - window_y;
    if (mode == MM_TEXT)
        return static_cast<int>(viewport_y + from_origin);
    return static_cast<int>(viewport_y + from_origin * viewport_cy / window_cy);
}

}  // namespace win16::detail

namespace {

Mapping* mapping_of(HDC dc) {
    DeviceContext* context = Platform::current().gdi().find_context(dc);
    return context ? &context->mapping : nullptr;
}

DWORD packed(int x, int y) {
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Sets a pair and answers the previous one packed; 0 for an unknown context.
DWORD set_pair(HDC dc, int Mapping::*x_field, int Mapping::*y_field, int x, int y, bool is_extent) {
    Mapping* mapping = mapping_of(dc);
    if (!mapping)
        return 0;
    DWORD previous = packed(mapping->*x_field, mapping->*y_field);
    x = static_cast<int16_t>(x);
    y = static_cast<int16_t>(y);
    if (is_extent) {
        if (x == 0 || y == 0)
            return 0;
        // In MM_TEXT a unit is a pixel whatever the extents say.
        if (mapping->mode != MM_ANISOTROPIC)
            return previous;
    }
    mapping->*x_field = x;
    mapping->*y_field = y;
    return previous;
}

}  // namespace

int SetMapMode(HDC dc, int mode) {
    Mapping* mapping = mapping_of(dc);
    if (!mapping || (mode != MM_TEXT && mode != MM_ANISOTROPIC))
        return 0;
    int previous = std::exchange(mapping->mode, mode);
    if (mode == MM_TEXT) {
        mapping->window_cx = mapping->window_cy = 1;
        mapping->viewport_cx = mapping->viewport_cy = 1;
    }
    return previous;
}

int GetMapMode(HDC dc) {
    Mapping* mapping = mapping_of(dc);
    return mapping ? mapping->mode : 0;
}

DWORD SetWindowOrg(HDC dc, int x, int y) {
    return set_pair(dc, &Mapping::window_x, &Mapping::window_y, x, y, false);
}

DWORD SetWindowExt(HDC dc, int x, int y) {
    return set_pair(dc, &Mapping::window_cx, &Mapping::window_cy, x, y, true);
}

DWORD SetViewportOrg(HDC dc, int x, int y) {
    return set_pair(dc, &Mapping::viewport_x, &Mapping::viewport_y, x, y, false);
}

DWORD SetViewportExt(HDC dc, int x, int y) {
    return set_pair(dc, &Mapping::viewport_cx, &Mapping::viewport_cy, x, y, true);
}
