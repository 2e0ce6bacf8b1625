// What a key press means to the program: SDL's key codes turned into Windows virtual-key codes,
// the characters of keys that type no text, and the presses that type text without a key of
// its own. Typed text becomes code page 1252 through gdi/text/cp1252.h.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string_view>

#include "display/display.h"

namespace win16::detail {

// The virtual-key code that Windows gives the key. Letters and digits follow the keyboard
// layout (the key that types "a" is VK 'A'), the rest the key's place on a US keyboard. Keys
// that Windows has no code for get 0xFF, so that they still count as input.
uint16_t virtual_key_for(SDL_Keycode key, SDL_Scancode scancode, bool num_lock);

// The virtual key of a character typed without a key press of its own: text an input method
// commits, or the second character of one press. Later Windows versions use the same code.
constexpr uint16_t kVkPacket = 0xE7;

// Adds, for each character of `ansi`, a press of kVkPacket that types it and its release.
void append_text_keys(std::string_view ansi, std::deque<InputEvent>& events);

}  // namespace win16::detail
