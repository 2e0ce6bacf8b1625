// The record of what changed on the screen: the areas drawn since the display last showed them,
// and what a top-level window leaves behind when it goes: the picture saved under it, or the
// desktop and the windows below, painted again.
#pragma once

#include <vector>

#include "display/display.h"
#include "gdi/surface.h"
#include "user/window.h"

namespace win16::detail {

class WindowManager;

class ScreenChanges {
public:
    explicit ScreenChanges(Display& display);
    ScreenChanges(const ScreenChanges&) = delete;
    ScreenChanges& operator=(const ScreenChanges&) = delete;

    // Records a changed part of the screen, to be presented before the platform next waits.
    void mark(const Rect& area);
    // Hands the display what changed since the last time.
    void present();
    bool has_changes() const { return !m_changed.empty(); }

    // Keeps what lies under a top-level window of a CS_SAVEBITS class as it is shown.
    void save_bits_under(Window& window);
    // Makes good the screen where a top-level window lay: from the picture saved under it, or
    // by painting the windows below again and the desktop where none lies.
    void uncover(Window& window, WindowManager& windows);

private:
    Display& m_display;
    Surface m_desktop;  // the desktop's own picture, shown where no window lies
    std::vector<Rect> m_changed;
};

}  // namespace win16::detail
