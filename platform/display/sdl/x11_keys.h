// What an X11 key press means to the program: the Windows virtual-key code of a key, from the
// key symbols the server reports for it.
#pragma once

#include <cstdint>

namespace win16::detail {

// The virtual-key code that Windows gives a key: `base` is the key's symbol with no modifier
// (so that letters follow the keyboard layout, as the key that types "a" is VK 'A'),
// `shifted` its symbol with Shift (a digit key that types punctuation unshifted, as on AZERTY,
// is still its digit), `typed` the symbol with the modifiers held (the keypad's digits with
// Num Lock, its arrows without). Keys that Windows has no code for get 0xFF, so that they
// still count as input.
uint16_t virtual_key_for_keysym(unsigned long base, unsigned long shifted, unsigned long typed);

}  // namespace win16::detail
