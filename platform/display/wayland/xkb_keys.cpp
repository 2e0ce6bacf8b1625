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
constexpr uint16_t kVkDecimal = 0x6E;
constexpr uint16_t kVkDelete = 0x2E;

// Linux input codes (linux/input-event-codes.h) of the keys whose place decides.
constexpr uint32_t kEvdevF1 = 59;   // to F10 at 68
constexpr uint32_t kEvdevF11 = 87;  // F12 at 88
constexpr uint32_t kEvdevF13 = 183;  // to F24 at 194
constexpr uint32_t kEvdevDigit1 = 2;  // to 0 at 11
constexpr uint32_t kEvdevKeypadPoint = 83;

struct CodeKey {
    uint32_t evdev;
    uint16_t vk;
};

// Keys whose code does not depend on the layout.
constexpr CodeKey kByCode[] = {
    {28, 0x0D},   // Enter
    {1, 0x1B},    // Escape
    {14, 0x08},   // Backspace
    {15, 0x09},   // Tab
    {57, 0x20},   // space
    {58, 0x14},   // Caps Lock
    {99, 0x2C},   // Print Screen
    {70, 0x91},   // Scroll Lock
    {119, 0x13},  // Pause
    {110, 0x2D},  // Insert
    {102, 0x24},  // Home
    {104, 0x21},  // Page Up
    {111, 0x2E},  // Delete
    {107, 0x23},  // End
    {109, 0x22},  // Page Down
    {106, 0x27},  // Right
    {105, 0x25},  // Left
    {108, 0x28},  // Down
    {103, 0x26},  // Up
    {69, 0x90},   // Num Lock
    {98, 0x6F},   // keypad /
    {55, 0x6A},   // keypad *
    {74, 0x6D},   // keypad -
    {78, 0x6B},   // keypad +
    {96, 0x0D},   // keypad Enter
    {127, 0x5D},  // Compose, the application key
    {29, 0x11},   // left Ctrl
    {97, 0x11},   // right Ctrl
    {42, 0x10},   // left Shift
    {54, 0x10},   // right Shift
    {56, 0x12},   // left Alt
    {100, 0x12},  // right Alt (AltGr)
    {125, 0x5B},  // left Windows key
    {126, 0x5C},  // right Windows key
    {139, 0x5D},  // Menu
    {138, 0x2F},  // Help
    {353, 0x29},  // Select
    // Punctuation, by its place on a US keyboard.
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

// The keypad's keys 0 to 9 by place, and what they are without Num Lock: they move the
// caret, as the keys beside them do.
constexpr std::array<uint32_t, 10> kEvdevKeypadDigits = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
constexpr std::array<uint16_t, 10> kKeypadNavigation = {0x2D, 0x23, 0x28, 0x22, 0x25,
                                                        0x0C, 0x27, 0x24, 0x26, 0x21};

// The letter keys by place, A to Z on a US keyboard.
constexpr std::array<uint32_t, 26> kEvdevLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                    36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                    31, 20, 22, 47, 17, 45, 21, 44};

// Control characters that keys type and WM_CHAR carries as they are.
char control_character(uint16_t virtual_key, bool control) {
    switch (virtual_key) {
        case 0x0D:
            return '\r';
        case 0x09:
            return '\t';
        case 0x08:
            return '\b';
        case 0x1B:
            return '\x1B';
        default:
            break;
    }
    if (control && virtual_key >= 'A' && virtual_key <= 'Z')
        return static_cast<char>(virtual_key - 'A' + 1);
    return 0;
}

}  // namespace

uint16_t virtual_key_for_xkb(uint32_t keysym, uint32_t evdev_code, bool num_lock) {
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
        return static_cast<uint16_t>('A' + (keysym - XKB_KEY_a));
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z)
        return static_cast<uint16_t>(keysym);
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9)
        return static_cast<uint16_t>(keysym);
    if (evdev_code >= kEvdevF1 && evdev_code < kEvdevF1 + 10)
        return static_cast<uint16_t>(kVkF1 + (evdev_code - kEvdevF1));
    if (evdev_code == kEvdevF11 || evdev_code == kEvdevF11 + 1)
        return static_cast<uint16_t>(kVkF1 + 10 + (evdev_code - kEvdevF11));
    if (evdev_code >= kEvdevF13 && evdev_code < kEvdevF13 + 12)
        return static_cast<uint16_t>(kVkF1 + 12 + (evdev_code - kEvdevF13));
    for (size_t digit = 0; digit < kEvdevKeypadDigits.size(); ++digit)
        if (kEvdevKeypadDigits[digit] == evdev_code)
            return num_lock ? static_cast<uint16_t>(kVkNumpad0 + digit) : kKeypadNavigation[digit];
    if (evdev_code == kEvdevKeypadPoint)
        return num_lock ? kVkDecimal : kVkDelete;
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

char character_for_xkb(char32_t typed, uint16_t virtual_key, bool control) {
    // Delete types DEL in xkb and nothing in Windows; other controls are the key's own.
    if (typed < 0x20 || typed == 0x7F)
        return control_character(virtual_key, control);
    return static_cast<char>(cp1252_from_unicode(typed, static_cast<uint8_t>(kUntypableCharacter)));
}

}  // namespace win16::detail
