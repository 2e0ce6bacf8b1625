// Key codes and typed characters.
#include "display/sdl/keymap.h"

#include <array>
#include <utility>

#include "gdi/text/cp1252.h"

namespace win16::detail {

namespace {

// Windows virtual-key codes that win16.h does not name, because the program never tests them.
constexpr uint16_t kVkUnknown = 0xFF;
constexpr uint16_t kVkNumpad0 = 0x60;
constexpr uint16_t kVkF1 = 0x70;

struct ScancodeKey {
    SDL_Scancode scancode;
    uint16_t vk;
};

// Keys whose code does not depend on the layout.
constexpr ScancodeKey kByScancode[] = {
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},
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
constexpr std::array<uint16_t, 10> kKeypadNavigation = {0x2D, 0x23, 0x28, 0x22, 0x25,
                                                        0x0C, 0x27, 0x24, 0x26, 0x21};
constexpr uint16_t kVkDecimal = 0x6E;

// Decodes the code point that starts at text[at] and says how many bytes it takes; -1, taking
// one byte, for a malformed, overlong or cut sequence.
long code_point_at(std::string_view text, size_t at, size_t& length) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = lead < 0x80           ? 1
             : (lead >> 5) == 0x6  ? 2
             : (lead >> 4) == 0xE  ? 3
             : (lead >> 3) == 0x1E ? 4
                                   : 0;
    if (length == 0 || text.size() - at < length) {
        length = 1;
        return -1;
    }
    static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    long code = lead & kLeadMask[length];
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            length = 1;
            return -1;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr long kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length]) {
        length = 1;
        return -1;
    }
    return code;
}

// The code page 1252 byte of a code point, or kUntypableCharacter.
char ansi_from_code_point(long code) {
    if (code < 0)
        return kUntypableCharacter;
    return static_cast<char>(cp1252_from_unicode(static_cast<char32_t>(code),
                                                 static_cast<uint8_t>(kUntypableCharacter)));
}

}  // namespace

uint16_t virtual_key_for(SDL_Keycode key, SDL_Scancode scancode, bool num_lock) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<uint16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<uint16_t>(key);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<uint16_t>(kVkF1 + (scancode - SDL_SCANCODE_F1));
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return static_cast<uint16_t>(kVkF1 + 12 + (scancode - SDL_SCANCODE_F13));
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
        int digit = scancode == SDL_SCANCODE_KP_0 ? 0 : 1 + (scancode - SDL_SCANCODE_KP_1);
        return num_lock ? static_cast<uint16_t>(kVkNumpad0 + digit) : kKeypadNavigation[digit];
    }
    if (scancode == SDL_SCANCODE_KP_PERIOD)
        return num_lock ? kVkDecimal : 0x2E;
    // Digits and letters of the main block on layouts where they type something else.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z && key >= 0x80)
        return static_cast<uint16_t>('A' + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        int digit = scancode == SDL_SCANCODE_0 ? 0 : 1 + (scancode - SDL_SCANCODE_1);
        return static_cast<uint16_t>('0' + digit);
    }
    for (const ScancodeKey& entry : kByScancode)
        if (entry.scancode == scancode)
            return entry.vk;
    return kVkUnknown;
}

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

std::string ansi_from_utf8(std::string_view text) {
    std::string ansi;
    for (size_t at = 0, length = 0; at < text.size(); at += length)
        ansi += ansi_from_code_point(code_point_at(text, at, length));
    return ansi;
}

void append_text_keys(std::string_view ansi, std::deque<InputEvent>& events) {
    for (char typed : ansi) {
        events.push_back(InputEvent{InputEvent::Kind::KeyDown, kVkPacket, typed});
        events.push_back(InputEvent{InputEvent::Kind::KeyUp, kVkPacket, 0});
    }
}

}  // namespace win16::detail
