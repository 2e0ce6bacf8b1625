// The one platform instance that the API functions reach: the display and clock it runs on,
// and the parts of the platform, each the owner of one job, which it makes and wires together.
//
// Flow of control: a host makes a Platform over a display and a clock and installs it; the
// program's calls reach it through win16.h, and each call goes to the part that owns its job;
// the message queue's GetMessage is where input, paint requests and timers become messages,
// what changed is presented, and the platform waits.
#pragma once

#include <win16.h>

#include <memory>

#include "clock.h"
#include "display/display.h"
#include "gdi/draw_target.h"
#include "gdi/gdi_objects.h"
#include "kernel/far_pointers.h"
#include "kernel/module_table.h"
#include "user/dialogs/dialog_manager.h"
#include "user/hooks.h"
#include "user/menus.h"
#include "user/message_queue.h"
#include "user/screen_changes.h"
#include "user/timers.h"
#include "user/window_manager.h"

namespace win16::detail {

class Platform {
  public:
    Platform(std::unique_ptr<Display> display, std::unique_ptr<Clock> clock);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The installed instance, for the API entry points; a call of the API without one is a
    // fault of the host.
    static Platform& current();
    static bool installed();

    Display& display() { return *m_display; }
    Clock& clock() { return *m_clock; }
    WindowManager& windows() { return m_windows; }
    MessageQueue& queue() { return m_queue; }
    TimerTable& timers() { return m_timers; }
    DialogManager& dialogs() { return m_dialogs; }
    MenuTable& menus() { return m_menus; }
    MessageFilterHooks& hooks() { return m_hooks; }
    GdiTable& gdi() { return m_gdi; }
    DrawTargets& draw_targets() { return m_draw_targets; }
    ModuleTable& modules() { return m_modules; }
    FarPointerTable& far_pointers() { return m_far_pointers; }

    // Whether the program holds the session (SPI_SCREENSAVERRUNNING); a change is passed to the
    // display. Returns the previous setting.
    bool hold_session(bool held);

  private:
    std::unique_ptr<Display> m_display;
    std::unique_ptr<Clock> m_clock;
    ScreenChanges m_screen_changes;
    TimerTable m_timers;
    WindowManager m_windows;
    MessageQueue m_queue;
    MessageFilterHooks m_hooks;
    DialogManager m_dialogs;
    MenuTable m_menus;
    GdiTable m_gdi;
    DrawTargets m_draw_targets;
    ModuleTable m_modules;
    FarPointerTable m_far_pointers;
    bool m_session_held = false;
};

}  // namespace win16::detail
