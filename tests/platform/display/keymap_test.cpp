// Keys as Windows codes them, and the presses that type text.
#include "display/sdl/keymap.h"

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

TEST(KeymapTest, TextWithoutAKeyIsTypedByPacketKeys) {
    std::deque<InputEvent> events;
    append_text_keys("t\x1A", events);
    ASSERT_EQ(events.size(), 4u);
    const std::pair<InputEvent::Kind, char> want[] = {{InputEvent::Kind::KeyDown, 't'},
                                                      {InputEvent::Kind::KeyUp, 0},
                                                      {InputEvent::Kind::KeyDown, '\x1A'},
                                                      {InputEvent::Kind::KeyUp, 0}};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, want[i].first) << i;
        EXPECT_EQ(events[i].virtual_key, 0xE7) << i;
        EXPECT_EQ(events[i].character, want[i].second) << i;
    }
}

}  // namespace
