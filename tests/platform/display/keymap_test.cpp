// Keys as Windows codes them, and typed text in code page 1252.
#include "display/sdl/keymap.h"
#include "gdi/text/cp1252.h"

#include <gtest/gtest.h>

using namespace win16::detail;

namespace {

struct KeyCase {
    const char* what;
    SDL_Keycode key;
    SDL_Scancode scancode;
    bool num_lock;
    uint16_t vk;
};

TEST(KeymapTest, KeysGetTheirWindowsCodes) {
    const KeyCase cases[] = {
        {"a letter", SDLK_a, SDL_SCANCODE_A, false, 'A'},
        {"the layout decides letters (AZERTY's A)", SDLK_a, SDL_SCANCODE_Q, false, 'A'},
        {"a letter that is not Latin takes its place", 0x0444, SDL_SCANCODE_A, false, 'A'},
        {"a digit", SDLK_7, SDL_SCANCODE_7, false, '7'},
        {"a digit key typing punctuation (AZERTY's 1)", SDLK_AMPERSAND, SDL_SCANCODE_1, false, '1'},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, false, 0x70},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, false, 0x7B},
        {"F13", SDLK_F13, SDL_SCANCODE_F13, false, 0x7C},
        {"keypad 5 with Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, true, 0x65},
        {"keypad 0 with Num Lock", SDLK_KP_0, SDL_SCANCODE_KP_0, true, 0x60},
        {"keypad 8 without Num Lock moves up", SDLK_KP_8, SDL_SCANCODE_KP_8, false, 0x26},
        {"keypad point without Num Lock deletes", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false,
         0x2E},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, false, 0x0D},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, 0x1B},
        {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, 0x10},
        {"left Ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, 0x11},
        {"AltGr is Alt", SDLK_RALT, SDL_SCANCODE_RALT, false, 0x12},
        {"the Windows key", SDLK_LGUI, SDL_SCANCODE_LGUI, false, 0x5B},
        {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, 0x22},
        {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, 0xBA},
        {"the key beside left Shift on ISO keyboards", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH,
         false, 0xE2},
        {"a key Windows has no code for still counts", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY,
         false, 0xFF},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(virtual_key_for(c.key, c.scancode, c.num_lock), c.vk) << c.what;
}

TEST(KeymapTest, KeysWithoutTextTypeTheirControlCharacters) {
    EXPECT_EQ(control_character(0x0D, false), '\r');
    EXPECT_EQ(control_character(0x08, false), '\b');
    EXPECT_EQ(control_character(0x09, false), '\t');
    EXPECT_EQ(control_character(0x1B, false), '\x1B');
    EXPECT_EQ(control_character('A', true), '\x01');
    EXPECT_EQ(control_character('Z', true), '\x1A');
    EXPECT_EQ(control_character('A', false), 0);  // its text comes from SDL
    EXPECT_EQ(control_character(0x70, true), 0);  // F1 types nothing
}

TEST(KeymapTest, TextBecomesOneCodePage1252Character) {
    struct TextCase {
        const char* text;
        unsigned char ansi;
    } cases[] = {
        {"a", 'a'},
        {"~", '~'},
        {"\xC3\xA9", 0xE9},      // é, the same number in Latin-1
        {"\xC2\xA0", 0xA0},      // no-break space
        {"\xE2\x82\xAC", 0x80},  // the euro sign, where code page 1252 differs from Latin-1
        {"\xC5\x93", 0x9C},      // œ
        {"\xC5\xB8", 0x9F},      // Ÿ
        {"\xE2\x80\x94", 0x97},  // em dash
        {"\xC2\x81", 0},         // a control the page leaves out
        {"\xE6\x97\xA5", 0},     // 日: not in the page
        {"ab", 0},               // two characters
        {"", 0},
        {"\xC3", 0},      // cut short
        {"\xC0\xA1", 0},  // an overlong '!'
        {"\xA9", 0},      // a lone continuation byte
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(ansi_from_utf8(c.text)), c.ansi) << c.text;
}

}  // namespace
