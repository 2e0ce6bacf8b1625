// The window operations of the platform: creating, showing, moving, enabling and destroying
// windows, activation and focus, painting requests, and what a window uncovers when it goes.
#include <algorithm>

#include "platform.h"

namespace win16::detail {

HWND Platform::create_window(DWORD ex_style, const std::string& class_name,
                             const std::string& title, DWORD style, int x, int y, int width,
                             int height, HWND parent, UINT id, HINSTANCE instance) {
    const WindowClass* window_class = m_windows.find_class(class_name);
    if (!window_class) return 0;
    Window window;
    window.window_class = window_class;
    window.style = style & ~WS_VISIBLE;
    window.ex_style = ex_style;
    window.text = title;
    window.instance = instance;
    if (style & WS_CHILD) {
        const Window* parent_window = m_windows.find(parent);
        if (!parent_window) return 0;
        window.parent = parent;
        window.id = id;
        // A child's place is given in its parent's client coordinates.
        x += parent_window->client_rect().left;
        y += parent_window->client_rect().top;
    } else {
        window.owner = m_windows.exists(parent) ? m_windows.top_level_of(parent) : 0;
    }
    window.rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    HWND handle = m_windows.add(std::move(window)).handle;
    if (send(handle, WM_CREATE, 0, 0) == -1) {
        destroy_window(handle);
        return 0;
    }
    if (!m_windows.exists(handle)) return 0;
    if (style & WS_VISIBLE) show_window(handle, true);
    return handle;
}

void Platform::save_bits_under(Window& window) {
    if (window.is_child() || !(window.window_class->style & CS_SAVEBITS)) return;
    Surface& screen = m_display->screen();
    Rect area = window.rect.intersect(screen.bounds());
    if (area.empty()) return;
    Surface saved(area.width(), area.height());
    copy_rect(saved, 0, 0, area.width(), area.height(), screen, area.left, area.top,
              saved.bounds());
    window.saved_bits = std::move(saved);
    window.saved_at = area;
}

void Platform::uncover(Window& window) {
    // The saved picture is what the windows below would paint there: nothing below can draw
    // under a window, since every context is clipped to its visible part.
    if (window.saved_bits) {
        Surface& screen = m_display->screen();
        const Rect& at = window.saved_at;
        copy_rect(screen, at.left, at.top, at.width(), at.height(), *window.saved_bits, 0, 0,
                  screen.bounds());
        mark_changed(at);
        window.saved_bits.reset();
        return;
    }
    Rect gone = window.rect;
    std::vector<Rect> windows_below;
    for (HWND below : m_windows.stacking()) {
        Window* other = m_windows.find(below);
        if (!other || other == &window || !other->visible) continue;
        windows_below.push_back(other->rect);
        if (!other->rect.intersect(gone).empty()) invalidate_tree(below, true);
    }
    // Where no window lies, the desktop shows again, as it paints its picture.
    Surface& screen = m_display->screen();
    for (const Rect& bare : subtract_rects(gone.intersect(screen.bounds()), windows_below)) {
        copy_rect(screen, bare.left, bare.top, bare.width(), bare.height(), m_desktop, bare.left,
                  bare.top, screen.bounds());
        mark_changed(bare);
    }
}

void Platform::take_off_screen(Window& window) {
    window.visible = false;
    m_windows.layout_changed();
    // What lay under it is painted again, or put back from the saved picture.
    // A parent paints under its children, so they are painted again after it.
    if (window.is_child())
        invalidate_tree(window.parent, true);
    else
        uncover(window);
    if (m_windows.active == window.handle) activate_next(window.handle);
}

void Platform::show_window(HWND handle, bool show, bool activate_it) {
    Window* window = m_windows.find(handle);
    if (!window || window->visible == show) return;
    send(handle, WM_SHOWWINDOW, show ? 1 : 0, 0);
    window = m_windows.find(handle);
    if (!window) return;
    if (show) {
        save_bits_under(*window);
        window->visible = true;
        m_windows.layout_changed();
        invalidate_tree(handle, true);
        if (!window->is_child() && activate_it) activate(handle);
        for (auto& listener : m_show_listeners) listener(handle);
        window = m_windows.find(handle);
        if (!window) return;
    } else {
        take_off_screen(*window);
        if (m_windows.focus == handle || m_windows.is_descendant(m_windows.focus, handle))
            set_focus(0);
    }
    // The window under the cursor changed: the system tells it with a mouse movement.
    if (window->rect.contains(m_cursor.x, m_cursor.y)) post_mouse_move();
}

void Platform::move_window(HWND handle, const Rect& to_rect) {
    Window* window = m_windows.find(handle);
    if (!window) return;
    const int dx = to_rect.left - window->rect.left, dy = to_rect.top - window->rect.top;
    const bool shown = m_windows.is_shown(handle);
    if (shown && !window->is_child()) {
        uncover(*window);
        m_windows.layout_changed();
    }
    window->rect = to_rect;
    // Children keep their place within the parent's client area.
    std::vector<HWND> pending = m_windows.children_of(handle);
    while (!pending.empty()) {
        HWND child = pending.back();
        pending.pop_back();
        if (Window* w = m_windows.find(child)) {
            w->rect = w->rect.offset(dx, dy);
            auto more = m_windows.children_of(child);
            pending.insert(pending.end(), more.begin(), more.end());
        }
    }
    m_windows.layout_changed();
    if (shown) {
        if (!window->is_child()) save_bits_under(*window);
        invalidate_tree(handle, true);
    }
    const Rect client = window->client_rect();
    const Window* parent = window->is_child() ? m_windows.find(window->parent) : nullptr;
    int x = client.left - (parent ? parent->client_rect().left : 0);
    int y = client.top - (parent ? parent->client_rect().top : 0);
    send(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    send(handle, WM_SIZE, 0,
         MAKELPARAM(static_cast<WORD>(client.width()), static_cast<WORD>(client.height())));
}

bool Platform::enable_window(HWND handle, bool enable) {
    Window* window = m_windows.find(handle);
    if (!window) return false;
    bool was_disabled = !window->is_enabled();
    if (was_disabled == !enable) return was_disabled;
    if (enable)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    send(handle, WM_ENABLE, enable ? 1 : 0, 0);
    // A disabled window loses the keyboard, as it can no longer take input.
    if (!enable && (m_windows.focus == handle || m_windows.is_descendant(m_windows.focus, handle)))
        set_focus(0);
    invalidate_tree(handle, true);
    return was_disabled;
}

void Platform::activate(HWND handle) {
    HWND previous = m_windows.active;
    if (previous == handle) return;
    if (previous && m_windows.exists(previous)) {
        // A window that answers 0 to losing its active caption keeps the activation.
        if (send(previous, WM_NCACTIVATE, 0, 0) == 0 && m_windows.exists(previous) && handle)
            return;
        send(previous, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(handle, 0));
        if (!handle) send(previous, WM_ACTIVATEAPP, 0, 0);
    }
    m_windows.active = handle;
    if (!handle) return;
    // The active window comes to the front; what it had under other windows is painted.
    if (m_windows.bring_to_top(handle)) {
        // What it saved no longer lies under it alone.
        if (Window* window = m_windows.find(handle)) window->saved_bits.reset();
        invalidate_tree(handle, true);
    }
    if (!previous) send(handle, WM_ACTIVATEAPP, 1, 0);
    send(handle, WM_NCACTIVATE, 1, 0);
    send(handle, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(previous, 0));
}

void Platform::activate_next(HWND leaving) {
    // The owner takes the activation back first, as a closing dialog hands it to its window.
    HWND next = 0;
    if (const Window* window = m_windows.find(leaving); window && window->owner) {
        const Window* owner = m_windows.find(window->owner);
        if (owner && owner->visible && !owner->destroying) next = window->owner;
    }
    for (HWND other : m_windows.stacking()) {
        if (next) break;
        const Window* w = m_windows.find(other);
        if (other != leaving && w->visible && !w->destroying && w->is_enabled()) next = other;
    }
    m_windows.active = 0;
    if (next) activate(next);
}

HWND Platform::set_focus(HWND handle) {
    HWND previous = m_windows.focus;
    if (handle && !m_windows.exists(handle)) return 0;
    if (previous == handle) return previous;
    // The focus goes into the active window; a window of another top-level window takes the
    // activation with it.
    if (handle) {
        HWND top = m_windows.top_level_of(handle);
        // A dialog not shown yet (during its initialisation) takes the focus when it is
        // activated, after the window it comes from has given up the activation and kept
        // its own focus.
        if (!m_windows.is_shown(top)) {
            if (DialogState* dialog = m_dialogs.find(top)) {
                dialog->saved_focus = handle;
                return previous;
            }
        }
        if (top != m_windows.active && m_windows.is_shown(top)) activate(top);
        if (m_windows.focus != previous) previous = m_windows.focus;
        if (previous == handle) return previous;
    }
    m_windows.focus = handle;
    if (previous && m_windows.exists(previous)) send(previous, WM_KILLFOCUS, handle, 0);
    if (handle && m_windows.focus == handle) send(handle, WM_SETFOCUS, previous, 0);
    return previous;
}

void Platform::invalidate(HWND handle, bool erase) {
    if (Window* window = m_windows.find(handle)) {
        window->needs_paint = true;
        window->frame_pending = true;
        window->erase_pending = window->erase_pending || erase;
    }
}

void Platform::invalidate_tree(HWND handle, bool erase) {
    invalidate(handle, erase);
    for (HWND child : m_windows.children_of(handle)) invalidate_tree(child, erase);
}

bool Platform::destroy_window(HWND handle) {
    Window* window = m_windows.find(handle);
    if (!window || window->destroying) return false;
    window->destroying = true;
    // Owned windows go first, as they cannot outlive their owner.
    std::vector<HWND> dependants;
    for (HWND other : m_windows.stacking())
        if (const Window* w = m_windows.find(other); w && w->owner == handle)
            dependants.push_back(other);
    for (HWND other : dependants) destroy_window(other);
    if (window->visible)
        take_off_screen(*window);
    else if (m_windows.active == handle)
        activate_next(handle);
    if (m_windows.focus == handle || m_windows.is_descendant(m_windows.focus, handle))
        m_windows.focus = 0;
    if (m_capture == handle) m_capture = 0;
    send(handle, WM_DESTROY, 0, 0);
    // Children are destroyed after their parent hears of it, and before it is gone.
    for (HWND child : m_windows.children_of(handle)) destroy_window(child);
    send(handle, WM_NCDESTROY, 0, 0);
    m_timers.kill_all(handle);
    m_windows.remove(handle);
    release_window_resources(handle);
    return true;
}

}  // namespace win16::detail
