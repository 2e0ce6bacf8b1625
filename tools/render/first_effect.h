// The clock at which the saver starts with a chosen effect.
#pragma once

#include <cstdint>

namespace render_tool {

// The lowest tick count at which the saver, seeding its generator when its window is made,
// draws effect (0 to 6) first. It asks the saver's own seeding and drawing procedures, so it
// gives the clock that --clock would need. Throws std::runtime_error when no clock draws it.
uint32_t lowest_clock_drawing(int effect);

}  // namespace render_tool
