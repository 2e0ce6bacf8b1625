// Falling bands, peel and pinch as their rules state them, step by step, for tests that
// compare every frame; the invariant tests beside them state each rule on its own.
#pragma once

#include <algorithm>

#include "program/effects/pixel_model.h"
#include "support/lcg_model.h"

namespace morvelle::testing {

// Falling bands as the rule states it, with its own strips, 3a lines deep and black when made.
struct BandsModel {
    BandsModel(int width, int height, LcgModel& random)
        : W(width),
          H(height),
          stripH(win16::detail::Surface(width, 3 * (height >> 5))),
          stripV(win16::detail::Surface(3 * (width >> 5), height)) {
        begin(1, random);
    }

    void begin(int next_phase, LcgModel& random) {
        phase = next_phase;
        step = 0;
        vertical = random.next() % 2 == 1;
        pos = (vertical ? W : H) + 1;
    }

    void tick(PixelModel& screen, const PixelModel& snapshot, LcgModel& random) {
        const int L = vertical ? W : H, a = L >> 5, b = L >> 4;
        // A strip of no lines moves on by one line a tick, so that its phase ends.
        const int advance = std::max(a, 1);
        PixelModel& strip = vertical ? stripV : stripH;
        auto take = [&](const PixelModel& from, int p) {
            if (vertical)
                strip.copy_from(from, a, 0, b, H, p, 0);
            else
                strip.copy_from(from, 0, a, W, b, 0, p);
        };
        auto put = [&](int p) {
            if (vertical)
                screen.copy_from(strip, p, 0, 3 * a, H, 0, 0);
            else
                screen.copy_from(strip, 0, p, W, 3 * a, 0, 0);
            pos += advance;
        };
        if (phase == 1) {
            if (pos > L) {
                pos = L - ++step * b;
                take(screen, pos);
            } else if (step >= 17) {
                begin(0, random);
            } else {
                put(pos);
            }
        } else {
            if (L - step * b - a < pos) {
                pos = L - ++step * b;
                take(snapshot, pos);
                pos = -3 * a;
            } else if (step >= 17) {
                begin(1, random);
            } else {
                put(pos);
            }
        }
    }

    int W, H;
    PixelModel stripH, stripV;
    int phase = 1, step = 0, pos = 0;
    bool vertical = false;
};

// Peel as the rule states it.
struct PeelModel {
    void begin(LcgModel& random) {
        column = random.next() % 16;
        last = (column + 7) % 16;
    }

    void tick(PixelModel& screen, const PixelModel& snapshot, LcgModel& random) {
        const int W = screen.width, H = screen.height, c = W >> 4;
        if (column == -1)
            begin(random);
        for (int pass = 0; pass < 10; ++pass) {
            const int x = c * column, y = ++row;
            screen.copy(x, y + 1, c, y, x, y - 1);
            screen.copy_from(snapshot, x, y, c, 1, x, y);
            screen.black(x, y - 1, c * (column + 1) - x, 1);
            if (row > H) {
                row = 0;
                column = (column + 9) % 16;
                if (column == (last + 9) % 16) {
                    screen.copy_from(snapshot, 0, 0, W, H, 0, 0);
                    ++cycles;
                    begin(random);
                }
            }
        }
    }

    int column = -1, last = -1, row = 0, cycles = 0;
};

// Pinch as the rule states it.
struct PinchModel {
    void pass(PixelModel& screen, LcgModel& random) {
        const int W = screen.width, H = screen.height;
        const int r0 = radius;
        radius = r0 + 1;
        if (r0 > 150) {
            radius = 0;
            x = random.mod(W);
            y = random.mod(H);
            ++centres;
            if (screen.at(x, y) == 0) {
                radius = 151;
                ++black_centres;
            }
        }
        const int r = radius, t = r / 3, s = 2 * r / 3, cx = x, cy = y;
        screen.copy(cx - t, cy - r, s, s, cx - t, cy - r - 1);      // top
        screen.copy(cx - r, cy - t, s, s, cx - r - 1, cy - t);      // left
        screen.copy(cx + t, cy - t, s, s, cx + t + 1, cy - t);      // right
        screen.copy(cx - t, cy + t, s, s, cx - t, cy + t + 1);      // bottom
        screen.copy(cx - r, cy - r, s, s, cx - r - 1, cy - r - 1);  // top left
        screen.copy(cx + t, cy - r, s, s, cx + t + 1, cy - r - 1);  // top right
        screen.copy(cx - r, cy + t, s, s, cx - r - 1, cy + t + 1);  // bottom left
        screen.copy(cx + t, cy + t, s, s, cx + t + 1, cy + t + 1);  // bottom right
        // Each line runs from centre - r up to, not including, centre + r.
        if (cy + r > H)
            screen.black(cx - r, H - 1, 2 * r, 1);
        if (cx + r > W)
            screen.black(W - 1, cy - r, 1, 2 * r);
        if (cy - r < 0)
            screen.black(cx - r, 0, 2 * r, 1);
        if (cx - r < 0)
            screen.black(0, cy - r, 1, 2 * r);
    }

    void tick(PixelModel& screen, LcgModel& random) {
        for (int i = 0; i < 4; ++i) pass(screen, random);
    }

    int radius = 151, x = 0, y = 0, centres = 0, black_centres = 0;
};

}  // namespace morvelle::testing
