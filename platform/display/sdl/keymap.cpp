// Key codes and typed characters.
#include "display/sdl/keymap.h"

#include <win16.h>

#include <array>
#include <utility>

namespace win16::detail {

namespace {

// Windows virtual-key codes that win16.h does not name, because the program never tests them.
constexpr uint16_t kVkUnknown = 0xFF;
// The ten keypad digits have consecutive codes from here, so a digit is simply added: keypad 7
// with Num Lock gives 0x67.
constexpr uint16_t kVkNumpad0 = 0x60;

// One row of a lookup that runs one way only. Several scancodes may share a code, as both Ctrl
// keys do with VK_CONTROL, so left and right cannot be told apart afterwards.
struct ScancodeKey {
    SDL_Scancode scancode;
    uint16_t vk;
};

// Keys whose code does not depend on the layout.
constexpr ScancodeKey kByScancode[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_MENU, 0x5D},
    {SDL_SCANCODE_HELP, 0x2F},
    {SDL_SCANCODE_SELECT, 0x29},
    {SDL_SCANCODE_EXECUTE, 0x2B},
    {SDL_SCANCODE_CLEAR, 0x0C},
    // Punctuation, by its place on a US keyboard.
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

// The keypad's digits and point without Num Lock move the caret, as the keys beside them do.
constexpr std::array<uint16_t, 10> kKeypadNavigation = {
    0x2D, VK_END, VK_DOWN, 0x22, VK_LEFT, 0x0C, VK_RIGHT, VK_HOME, VK_UP, 0x21};
constexpr uint16_t kVkDecimal = 0x6E;

}  // namespace

// The order of the tests matters. What the key types is tried before where it sits, so on a French
// keyboard the key that types "a" gives 'A' although its scancode is SDL_SCANCODE_Q.
uint16_t virtual_key_for(SDL_Keycode key, SDL_Scancode scancode, bool num_lock) {
    // SDL's letter key codes are lower-case ASCII whatever Shift does, while Windows uses the
    // upper-case values: SDLK_c gives 'A' + 2, which is 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<uint16_t>('A' + (key - SDLK_a));
    // Both sides use the ASCII digit, so the value passes unchanged. Keypad digits have key codes
    // of their own outside this range and go on to the keypad test.
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<uint16_t>(key);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<uint16_t>(VK_F1 + (scancode - SDL_SCANCODE_F1));
    // SDL's scancodes leave a gap between F12 and F13 but the Windows codes run on, hence a second
    // range that starts 12 after VK_F1.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return static_cast<uint16_t>(VK_F1 + 12 + (scancode - SDL_SCANCODE_F13));
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
        // SDL places keypad 0 after 9, so it needs its own case. Keypad 7 gives 1 + 6 = 7, and the
        // result stays within 0 to 9, the bounds of kKeypadNavigation.
        int digit = scancode == SDL_SCANCODE_KP_0 ? 0 : 1 + (scancode - SDL_SCANCODE_KP_1);
        return num_lock ? static_cast<uint16_t>(kVkNumpad0 + digit) : kKeypadNavigation[digit];
    }
    if (scancode == SDL_SCANCODE_KP_PERIOD)
        return num_lock ? kVkDecimal : VK_DELETE;
    // Digits and letters of the main block on layouts where they type something else.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z && key >= 0x80)
        return static_cast<uint16_t>('A' + (scancode - SDL_SCANCODE_A));
    // Reached when the key types no digit unshifted, as where the top row types "&" first: that
    // key still gives '1'. Here too 0 comes after 9.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        int digit = scancode == SDL_SCANCODE_0 ? 0 : 1 + (scancode - SDL_SCANCODE_1);
        return static_cast<uint16_t>('0' + digit);
    }
    // A key in a punctuation place that types a letter has returned above, so the US places apply
    // only to what is left.
    for (const ScancodeKey& entry : kByScancode)
        if (entry.scancode == scancode)
            return entry.vk;
    return kVkUnknown;
}

// Appends at the back, so text already queued is delivered first. An empty `ansi` adds nothing;
// "ab" adds four events: press a, release, press b, release.
void append_text_keys(std::string_view ansi, std::deque<InputEvent>& events) {
    for (char typed : ansi) {
        events.push_back(InputEvent{InputEvent::Kind::KeyDown, kVkPacket, typed});
        // The release carries no character; translate() likewise returns a real key's release
        // before it sets one.
        events.push_back(InputEvent{InputEvent::Kind::KeyUp, kVkPacket, 0});
    }
}

}  // namespace win16::detail
