// Drives a saver run on a virtual clock by its drawing ticks, for hosts that want pictures or
// checks at given ticks: after every drawing tick the host hears of it; every `minute_every`
// ticks the minute timer fires (and never on its own); after `ticks` ticks the window of the
// drawing timer is destroyed, which ends the program's run as the system ending the saver
// would. The timers are the program's own (PROGRAMDEFINITION::drawTimer and minuteTimer).
#pragma once

#include <functional>

#include "platform.h"

namespace win16::detail {

class TickDriver {
  public:
    struct Options {
        UINT draw_timer;
        UINT minute_timer;
        long ticks = 600;
        long minute_every = 6000;  // 0: the minute timer keeps its own time
    };

    TickDriver(Platform& platform, Options options, std::function<void(long tick)> after_tick = {},
               std::function<void()> after_minute = {});
    ~TickDriver();

    long ticks_done() const { return m_done; }

  private:
    Platform& m_platform;
    Options m_options;
    std::function<void(long)> m_after_tick;
    std::function<void()> m_after_minute;
    long m_done = 0;
};

}  // namespace win16::detail
