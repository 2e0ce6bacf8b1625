// Key codes and typed characters from xkbcommon.
#include "display/wayland/xkb_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>

#include "display/display.h"
#include "gdi/text/cp1252.h"

namespace win16::detail {

namespace {

// Windows virtual-key codes that win16.h does not name, because the program never tests them.
constexpr uint16_t kVkUnknown = 0xFF;
constexpr uint16_t kVkNumpad0 = 0x60;
constexpr uint16_t kVkF1 = 0x70;

// Keys known by what they are: the layout cannot move them, and a keymap made up by a
// program (as virtual keyboards make them) puts them on any code.
struct SymKey {
    uint32_t keysym;
    uint16_t vk;
};

constexpr SymKey kBySym[] = {
    {XKB_KEY_Return, 0x0D},      {XKB_KEY_Escape, 0x1B},      {XKB_KEY_BackSpace, 0x08},
    {XKB_KEY_Tab, 0x09},         {XKB_KEY_ISO_Left_Tab, 0x09}, {XKB_KEY_space, 0x20},
    {XKB_KEY_Caps_Lock, 0x14},   {XKB_KEY_Print, 0x2C},       {XKB_KEY_Scroll_Lock, 0x91},
    {XKB_KEY_Pause, 0x13},       {XKB_KEY_Insert, 0x2D},      {XKB_KEY_Home, 0x24},
    {XKB_KEY_Prior, 0x21},       {XKB_KEY_Delete, 0x2E},      {XKB_KEY_End, 0x23},
    {XKB_KEY_Next, 0x22},        {XKB_KEY_Right, 0x27},       {XKB_KEY_Left, 0x25},
    {XKB_KEY_Down, 0x28},        {XKB_KEY_Up, 0x26},          {XKB_KEY_Num_Lock, 0x90},
    {XKB_KEY_KP_Divide, 0x6F},   {XKB_KEY_KP_Multiply, 0x6A}, {XKB_KEY_KP_Subtract, 0x6D},
    {XKB_KEY_KP_Add, 0x6B},      {XKB_KEY_KP_Enter, 0x0D},    {XKB_KEY_KP_Decimal, 0x6E},
    {XKB_KEY_KP_Separator, 0x6E},
    // The keypad without Num Lock moves the caret, as the keys beside it do.
    {XKB_KEY_KP_Insert, 0x2D},   {XKB_KEY_KP_End, 0x23},      {XKB_KEY_KP_Down, 0x28},
    {XKB_KEY_KP_Next, 0x22},     {XKB_KEY_KP_Left, 0x25},     {XKB_KEY_KP_Begin, 0x0C},
    {XKB_KEY_KP_Right, 0x27},    {XKB_KEY_KP_Home, 0x24},     {XKB_KEY_KP_Up, 0x26},
    {XKB_KEY_KP_Prior, 0x21},    {XKB_KEY_KP_Delete, 0x2E},
    {XKB_KEY_Menu, 0x5D},        {XKB_KEY_Control_L, 0x11},   {XKB_KEY_Control_R, 0x11},
    {XKB_KEY_Shift_L, 0x10},     {XKB_KEY_Shift_R, 0x10},     {XKB_KEY_Alt_L, 0x12},
    {XKB_KEY_Alt_R, 0x12},       {XKB_KEY_ISO_Level3_Shift, 0x12},
    {XKB_KEY_Super_L, 0x5B},     {XKB_KEY_Super_R, 0x5C},     {XKB_KEY_Help, 0x2F},
    {XKB_KEY_Select, 0x29},      {XKB_KEY_Execute, 0x2B},     {XKB_KEY_Clear, 0x0C},
};

// Linux input codes (linux/input-event-codes.h) of the keys whose place decides.
constexpr uint32_t kEvdevDigit1 = 2;  // to 0 at 11

struct CodeKey {
    uint32_t evdev;
    uint16_t vk;
};

// Punctuation, by its place on a US keyboard.
constexpr CodeKey kByCode[] = {
    {39, 0xBA},  // ;
    {13, 0xBB},  // =
    {51, 0xBC},  // ,
    {12, 0xBD},  // -
    {52, 0xBE},  // .
    {53, 0xBF},  // /
    {41, 0xC0},  // `
    {26, 0xDB},  // [
    {43, 0xDC},  // backslash
    {27, 0xDD},  // ]
    {40, 0xDE},  // '
    {86, 0xE2},  // the key beside left Shift on ISO keyboards
};

// The letter keys by place, A to Z on a US keyboard.
constexpr std::array<uint32_t, 26> kEvdevLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                    36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                    31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

uint16_t virtual_key_for_xkb(uint32_t keysym, uint32_t evdev_code) {
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
        return static_cast<uint16_t>('A' + (keysym - XKB_KEY_a));
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z)
        return static_cast<uint16_t>(keysym);
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9)
        return static_cast<uint16_t>(keysym);
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24)
        return static_cast<uint16_t>(kVkF1 + (keysym - XKB_KEY_F1));
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9)
        return static_cast<uint16_t>(kVkNumpad0 + (keysym - XKB_KEY_KP_0));
    for (const SymKey& entry : kBySym)
        if (entry.keysym == keysym)
            return entry.vk;
    // Letters on layouts where the key types something that is not Latin take their place.
    if (keysym >= 0x80)
        for (size_t letter = 0; letter < kEvdevLetters.size(); ++letter)
            if (kEvdevLetters[letter] == evdev_code)
                return static_cast<uint16_t>('A' + letter);
    // The digit row, whatever the layout makes it type.
    if (evdev_code >= kEvdevDigit1 && evdev_code < kEvdevDigit1 + 10)
        return static_cast<uint16_t>(evdev_code == kEvdevDigit1 + 9 ? '0'
                                                                    : '1' + (evdev_code - kEvdevDigit1));
    for (const CodeKey& entry : kByCode)
        if (entry.evdev == evdev_code)
            return entry.vk;
    return kVkUnknown;
}

char character_for_xkb(std::string_view typed, uint16_t virtual_key, bool control) {
    // Delete types DEL in xkb and nothing in Windows; other controls are the key's own.
    const unsigned char first = typed.empty() ? 0 : static_cast<unsigned char>(typed.front());
    if (first < 0x20 || first == 0x7F)
        return control_character(virtual_key, control);
    // One key types one character; what more xkb gives it (a dead key's pair) has no place.
    return ansi_from_utf8(typed, kUntypableCharacter).front();
}

}  // namespace win16::detail
