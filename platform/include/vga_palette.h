// The 16 colours of the VGA palette, all that a 16-colour display of the Windows 3.x era could
// show, and icons written in them as rows of letters.
#pragma once

#include <win16.h>

constexpr COLORREF VGA_BLACK = RGB(0, 0, 0);
constexpr COLORREF VGA_MAROON = RGB(128, 0, 0);
constexpr COLORREF VGA_GREEN = RGB(0, 128, 0);
constexpr COLORREF VGA_OLIVE = RGB(128, 128, 0);
constexpr COLORREF VGA_NAVY = RGB(0, 0, 128);
constexpr COLORREF VGA_PURPLE = RGB(128, 0, 128);
constexpr COLORREF VGA_TEAL = RGB(0, 128, 128);
constexpr COLORREF VGA_SILVER = RGB(192, 192, 192);
constexpr COLORREF VGA_GREY = RGB(128, 128, 128);
constexpr COLORREF VGA_RED = RGB(255, 0, 0);
constexpr COLORREF VGA_LIME = RGB(0, 255, 0);
constexpr COLORREF VGA_YELLOW = RGB(255, 255, 0);
constexpr COLORREF VGA_BLUE = RGB(0, 0, 255);
constexpr COLORREF VGA_MAGENTA = RGB(255, 0, 255);
constexpr COLORREF VGA_CYAN = RGB(0, 255, 255);
constexpr COLORREF VGA_WHITE = RGB(255, 255, 255);

// The letter that stands for each colour in a picture: mostly its first, but black is k, and
// green and magenta take e and a, as grey and maroon have g and m.
struct VGALETTER {
    char letter;
    COLORREF colour;
};
constexpr VGALETTER vgaLetters[16] = {
    {'k', VGA_BLACK}, {'m', VGA_MAROON},  {'e', VGA_GREEN}, {'o', VGA_OLIVE},
    {'n', VGA_NAVY},  {'p', VGA_PURPLE},  {'t', VGA_TEAL},  {'s', VGA_SILVER},
    {'g', VGA_GREY},  {'r', VGA_RED},     {'l', VGA_LIME},  {'y', VGA_YELLOW},
    {'b', VGA_BLUE},  {'a', VGA_MAGENTA}, {'c', VGA_CYAN},  {'w', VGA_WHITE},
};

// An icon's picture as ICONRESOURCE points to it: the colour image and the AND mask.
constexpr int ICON_SIZE = 32;
struct ICONIMAGE {
    COLORREF pixels[ICON_SIZE * ICON_SIZE];
    BYTE mask[ICON_SIZE * ICON_SIZE / 8];
};

// Makes an icon from 32 rows of 32 letters, written one after the other from the top left, where
// '.' marks a pixel that the screen shows through (black in the image, set in the mask, so the
// screen is left as it was). The length is checked by the type; pictures are made while
// compiling, so a letter that stands for no colour stops the build.
constexpr ICONIMAGE IconFromLetters(const char (&letters)[ICON_SIZE * ICON_SIZE + 1]) {
    ICONIMAGE icon{};
    for (int pixel = 0; pixel < ICON_SIZE * ICON_SIZE; ++pixel) {
        const char letter = letters[pixel];
        if (letter == '.') {
            icon.mask[pixel / 8] |= static_cast<BYTE>(0x80 >> (pixel % 8));
            continue;
        }
        bool found = false;
        for (const VGALETTER& entry : vgaLetters)
            if (entry.letter == letter) {
                icon.pixels[pixel] = entry.colour;
                found = true;
            }
        if (!found)
            throw "a letter in an icon stands for no colour";
    }
    return icon;
}
