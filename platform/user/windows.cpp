// The window manager's operations: creating, showing, moving, enabling and destroying windows,
// activation and focus, and painting requests. The table they work on is window_manager.cpp.
#include <algorithm>

#include "user/screen_changes.h"
#include "user/window_manager.h"

namespace win16::detail {

LRESULT WindowManager::send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* target = find(window);
    if (!target || !target->window_class->procedure)
        return 0;
    return target->window_class->procedure(window, message, wParam, lParam);
}

HWND WindowManager::create_window(DWORD ex_style, const std::string& class_name,
                                  const std::string& title, DWORD style, int x, int y, int width,
                                  int height, HWND parent, UINT id, HINSTANCE instance) {
    const WindowClass* window_class = find_class(class_name);
    if (!window_class)
        return 0;
    Window window;
    window.window_class = window_class;
    window.style = style & ~WS_VISIBLE;
    window.ex_style = ex_style;
    window.text = title;
    window.instance = instance;
    if (style & WS_CHILD) {
        const Window* parent_window = find(parent);
        if (!parent_window)
            return 0;
        window.parent = parent;
        window.id = id;
        // A child's place is given in its parent's client coordinates.
        x += parent_window->client_rect().left;
        y += parent_window->client_rect().top;
    } else {
        window.owner = exists(parent) ? top_level_of(parent) : 0;
    }
    window.rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    HWND handle = add(std::move(window)).handle;
    if (send(handle, WM_CREATE, 0, 0) == -1) {
        destroy_window(handle);
        return 0;
    }
    if (!exists(handle))
        return 0;
    if (style & WS_VISIBLE)
        show_window(handle, true);
    return handle;
}

void WindowManager::take_off_screen(Window& window) {
    window.visible = false;
    layout_changed();
    // What lay under it is painted again, or put back from the saved picture.
    // A parent paints under its children, so they are painted again after it.
    if (window.is_child())
        invalidate_tree(window.parent, true);
    else
        m_screen.uncover(window, *this);
    if (m_active == window.handle)
        activate_next(window.handle);
}

void WindowManager::show_window(HWND handle, bool show, bool activate_it) {
    Window* window = find(handle);
    if (!window || window->visible == show)
        return;
    send(handle, WM_SHOWWINDOW, show ? 1 : 0, 0);
    window = find(handle);
    if (!window)
        return;
    if (show) {
        if (!window->is_child() && !std::exchange(window->shown_before, true) &&
            m_first_placement) {
            if (std::optional<Rect> place = m_first_placement(*window); place) {
                move_window(handle, *place);
                window = find(handle);
                if (!window)
                    return;
            }
        }
        m_screen.save_bits_under(*window);
        window->visible = true;
        layout_changed();
        invalidate_tree(handle, true);
        if (!window->is_child() && activate_it)
            activate(handle);
        for (auto& listener : m_show_listeners) listener(handle);
        window = find(handle);
        if (!window)
            return;
    } else {
        take_off_screen(*window);
        if (m_focus == handle || is_descendant(m_focus, handle))
            set_focus(0);
    }
    // The window under the cursor may have changed: the system tells it with a mouse movement.
    if (m_shown_or_hidden)
        m_shown_or_hidden(window->rect);
}

