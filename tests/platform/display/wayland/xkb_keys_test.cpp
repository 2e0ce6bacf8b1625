// Keys on Wayland get the codes they get on X11: each case is given both ways, as SDL sees
// the key there and as xkbcommon names it here.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "display/sdl/keymap.h"
#include "display/wayland/xkb_keys.h"

using namespace win16::detail;

namespace {

// Runs each key through two translations, from SDL's key and scancode and from xkb's keysym and
// evdev code, and expects the same Windows virtual-key code from both. Two more tests look at the
// xkb side alone: named keys sitting on unusual codes, and the single character that typed UTF-8
// text becomes. A new key belongs in the first table with both descriptions, so that the two
// translations cannot drift apart unnoticed.
struct KeyCase {
    const char* what;
    SDL_Keycode key;
    SDL_Scancode scancode;
    // Only the SDL call takes this. SDL names keypad 8 the same in both states, while the keysym
    // already tells them apart, as KP_Up or KP_8.
    bool num_lock;
    uint32_t keysym;  // what xkb makes of the key in that state
    // The plain evdev number, 30 for the A key, without the 8 that xkb adds in its own keycodes.
    uint32_t evdev;   // the key's place
    uint16_t vk;
};

TEST(XkbKeysTest, KeysGetTheCodesTheyGetOnX11) {
    // A Latin letter goes by its symbol: a on evdev 16, the place of Q, is still 'A'. Without a
    // Latin letter the place decides, so Cyrillic ef on 30 is 'A' as well. Digit keys go by place
    // too: ampersand on 2 gives '1', and AZERTY's 0 gives '0' although the two sides name
    // different symbols for it. A key with no Windows code gives 0xFF, not 0.
    const KeyCase cases[] = {
        {"a letter", SDLK_a, SDL_SCANCODE_A, false, XKB_KEY_a, 30, 'A'},
        {"a capital letter", SDLK_a, SDL_SCANCODE_A, false, XKB_KEY_A, 30, 'A'},
        {"the layout decides letters (AZERTY's A)", SDLK_a, SDL_SCANCODE_Q, false, XKB_KEY_a, 16,
         'A'},
        {"a letter that is not Latin takes its place", 0x0444, SDL_SCANCODE_A, false,
         XKB_KEY_Cyrillic_ef, 30, 'A'},
        {"a digit", SDLK_7, SDL_SCANCODE_7, false, XKB_KEY_7, 8, '7'},
        {"a digit key typing punctuation (AZERTY's 1)", SDLK_AMPERSAND, SDL_SCANCODE_1, false,
         XKB_KEY_ampersand, 2, '1'},
        {"AZERTY's 0", SDLK_AT, SDL_SCANCODE_0, false, XKB_KEY_agrave, 11, '0'},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, false, XKB_KEY_F1, 59, 0x70},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, false, XKB_KEY_F12, 88, 0x7B},
        {"F13", SDLK_F13, SDL_SCANCODE_F13, false, XKB_KEY_F13, 183, 0x7C},
        {"keypad 5 with Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, true, XKB_KEY_KP_5, 76, 0x65},
        {"keypad 0 with Num Lock", SDLK_KP_0, SDL_SCANCODE_KP_0, true, XKB_KEY_KP_0, 82, 0x60},
        {"keypad 8 without Num Lock moves up", SDLK_KP_8, SDL_SCANCODE_KP_8, false, XKB_KEY_KP_Up,
         72, 0x26},
        {"keypad 5 without Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, false, XKB_KEY_KP_Begin, 76,
         0x0C},
        {"keypad point without Num Lock deletes", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false,
         XKB_KEY_KP_Delete, 83, 0x2E},
        {"keypad point with Num Lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true,
         XKB_KEY_KP_Decimal, 83, 0x6E},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, XKB_KEY_KP_Enter, 96, 0x0D},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, false, XKB_KEY_Return, 28, 0x0D},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, XKB_KEY_Escape, 1, 0x1B},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, XKB_KEY_BackSpace, 14, 0x08},
        {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, false, XKB_KEY_ISO_Left_Tab, 15, 0x09},
        {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, XKB_KEY_Shift_R, 54, 0x10},
        {"left Ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, XKB_KEY_Control_L, 29, 0x11},
        {"AltGr is Alt", SDLK_RALT, SDL_SCANCODE_RALT, false, XKB_KEY_ISO_Level3_Shift, 100, 0x12},
        {"the Windows key", SDLK_LGUI, SDL_SCANCODE_LGUI, false, XKB_KEY_Super_L, 125, 0x5B},
        {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, XKB_KEY_Next, 109, 0x22},
        {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, false, XKB_KEY_Delete, 111, 0x2E},
        {"Print Screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, false, XKB_KEY_Print, 99,
         0x2C},
        {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, XKB_KEY_semicolon, 39, 0xBA},
        {"punctuation by place (AZERTY's M key types m, the next one ù)", 0xF9,
         SDL_SCANCODE_APOSTROPHE, false, XKB_KEY_ugrave, 40, 0xDE},
        {"the key beside left Shift on ISO keyboards", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH,
         false, XKB_KEY_less, 86, 0xE2},
        {"a key Windows has no code for still counts", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY,
         false, XKB_KEY_XF86AudioPlay, 164, 0xFF},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(virtual_key_for(c.key, c.scancode, c.num_lock), c.vk) << "SDL: " << c.what;
        // Both results are held to the same expected code, and the prefix in the message tells
        // which translation failed.
        EXPECT_EQ(virtual_key_for_xkb(c.keysym, c.evdev), c.vk) << "xkb: " << c.what;
    }
}

