// The program's numbers are signed 16-bit. C++ promotes them to int, so every wrap, shift and
// division that matters is spelled out here.
#pragma once

#include <cstdint>

// The value taken modulo 65536 and read as signed, as a 16-bit register holds it.
constexpr int16_t Wrap16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Arithmetic right shift: a division by a power of two taken toward minus infinity.
constexpr int16_t Shr16(int16_t value, int bits) {
    return static_cast<int16_t>(value >= 0 ? value >> bits : ~(~value >> bits));
}

// Division truncating toward zero.
constexpr int16_t Div16(int16_t a, int16_t b) {
    return Wrap16(a / b);
}

// The remainder that goes with Div16: it takes the sign of a.
constexpr int16_t Mod16(int16_t a, int16_t b) {
    return Wrap16(a % b);
}