void WindowManager::move_window(HWND handle, const Rect& to_rect) {
    Window* window = find(handle);
    if (!window)
        return;
    const int dx = to_rect.left - window->rect.left, dy = to_rect.top - window->rect.top;
    const bool shown = is_shown(handle);
    if (shown && !window->is_child()) {
        m_screen.uncover(*window, *this);
        layout_changed();
    }
    window->rect = to_rect;
    // Children keep their place within the parent's client area.
    std::vector<HWND> pending = children_of(handle);
    while (!pending.empty()) {
        HWND child = pending.back();
        pending.pop_back();
        if (Window* w = find(child)) {
            w->rect = w->rect.offset(dx, dy);
            auto more = children_of(child);
            pending.insert(pending.end(), more.begin(), more.end());
        }
    }
    layout_changed();
    if (shown) {
        if (!window->is_child())
            m_screen.save_bits_under(*window);
        invalidate_tree(handle, true);
    }
    const Rect client = window->client_rect();
    const Window* parent = window->is_child() ? find(window->parent) : nullptr;
    int x = client.left - (parent ? parent->client_rect().left : 0);
    int y = client.top - (parent ? parent->client_rect().top : 0);
    send(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    send(handle, WM_SIZE, 0,
         MAKELPARAM(static_cast<WORD>(client.width()), static_cast<WORD>(client.height())));
}

bool WindowManager::enable_window(HWND handle, bool enable) {
    Window* window = find(handle);
    if (!window)
        return false;
    bool was_disabled = !window->is_enabled();
    if (was_disabled == !enable)
        return was_disabled;
    if (enable)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    send(handle, WM_ENABLE, enable ? 1 : 0, 0);
    // A disabled window loses the keyboard, as it can no longer take input.
    if (!enable && (m_focus == handle || is_descendant(m_focus, handle)))
        set_focus(0);
    invalidate_tree(handle, true);
    return was_disabled;
}

void WindowManager::activate(HWND handle) {
    HWND previous = m_active;
    if (previous == handle)
        return;
    if (previous && exists(previous)) {
        // A window that answers 0 to losing its active caption keeps the activation.
        if (send(previous, WM_NCACTIVATE, 0, 0) == 0 && exists(previous) && handle)
            return;
        send(previous, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(handle, 0));
        if (!handle)
            send(previous, WM_ACTIVATEAPP, 0, 0);
    }
    m_active = handle;
    if (!handle)
        return;
    // The active window comes to the front; what it had under other windows is painted.
    if (bring_to_top(handle)) {
        // What it saved no longer lies under it alone.
        if (Window* window = find(handle))
            window->saved_bits.reset();
        invalidate_tree(handle, true);
    }
    if (!previous)
        send(handle, WM_ACTIVATEAPP, 1, 0);
    send(handle, WM_NCACTIVATE, 1, 0);
    send(handle, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(previous, 0));
}

void WindowManager::activate_next(HWND leaving) {
    // The owner takes the activation back first, as a closing dialog hands it to its window.
    HWND next = 0;
    if (const Window* window = find(leaving); window && window->owner) {
        const Window* owner = find(window->owner);
        if (owner && owner->visible && !owner->destroying)
            next = window->owner;
    }
    for (HWND other : stacking()) {
        if (next)
            break;
        const Window* w = find(other);
        if (other != leaving && w->visible && !w->destroying && w->is_enabled())
            next = other;
    }
    m_active = 0;
    if (next)
        activate(next);
}

HWND WindowManager::set_focus(HWND handle) {
    HWND previous = m_focus;
    if (handle && !exists(handle))
        return 0;
    if (previous == handle)
        return previous;
    // The focus goes into the active window; a window of another top-level window takes the
    // activation with it.
    if (handle) {
        HWND top = top_level_of(handle);
        // A window not shown yet may keep the focus until it is activated, as a dialog
        // during its initialisation does (the dialog manager's rule).
        if (!is_shown(top) && m_focus_rule && m_focus_rule(top, handle))
            return previous;
        if (top != m_active && is_shown(top))
            activate(top);
        if (m_focus != previous)
            previous = m_focus;
        if (previous == handle)
            return previous;
    }
    m_focus = handle;
    if (previous && exists(previous))
        send(previous, WM_KILLFOCUS, handle, 0);
    if (handle && m_focus == handle)
        send(handle, WM_SETFOCUS, previous, 0);
    return previous;
}

void WindowManager::lose_activation() {
    // Another application took the keyboard: the active window is told it is no longer
    // active, unless it refuses, as a window that answers 0 to WM_NCACTIVATE may.
    HWND previous = m_active;
    if (!previous || !exists(previous))
        return;
    if (send(previous, WM_NCACTIVATE, 0, 0) == 0 || !exists(previous))
        return;
    send(previous, WM_ACTIVATE, WA_INACTIVE, 0);
    if (exists(previous))
        send(previous, WM_ACTIVATEAPP, 0, 0);
    if (m_active == previous)
        m_active = 0;
    m_active_before_focus_loss = previous;
}

void WindowManager::regain_activation() {
    if (const Window* w = find(m_active_before_focus_loss); w && w->visible && !m_active)
        activate(m_active_before_focus_loss);
    m_active_before_focus_loss = 0;
}

HWND WindowManager::window_to_close() const {
    HWND target = m_active ? m_active : m_active_before_focus_loss;
    return target && exists(target) ? target : 0;
}

void WindowManager::invalidate(HWND handle, bool erase) {
    if (Window* window = find(handle)) {
        window->needs_paint = true;
        window->frame_pending = true;
        window->erase_pending = window->erase_pending || erase;
    }
}

void WindowManager::invalidate_tree(HWND handle, bool erase) {
    invalidate(handle, erase);
    for (HWND child : children_of(handle)) invalidate_tree(child, erase);
}

bool WindowManager::destroy_window(HWND handle) {
    Window* window = find(handle);
    if (!window || window->destroying)
        return false;
    window->destroying = true;
    // Owned windows go first, as they cannot outlive their owner.
    std::vector<HWND> dependants;
    for (HWND other : stacking())
        if (const Window* w = find(other); w && w->owner == handle)
            dependants.push_back(other);
    for (HWND other : dependants) destroy_window(other);
    if (window->visible)
        take_off_screen(*window);
    else if (m_active == handle)
        activate_next(handle);
    if (m_focus == handle || is_descendant(m_focus, handle))
        m_focus = 0;
    if (m_capture == handle)
        m_capture = 0;
    send(handle, WM_DESTROY, 0, 0);
    // Children are destroyed after their parent hears of it, and before it is gone.
    for (HWND child : children_of(handle)) destroy_window(child);
    send(handle, WM_NCDESTROY, 0, 0);
    remove(handle);
    release_window_resources(handle);
    return true;
}

}  // namespace win16::detail
