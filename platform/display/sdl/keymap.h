// What a key press means to the program: SDL's key codes turned into Windows virtual-key codes,
// and the characters of keys that type no text. Typed text becomes code page 1252 through
// gdi/text/cp1252.h.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace win16::detail {

// The virtual-key code that Windows gives the key. Letters and digits follow the keyboard
// layout (the key that types "a" is VK 'A'), the rest the key's place on a US keyboard. Keys
// that Windows has no code for get 0xFF, so that they still count as input.
uint16_t virtual_key_for(SDL_Keycode key, SDL_Scancode scancode, bool num_lock);

// The character a press types where SDL reports no text: Enter, Tab, Backspace and Escape,
// and Ctrl with a letter (Ctrl+A is 1), as WM_CHAR carries them; 0 for none.
char control_character(uint16_t virtual_key, bool control);

}  // namespace win16::detail
