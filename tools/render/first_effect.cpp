// The clock at which the saver starts with a chosen effect, from the saver's own generator.
#include "tools/render/first_effect.h"

#include <stdexcept>
#include <string>

#include "effects/effects.h"

namespace render_tool {

namespace {
// Every seed comes from a tick count's low word, so the first 65536 counts reach them all.
constexpr uint32_t kClocksToTry = 65536;
}  // namespace

uint32_t lowest_clock_drawing(int effect) {
    // This leaves the generator somewhere; the saver seeds it again when its window is made.
    for (uint32_t clock = 0; clock < kClocksToTry; ++clock) {
        SeedRandomFromClock(clock);
        if (DrawEffect() == effect)
            return clock;
    }
    throw std::runtime_error("no clock makes the saver start with effect " +
                             std::to_string(effect));
}

}  // namespace render_tool
