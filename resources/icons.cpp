// The program's icon (102): a monitor whose picture melts down its screen, drawn here as data in
// the era's 16 colours.
#include "resources/icons.h"

#include <array>
#include <cstdint>

#include "resources/resource_ids.h"

namespace {

constexpr int kSize = 32;

// One character a pixel, row by row from the top; '.' is where the screen shows through.
constexpr const char* kPicture[kSize] = {
    "................................", "................................",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwsk.",
    ".kwssssssssssssssssssssssssssgk.", ".kwsskkkkkkkkkkkkkkkkkkkkkkssgk.",
    ".kwsskttttttttttttttttttttkssgk.", ".kwsskttnnnnnnnnnnnnnnnnttkssgk.",
    ".kwsskttnwnnnnnnnnnnnnnnttkssgk.", ".kwsskttwwwwwwwwwwwwwwwwttkssgk.",
    ".kwsskttwyywwrrwwwwwwwwwttkssgk.", ".kwsskttwyywwrrwwwccccwwttkssgk.",
    ".kwsskttwwwwwwwwwwccccwwttkssgk.", ".kwsskttwwwwwwwwwwwwwwwwttkssgk.",
    ".kwsskttwwtwwwtwwwwtwwwwttkssgk.", ".kwsskttwttwwttwwwwttwwtttkssgk.",
    ".kwsskttwttwwttwwwtttwwtttkssgk.", ".kwsskttwttwtttwwttttwttttkssgk.",
    ".kwsskttttttttttwttttwttttkssgk.", ".kwsskttttttttttwtttttttttkssgk.",
    ".kwsskttttttttttttttttttttkssgk.", ".kwsskkkkkkkkkkkkkkkkkkkkkkssgk.",
    ".kwssssssssssssssssssssssrrssgk.", ".kggggggggggggggggggggggggggggk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.", "............kssssssk............",
    "............kggggggk............", "........kkkkkkkkkkkkkkkk........",
    ".......kwssssssssssssssgk.......", ".......kggggggggggggggggk.......",
    "........kkkkkkkkkkkkkkkk........", "................................",
};

// The letters of the picture, each one of the 16 colours.
constexpr COLORREF ColourOf(char letter) {
    switch (letter) {
        case 'k':
            return RGB(0, 0, 0);
        case 'w':
            return RGB(255, 255, 255);
        case 's':
            return RGB(192, 192, 192);
        case 'g':
            return RGB(128, 128, 128);
        case 't':
            return RGB(0, 128, 128);
        case 'n':
            return RGB(0, 0, 128);
        case 'y':
            return RGB(255, 255, 0);
        case 'r':
            return RGB(255, 0, 0);
        case 'c':
            return RGB(0, 255, 255);
        default:
            return RGB(0, 0, 0);  // see-through pixels are black, so they leave the screen
    }
}

struct IconData {
    std::array<COLORREF, kSize * kSize> pixels{};
    std::array<uint8_t, kSize * kSize / 8> mask{};
};

// The colour image and the AND mask: a mask bit is set where the picture is see-through.
constexpr IconData MakeIcon() {
    IconData icon;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const char letter = kPicture[y][x];
            icon.pixels[y * kSize + x] = ColourOf(letter);
            if (letter == '.')
                icon.mask[(y * kSize + x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return icon;
}

constexpr IconData kSaverIcon = MakeIcon();

}  // namespace

const ICONRESOURCE saverIcons[kSaverIconCount] = {
    {IDI_SAVER_ICON, kSaverIcon.pixels.data(), kSaverIcon.mask.data()},
};
