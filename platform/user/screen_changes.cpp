// The record of what changed on the screen, and what a window leaves behind.
#include "user/screen_changes.h"

#include <algorithm>

#include "user/window_manager.h"

namespace win16::detail {

namespace {
constexpr size_t kMaxChangedRects = 4096;    // beyond this, changes merge into one rectangle
constexpr size_t kRecentChangesChecked = 8;  // how far back a new change looks for one holding it
}  // namespace

ScreenChanges::ScreenChanges(Display& display)
    : m_display(display), m_desktop([&display] {
          // A picture the display already holds apart from the screen needs no copy.
          std::optional<Surface> kept = display.take_desktop_picture();
          return kept ? std::move(*kept) : display.screen().clone();
      }()) {}

void ScreenChanges::mark(const Rect& area) {
    if (area.empty())
        return;
    // The rectangles are kept as drawn, so that the display can show exactly their union;
    // merging them here into bounding boxes would show far more than changed. A rectangle
    // inside one of the last few adds nothing, as when a call draws over its own work.
    size_t recent = std::min<size_t>(m_changed.size(), kRecentChangesChecked);
    for (size_t i = m_changed.size() - recent; i < m_changed.size(); ++i)
        if (m_changed[i].intersect(area) == area)
            return;
    m_changed.push_back(area);
    if (m_changed.size() > kMaxChangedRects) {
        Rect all = m_changed.front();
        for (const Rect& r : m_changed) all = all.bounding_box(r);
        m_changed.assign(1, all);
    }
}

void ScreenChanges::present() {
    if (m_changed.empty())
        return;
    m_display.present(m_changed);
    m_changed.clear();
}

void ScreenChanges::save_bits_under(Window& window) {
    if (window.is_child() || !(window.window_class->style & CS_SAVEBITS))
        return;
    Surface& screen = m_display.screen();
    Rect area = window.rect.intersect(screen.bounds());
    // Under a window that covers the whole screen nothing can draw, so the windows below and
    // the desktop paint again just what was there; a frame saved for that is never needed.
    if (area.empty() || area == screen.bounds())
        return;
    Surface saved(area.width(), area.height());
    copy_rect(saved, 0, 0, area.width(), area.height(), screen, area.left, area.top,
              saved.bounds());
    window.saved_bits = std::move(saved);
    window.saved_at = area;
}

void ScreenChanges::uncover(Window& window, WindowManager& windows) {
    // The saved picture is what the windows below would paint there: nothing below can draw
    // under a window, since every context is clipped to its visible part.
    if (window.saved_bits) {
        Surface& screen = m_display.screen();
        const Rect& at = window.saved_at;
        copy_rect(screen, at.left, at.top, at.width(), at.height(), *window.saved_bits, 0, 0,
                  screen.bounds());
        mark(at);
        window.saved_bits.reset();
        return;
    }
    Rect gone = window.rect;
    std::vector<Rect> windows_below;
    for (HWND below : windows.stacking()) {
        Window* other = windows.find(below);
        if (!other || other == &window || !other->visible)
            continue;
        windows_below.push_back(other->rect);
        if (!other->rect.intersect(gone).empty())
            windows.invalidate_tree(below, true);
    }
    // Where no window lies, the desktop shows again, as it paints its picture.
    Surface& screen = m_display.screen();
    for (const Rect& bare : subtract_rects(gone.intersect(screen.bounds()), windows_below)) {
        copy_rect(screen, bare.left, bare.top, bare.width(), bare.height(), m_desktop, bare.left,
                  bare.top, screen.bounds());
        mark(bare);
    }
}

}  // namespace win16::detail
