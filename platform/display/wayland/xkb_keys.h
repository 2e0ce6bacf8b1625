// What a key press means to the program on Wayland: xkbcommon's keysyms and the keys' evdev
// codes turned into Windows virtual-key codes, with the same results as on X11 through SDL
// (display/sdl/keymap.h), and the typed character in code page 1252.
#pragma once

#include <cstdint>
#include <string_view>

namespace win16::detail {

// The virtual-key code that Windows gives the key: `keysym` is what the layout makes of it,
// `evdev_code` the key's place (the Wayland key code, which is xkb's less 8). Letters, digits
// and named keys follow the keysym (Num Lock is in it already), punctuation the key's place
// on a US keyboard, and so do letters and digits that the layout makes type something else;
// keys that Windows has no code for get 0xFF, so that they still count as input.
uint16_t virtual_key_for_xkb(uint32_t keysym, uint32_t evdev_code);

// The character a press types, from the UTF-8 text xkb gives it (empty for none): code page
// 1252, kUntypableCharacter for what the page lacks, and for keys that type a control
// character the one WM_CHAR carries for them (Enter, Tab, Backspace, Escape, Ctrl+letter).
char character_for_xkb(std::string_view typed, uint16_t virtual_key, bool control);

}  // namespace win16::detail
