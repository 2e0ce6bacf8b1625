// text_sample: draws sample dialog text and the system icons on the headless screen and writes
// the picture to a PNG (docs/text-sample.png), to see the interface font as a user would.
//   text_sample <out.png>
#include <win16.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "imaging/png_image.h"
#include "support/headless_run.h"
#include "tests/platform/gdi/make_font.h"

using namespace morvelle::testing;

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 330;

void fill(HDC dc, int l, int t, int r, int b, int colour) {
    RECT rect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
              static_cast<int16_t>(b)};
    FillRect(dc, &rect, static_cast<HBRUSH>(colour + 1));
}

// A rectangle's outline, one pixel wide, inside l..r-1, t..b-1.
void frame(HDC dc, int l, int t, int r, int b, int colour) {
    fill(dc, l, t, r, t + 1, colour);
    fill(dc, l, b - 1, r, b, colour);
    fill(dc, l, t, l + 1, b, colour);
    fill(dc, r - 1, t, r, b, colour);
}

void text(HDC dc, HFONT face, const char* s, int l, int t, int r, int b, UINT format,
          int colour = COLOR_WINDOWTEXT) {
    HGDIOBJ old = SelectObject(dc, face);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(colour));
    RECT rect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
              static_cast<int16_t>(b)};
    DrawText(dc, s, -1, &rect, format);
    SelectObject(dc, old);
}

// A window of the era: black frame, caption in the system font, button-face client.
void dialog(HDC dc, HFONT system, const char* caption, int l, int t, int r, int b) {
    fill(dc, l, t, r, b, COLOR_BTNFACE);
    frame(dc, l, t, r, b, COLOR_WINDOWFRAME);
    frame(dc, l + 1, t + 1, r - 1, b - 1, COLOR_ACTIVEBORDER);
    frame(dc, l + 2, t + 2, r - 2, b - 2, COLOR_ACTIVEBORDER);
    frame(dc, l + 3, t + 3, r - 3, b - 3, COLOR_WINDOWFRAME);
    fill(dc, l + 4, t + 4, r - 4, t + 22, COLOR_ACTIVECAPTION);
    fill(dc, l + 4, t + 22, r - 4, t + 23, COLOR_WINDOWFRAME);
    text(dc, system, caption, l + 4, t + 4, r - 4, t + 22, DT_SINGLELINE | DT_CENTER | DT_VCENTER,
         COLOR_CAPTIONTEXT);
}

void button(HDC dc, HFONT face, const char* label, int l, int t, bool default_button) {
    const int r = l + 60, b = t + 24;
    const int edge = default_button ? 2 : 1;
    fill(dc, l, t, r, b, COLOR_BTNFACE);
    for (int i = 0; i < edge; ++i) frame(dc, l + i, t + i, r - i, b - i, COLOR_WINDOWFRAME);
    fill(dc, l + edge, t + edge, r - edge - 1, t + edge + 1, COLOR_BTNHIGHLIGHT);
    fill(dc, l + edge, t + edge, l + edge + 1, b - edge - 1, COLOR_BTNHIGHLIGHT);
    fill(dc, l + edge, b - edge - 2, r - edge, b - edge, COLOR_BTNSHADOW);
    fill(dc, r - edge - 2, t + edge, r - edge, b - edge, COLOR_BTNSHADOW);
    text(dc, face, label, l, t, r, b, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void edit(HDC dc, int l, int t, int r) {
    fill(dc, l, t, r, t + 20, COLOR_WINDOW);
    frame(dc, l, t, r, t + 20, COLOR_WINDOWFRAME);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: text_sample <out.png>\n");
        return 2;
    }
    Surface desktop(kWidth, kHeight);
    HeadlessRun run(HeadlessRun::Options{kWidth, kHeight, 0}, std::move(desktop));
    HDC dc = GetDC(0);
    fill(dc, 0, 0, kWidth, kHeight, COLOR_APPWORKSPACE);
    HFONT system = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    HFONT sans = make_font("MS Sans Serif", -11);
    HFONT helv = make_font("Helv", -11);
    HFONT bold = make_font("MS Sans Serif", -11, FW_BOLD);

    dialog(dc, system, "Change Password", 10, 10, 300, 170);
    text(dc, sans, "&Old Password:", 22, 42, 150, 56, DT_SINGLELINE);
    edit(dc, 150, 38, 280);
    text(dc, sans, "&New Password:", 22, 72, 150, 86, DT_SINGLELINE);
    edit(dc, 150, 68, 280);
    text(dc, sans, "&Retype New Password:", 22, 102, 150, 116, DT_SINGLELINE);
    edit(dc, 150, 98, 280);
    button(dc, sans, "OK", 80, 134, true);
    button(dc, sans, "Cancel", 160, 134, false);

    dialog(dc, system, "Morvelle Setup", 310, 10, 590, 170);
    DrawIcon(dc, 326, 44, LoadIcon(0, IDI_HAND));
    text(dc, helv, "Incorrect password;\n\nCheck your saver password and try again.", 372, 44, 580,
         110, DT_WORDBREAK);
    button(dc, helv, "OK", 420, 134, true);

    dialog(dc, system, "Change Password", 10, 180, 300, 320);
    DrawIcon(dc, 26, 214, LoadIcon(0, IDI_EXCLAMATION));
    text(dc, sans,
         "The values for New Password and Retype New Password do not match.\n\nTry again.", 72, 214,
         288, 280, DT_WORDBREAK);
    button(dc, sans, "OK", 120, 286, true);

    fill(dc, 310, 180, 590, 320, COLOR_WINDOW);
    frame(dc, 310, 180, 590, 320, COLOR_WINDOWFRAME);
    int y = 188;
    auto line = [&](HFONT face, const char* s) {
        text(dc, face, s, 320, y, 585, y + 20, DT_SINGLELINE | DT_NOPREFIX);
        y += 18;
    };
    line(sans, "MS Sans Serif 8: The quick brown fox jumps over");
    line(bold, "Bold: Password Options...  Setup  Test");
    line(system, "System: Change Password");
    line(sans, "Caf\xE9 \x93quoted\x94 \x96 \x80 12 \xA9 1992 \xC5ngstr\xF6m \x8A\x9A\x9F");
    line(helv, "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    for (int i = 0; i < 5; ++i)
        DrawIcon(dc, 320 + i * 40, 280, LoadIcon(0, MAKEINTRESOURCE(static_cast<WORD>(32512 + i))));
    ReleaseDC(0, dc);
    try {
        win16::detail::write_png(run.screen(), argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "text_sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
