// GetSysColor: the default colour scheme of Windows 3.1 on a 16-colour display, whose colours
// were all solid there.
#include "gdi/system_colours.h"

#include <iterator>

#include "gdi/draw_target.h"

using namespace win16::detail;

namespace {

// Indexed by the COLOR_ number.
constexpr COLORREF kSystemColours[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND, the desktop
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};
constexpr int kSystemColourCount = static_cast<int>(std::size(kSystemColours));
static_assert(kSystemColourCount == COLOR_BTNHIGHLIGHT + 1);

}  // namespace

namespace win16::detail {

bool system_colour_brush(HBRUSH brush, Pixel& colour) {
    if (brush < 1 || brush > kSystemColourCount)
        return false;
    colour = colour_pixel(kSystemColours[brush - 1]);
    return true;
}

}  // namespace win16::detail

// An unknown index has no colour: black, as the system answered.
COLORREF GetSysColor(int index) {
    return index >= 0 && index < kSystemColourCount ? kSystemColours[index] : 0;
}