// Virtual keyboards make up their own keymaps, putting keys on whatever code comes next:
// named keys are known by what they are, not where they sit.
TEST(XkbKeysTest, NamedKeysDoNotDependOnTheirPlace) {
    EXPECT_EQ(virtual_key_for_xkb(XKB_KEY_Return, 1), 0x0D);  // code 1 is Escape's place
    EXPECT_EQ(virtual_key_for_xkb(XKB_KEY_Escape, 28), 0x1B);
    // Code 2 is the place of the 1 key, yet the symbol wins: F1 is 0x70, so F5 is 0x74.
    EXPECT_EQ(virtual_key_for_xkb(XKB_KEY_F5, 2), 0x74);
    // Latin letters follow the same rule, here on the place of Escape.
    EXPECT_EQ(virtual_key_for_xkb(XKB_KEY_a, 1), 'A');
}

TEST(XkbKeysTest, TypedCharactersAsWmCharCarriesThem) {
    // The text may take several bytes, but the result is one byte of code page 1252. The bytes E2
    // 82 AC are U+20AC, which that page holds at 0x80, while C3 A9 is U+00E9 and keeps its number.
    // A character the page lacks gives kUntypableCharacter, and 0 stands for a key that types
    // nothing.
    struct CharCase {
        const char* what;
        const char* typed;  // UTF-8, as xkb gives it
        // Delete comes with text, the byte 0x7F, and still has to give 0, whereas the control
        // bytes of Enter, Backspace and Escape pass through as they are.
        uint16_t vk;
        bool control;
        char character;
    } cases[] = {
        {"a letter", "a", 'A', false, 'a'},
        {"é, the same number in Latin-1", "\xC3\xA9", 'E', false, '\xE9'},
        {"the euro sign, where code page 1252 differs", "\xE2\x82\xAC", 'E', false, '\x80'},
        {"a character the page lacks", "\xC5\x82", 'L', false, kUntypableCharacter},
        {"Enter", "\r", 0x0D, false, '\r'},
        {"Backspace", "\b", 0x08, false, '\b'},
        {"Escape", "\x1B", 0x1B, false, '\x1B'},
        {"Ctrl+A", "\x01", 'A', true, '\x01'},
        {"Delete types nothing", "\x7F", 0x2E, false, 0},
        {"F1 types nothing", "", 0x70, false, 0},
        {"Ctrl+F1 types nothing", "", 0x70, true, 0},
    };
    for (const CharCase& c : cases)
        EXPECT_EQ(character_for_xkb(c.typed, c.vk, c.control), c.character) << c.what;
}

}  // namespace
