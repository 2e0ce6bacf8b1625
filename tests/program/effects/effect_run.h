// What the effects' tests share: a saver run beside its model screen, model snapshot and model
// generator, desktops whose pixels tell where they came from, and readings of the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "effects/effects.h"
#include "program/effects/pixel_model.h"
#include "support/headless_run.h"
#include "support/lcg_model.h"

namespace morvelle::testing {

// A desktop whose every pixel differs from every other and none is black, so a pixel on the
// screen tells where it came from.
inline Surface UniqueDesktop(int width, int height) {
    Surface surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.set_pixel(x, y, static_cast<Pixel>(1 + (y * width + x) % 0xFFFFFE));
    return surface;
}

// Where a pixel of a UniqueDesktop lies on that desktop.
struct Place {
    int x, y;
};
inline Place PlaceOf(Pixel pixel, int width) {
    const int index = static_cast<int>(pixel) - 1;
    return {index % width, index / width};
}

// The first start clock whose seed gives numbers that `wanted` accepts, read from the model.
inline std::optional<uint32_t> ClockWhere(const std::function<bool(LcgModel&)>& wanted) {
    for (uint32_t clock = 0; clock < 200; ++clock) {
        LcgModel numbers(seed_for_clock(clock));
        if (wanted(numbers))
            return clock;
    }
    return std::nullopt;
}

// A saver run on `desktop` started at `clock`, with the model screen, the model snapshot and the
// model generator where the saver's stands once it has chosen its first effect.
struct EffectRun {
    EffectRun(uint32_t clock, Surface desktop)
        : run(HeadlessRun::Options{desktop.width(), desktop.height(), clock}, std::move(desktop)),
          random(seed_for_clock(clock)),
          screen(run.desktop()),
          snapshot(run.desktop()) {
        random.next();  // the choice of the first effect
    }
    HeadlessRun run;
    LcgModel random;
    PixelModel screen;
    PixelModel snapshot;
};

// After the run, the next number the program's generator gives must be the model's next one:
// then both took exactly the same count of numbers.
inline void ExpectSameDraws(LcgModel& random) {
    EXPECT_EQ(NextRandom(), random.next());
}

// A line is a column for vertical bands and a row for horizontal ones.
inline std::vector<Pixel> LineOf(const Surface& surface, int index, bool vertical) {
    std::vector<Pixel> line;
    if (vertical)
        for (int y = 0; y < surface.height(); ++y) line.push_back(surface.pixel(index, y));
    else
        for (int x = 0; x < surface.width(); ++x) line.push_back(surface.pixel(x, index));
    return line;
}

inline bool AllBlack(const Surface& surface) {
    return std::all_of(surface.data(), surface.data() + surface.pixel_count(),
                       [](Pixel p) { return p == 0; });
}

// The number the engine draws at a change of effect, checked against the effect it chose.
inline void ModelChange(EffectRun& r, int expected_effect) {
    ASSERT_EQ(r.random.next() % 7, expected_effect);
    ASSERT_EQ(currentEffect, expected_effect);
}

}  // namespace morvelle::testing
