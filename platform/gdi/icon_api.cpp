// LoadIcon and DrawIcon.
#include <win16.h>

#include "gdi/draw_target.h"
#include "gdi/icons.h"
#include "platform.h"

using namespace win16::detail;

// Connects the icon calls to the icon handles and the drawing targets. Loading passes on the
// instance's resources; drawing needs both a known icon and a context that resolves, or it returns
// FALSE.
HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    return load_icon(instance, Platform::current().modules().resources_of(instance), name);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    const ICONRESOURCE* picture = find_icon(icon);
    Target target;
    if (!picture || !Platform::current().draw_targets().resolve(dc, target))
        return FALSE;
    draw_icon(target, *picture, static_cast<int16_t>(x) + target.origin_x,
              static_cast<int16_t>(y) + target.origin_y);
    return TRUE;
}
