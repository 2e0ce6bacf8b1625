// Virtual-key codes for X11 key symbols.
#include "display/sdl/x11_keys.h"

#include <X11/keysym.h>
#include <win16.h>

namespace win16::detail {

namespace {

// Windows virtual-key codes that win16.h does not name, because the program never tests them.
constexpr uint16_t kVkUnknown = 0xFF;
// The keypad digits follow on from here, so XK_KP_7 gives 0x67.
constexpr uint16_t kVkNumpad0 = 0x60;

struct SymbolKey {
    unsigned long keysym;
    uint16_t vk;
};

// Searched from the top, first match wins. Several symbols may share a code, as both Control keys
// do, so a code does not lead back to one symbol.
constexpr SymbolKey kBySymbol[] = {
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_space, VK_SPACE},
    {XK_Caps_Lock, 0x14},
    {XK_Print, 0x2C},
    {XK_Scroll_Lock, 0x91},
    {XK_Pause, 0x13},
    {XK_Insert, 0x2D},
    {XK_KP_Insert, 0x2D},
    {XK_Home, VK_HOME},
    {XK_KP_Home, VK_HOME},
    {XK_Prior, VK_PRIOR},
    {XK_KP_Prior, VK_PRIOR},
    {XK_Delete, VK_DELETE},
    {XK_KP_Delete, VK_DELETE},
    {XK_End, VK_END},
    {XK_KP_End, VK_END},
    {XK_Next, VK_NEXT},
    {XK_KP_Next, VK_NEXT},
    {XK_Right, VK_RIGHT},
    {XK_KP_Right, VK_RIGHT},
    {XK_Left, VK_LEFT},
    {XK_KP_Left, VK_LEFT},
    {XK_Down, VK_DOWN},
    {XK_KP_Down, VK_DOWN},
    {XK_Up, VK_UP},
    {XK_KP_Up, VK_UP},
    {XK_KP_Begin, 0x0C},
    {XK_Clear, 0x0C},
    {XK_Num_Lock, 0x90},
    {XK_KP_Divide, 0x6F},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Add, 0x6B},
    {XK_KP_Decimal, 0x6E},
    {XK_Menu, 0x5D},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU},
    {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},
    {XK_Help, 0x2F},
    {XK_Select, 0x29},
    {XK_Execute, 0x2B},
    // Punctuation, by its place on a US keyboard.
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_less, 0xE2},
};

}  // namespace

uint16_t virtual_key_for_keysym(unsigned long base, unsigned long shifted, unsigned long typed) {
    // Both ranges run without gaps, so the offset carries over: XK_c is 2 past XK_a and gives 'C'.
    if (base >= XK_a && base <= XK_z)
        return static_cast<uint16_t>('A' + (base - XK_a));
    // Capital letters and digits have the same numbers as symbols and as virtual-key codes, so a
    // cast is enough.
    if (base >= XK_A && base <= XK_Z)
        return static_cast<uint16_t>(base);
    if (base >= XK_0 && base <= XK_9)
        return static_cast<uint16_t>(base);
    // Must come before the table: the AZERTY key with minus unshifted and 6 shifted would
    // otherwise match XK_minus and give 0xBD instead of '6'.
    if (shifted >= XK_0 && shifted <= XK_9)
        return static_cast<uint16_t>(shifted);
    // Function keys are consecutive on both sides: XK_F5 gives VK_F1 + 4.
    if (base >= XK_F1 && base <= XK_F24)
        return static_cast<uint16_t>(VK_F1 + (base - XK_F1));
    // The keypad's digits come as digits only with Num Lock; without it the navigation
    // symbols of the table answer.
    if (typed >= XK_KP_0 && typed <= XK_KP_9)
        return static_cast<uint16_t>(kVkNumpad0 + (typed - XK_KP_0));
    // The typed symbol goes first because it carries the Num Lock state: the keypad's point key
    // gives 0x6E when it types XK_KP_Decimal, but VK_DELETE when it types XK_KP_Delete.
    for (const SymbolKey& entry : kBySymbol)
        if (entry.keysym == typed)
            return entry.vk;
    // A modifier can turn the typed symbol into one the table lacks. Shift with the semicolon key
    // types a colon, which is not listed, so the unmodified symbol finds 0xBA.
    for (const SymbolKey& entry : kBySymbol)
        if (entry.keysym == base)
            return entry.vk;
    return kVkUnknown;
}

}  // namespace win16::detail
