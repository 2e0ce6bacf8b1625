// The platform instance: instances and modules, the message queue and GetMessage, windows,
// activation and focus, the cursor, and the record of what changed on the screen.
//
// Sections: instances and modules; the message queue; input; windows; cursor; changes.
#include "platform.h"

#include <algorithm>
#include <stdexcept>

namespace win16::detail {

namespace {
Platform* g_platform = nullptr;

constexpr HINSTANCE kFirstInstance = 0x1000;
constexpr HMODULE kFirstModule = 0x1800;
constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr uint32_t kDoubleClickMs = 500;    // the system's double-click time
constexpr int kDoubleClickDistance = 2;     // half the double-click rectangle, in pixels
constexpr size_t kMaxChangedRects = 32;     // beyond this, changes merge into one rectangle
constexpr UINT kHitClient = 1;              // HTCLIENT, the hit-test code of WM_SETCURSOR

bool is_mouse_message(UINT message) {
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}
bool is_input_message(UINT message) {
    return is_mouse_message(message) || (message >= WM_KEYDOWN && message <= WM_SYSCHAR);
}
}  // namespace

Platform::Platform(std::unique_ptr<Display> display, std::unique_ptr<Clock> clock)
    : m_display(std::move(display)), m_clock(std::move(clock)) {
    if (g_platform) throw std::logic_error("a platform is already installed");
    g_platform = this;
}

Platform::~Platform() { g_platform = nullptr; }

Platform& Platform::current() {
    if (!g_platform) throw std::logic_error("the program called the platform before it started");
    return *g_platform;
}

bool Platform::installed() { return g_platform != nullptr; }

// --- Instances and modules -------------------------------------------------------------------

HINSTANCE Platform::add_instance(const RESOURCEMODULE& resources) {
    auto handle = static_cast<HINSTANCE>(kFirstInstance + 2 * m_instances.size());
    m_instances.emplace(handle, resources);
    return handle;
}

const RESOURCEMODULE* Platform::resources_of(HINSTANCE instance) const {
    auto found = m_instances.find(instance);
    return found == m_instances.end() ? nullptr : &found->second;
}

HMODULE Platform::add_module(std::map<std::string, FARPROC> exports) {
    auto handle = static_cast<HMODULE>(kFirstModule + 2 * m_modules.size());
    m_modules.emplace(handle, std::move(exports));
    return handle;
}

FARPROC Platform::find_export(HMODULE module, const std::string& name) const {
    auto found = m_modules.find(module);
    if (found == m_modules.end()) return nullptr;
    auto entry = found->second.find(name);
    return entry == found->second.end() ? nullptr : entry->second;
}

UINT Platform::register_message(const std::string& text) {
    if (text.empty()) return 0;
    auto key = lower_ascii(text);
    auto found = m_registered.find(key);
    if (found != m_registered.end()) return found->second;
    if (m_registered.size() >= 0x3FFF) return 0;
    auto number = static_cast<UINT>(kFirstRegisteredMessage + m_registered.size());
    m_registered.emplace(key, number);
    return number;
}

// --- The message queue -----------------------------------------------------------------------

MSG Platform::make_msg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
    return MSG{window, message, wParam, lParam, m_clock->now(), m_cursor};
}

void Platform::post(const MSG& msg) { m_posted.push_back(msg); }

void Platform::post_quit(int code) {
    m_quit = true;
    m_quit_code = code;
}

bool Platform::take_posted(MSG& msg, HWND filter, UINT first, UINT last, bool remove) {
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (filter && it->hwnd != filter) continue;
        if ((first || last) && (it->message < first || it->message > last)) continue;
        msg = *it;
        if (remove) m_posted.erase(it);
        if (remove && is_mouse_message(msg.message) && m_windows.exists(msg.hwnd))
            send(msg.hwnd, WM_SETCURSOR, msg.hwnd, MAKELPARAM(kHitClient, msg.message));
        return true;
    }
    return false;
}

bool Platform::make_paint(MSG& msg, HWND filter) {
    auto window = m_windows.next_to_paint();
    if (!window || (filter && *window != filter)) return false;
    msg = make_msg(*window, WM_PAINT, 0, 0);
    return true;
}

bool Platform::make_timer(MSG& msg, HWND filter, bool remove) {
    if (!remove) return false;
    auto timer = m_timers.take_due(m_clock->now());
    if (!timer) return false;
    if (filter && timer->window != filter) return false;
    // lParam says whether a call-back takes the tick; DispatchMessage finds it by the timer.
    msg = make_msg(timer->window, WM_TIMER, timer->id, timer->procedure ? 1 : 0);
    return true;
}

bool Platform::get_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove, bool wait) {
    for (;;) {
        pump_input();
        if (take_posted(msg, filter, first, last, remove)) return true;
        if (m_quit) {
            msg = make_msg(0, WM_QUIT, static_cast<WPARAM>(m_quit_code), 0);
            if (remove) m_quit = false;
            return true;
        }
        if (make_paint(msg, filter)) return true;
        if (make_timer(msg, filter, remove)) return true;
        present_changes();
        if (!wait) return false;
        m_display->wait_for_input(*m_clock, m_timers.next_due());
    }
}

LRESULT Platform::send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* target = m_windows.find(window);
    if (!target || !target->window_class->procedure) return 0;
    return target->window_class->procedure(window, message, wParam, lParam);
}

LRESULT Platform::dispatch(const MSG& msg) {
    LRESULT result = 0;
    if (msg.message == WM_TIMER && msg.lParam != 0) {
        if (const Timer* timer = m_timers.find(msg.hwnd, msg.wParam); timer && timer->procedure)
            timer->procedure(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
    } else if (msg.hwnd) {
        result = send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    if (m_dispatch_observer) m_dispatch_observer(msg);
    return result;
}

// --- Input -----------------------------------------------------------------------------------

void Platform::pump_input() {
    // Input is taken from the display one event at a time, when the queue holds no input
    // message yet, so that the key and button state always matches the message being read.
    bool queued_input = std::any_of(m_posted.begin(), m_posted.end(),
                                    [](const MSG& m) { return is_input_message(m.message); });
    if (queued_input) return;
    if (auto event = m_display->poll_input(*m_clock)) post_input(*event);
}

WPARAM Platform::mouse_key_flags() const {
    WPARAM flags = 0;
    if (m_buttons[0]) flags |= MK_LBUTTON;
    if (m_buttons[1]) flags |= MK_RBUTTON;
    if (m_buttons[2]) flags |= MK_MBUTTON;
    if (m_shift) flags |= MK_SHIFT;
    if (m_control) flags |= MK_CONTROL;
    return flags;
}

void Platform::post_mouse_move() {
    HWND target = m_windows.window_at(m_cursor.x, m_cursor.y);
    if (!target) return;
    const Window* window = m_windows.find(target);
    auto x = static_cast<WORD>(m_cursor.x - window->rect.left);
    auto y = static_cast<WORD>(m_cursor.y - window->rect.top);
    post(make_msg(target, WM_MOUSEMOVE, mouse_key_flags(), MAKELPARAM(x, y)));
}

void Platform::post_input(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    switch (event.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp: {
            bool down = event.kind == Kind::KeyDown;
            if (event.virtual_key == VK_SHIFT) m_shift = down;
            if (event.virtual_key == VK_CONTROL) m_control = down;
            bool alt_before = m_alt;
            if (event.virtual_key == VK_MENU) m_alt = down;
            if (down) m_key_chars[event.virtual_key] = event.character;
            HWND target = m_windows.focus ? m_windows.focus : m_windows.active;
            if (!target) return;
            bool system = (m_alt || (!down && alt_before)) && !m_control;
            UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                : (system ? WM_SYSKEYUP : WM_KEYUP);
            // Repeat count 1; the context bit for Alt; the previous-state and transition bits
            // for a release.
            DWORD lparam = 1;
            if (m_alt) lparam |= 1u << 29;
            if (!down) lparam |= (1u << 30) | (1u << 31);
            post(make_msg(target, message, event.virtual_key, static_cast<LPARAM>(lparam)));
            return;
        }
        case Kind::MouseMove:
            set_cursor_pos(event.x, event.y);
            return;
        case Kind::ButtonDown:
        case Kind::ButtonUp: {
            set_cursor_pos(event.x, event.y);
            int button = std::clamp(event.button, 0, 2);
            bool down = event.kind == Kind::ButtonDown;
            m_buttons[button] = down;
            HWND target = m_windows.window_at(m_cursor.x, m_cursor.y);
            if (!target) return;
            const Window* window = m_windows.find(target);
            static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            UINT message = down ? kDown[button] : static_cast<UINT>(kDown[button] + 1);
            if (down) {
                uint32_t now = m_clock->now();
                bool close_in_time = m_last_click.button == button &&
                                     now - m_last_click.time <= kDoubleClickMs;
                bool close_in_space = std::abs(m_last_click.where.x - m_cursor.x) <=
                                          kDoubleClickDistance &&
                                      std::abs(m_last_click.where.y - m_cursor.y) <=
                                          kDoubleClickDistance;
                if (close_in_time && close_in_space &&
                    (window->window_class->style & CS_DBLCLKS)) {
                    message = static_cast<UINT>(kDown[button] + 2);
                    m_last_click = Click{};
                } else {
                    m_last_click = Click{now, m_cursor, button};
                }
            }
            auto x = static_cast<WORD>(m_cursor.x - window->rect.left);
            auto y = static_cast<WORD>(m_cursor.y - window->rect.top);
            post(make_msg(target, message, mouse_key_flags(), MAKELPARAM(x, y)));
            return;
        }
    }
}

char Platform::character_of(WPARAM virtual_key) const {
    auto found = m_key_chars.find(virtual_key);
    return found == m_key_chars.end() ? 0 : found->second;
}

// --- Windows ---------------------------------------------------------------------------------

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
        x += parent_window->rect.left;
        y += parent_window->rect.top;
    } else {
        window.owner = m_windows.exists(parent) ? parent : 0;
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

void Platform::show_window(HWND handle, bool show) {
    Window* window = m_windows.find(handle);
    if (!window || window->visible == show) return;
    send(handle, WM_SHOWWINDOW, show ? 1 : 0, 0);
    window = m_windows.find(handle);
    if (!window) return;
    window->visible = show;
    m_windows.layout_changed();
    if (show) {
        invalidate(handle, true);
        if (!window->is_child()) activate(handle);
    } else if (m_windows.active == handle) {
        activate(0);
    }
    // The window under the cursor changed: the system tells it with a mouse movement.
    if (window->rect.contains(m_cursor.x, m_cursor.y)) post_mouse_move();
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
    if (!previous) send(handle, WM_ACTIVATEAPP, 1, 0);
    send(handle, WM_NCACTIVATE, 1, 0);
    send(handle, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(previous, 0));
}

HWND Platform::set_focus(HWND handle) {
    HWND previous = m_windows.focus;
    if (handle && !m_windows.exists(handle)) return 0;
    if (previous == handle) return previous;
    m_windows.focus = handle;
    if (previous && m_windows.exists(previous)) send(previous, WM_KILLFOCUS, handle, 0);
    if (handle) send(handle, WM_SETFOCUS, previous, 0);
    return previous;
}

void Platform::invalidate(HWND handle, bool erase) {
    if (Window* window = m_windows.find(handle)) {
        window->needs_paint = true;
        window->erase_pending = window->erase_pending || erase;
    }
}

bool Platform::destroy_window(HWND handle) {
    Window* window = m_windows.find(handle);
    if (!window || window->destroying) return false;
    window->destroying = true;
    // Owned windows and children go first, as they cannot outlive their owner.
    std::vector<HWND> dependants;
    for (HWND other : m_windows.stacking())
        if (const Window* w = m_windows.find(other); w && w->owner == handle) dependants.push_back(other);
    for (HWND other : dependants) destroy_window(other);
    if (window->visible) {
        window->visible = false;
        m_windows.layout_changed();
    }
    if (m_windows.active == handle) {
        HWND next = 0;
        for (HWND other : m_windows.stacking()) {
            const Window* w = m_windows.find(other);
            if (other != handle && w->visible && !w->destroying) {
                next = other;
                break;
            }
        }
        m_windows.active = 0;
        if (next) activate(next);
    }
    if (m_windows.focus == handle) m_windows.focus = 0;
    send(handle, WM_DESTROY, 0, 0);
    send(handle, WM_NCDESTROY, 0, 0);
    m_timers.kill_all(handle);
    m_windows.remove(handle);
    return true;
}

// --- Cursor ----------------------------------------------------------------------------------

void Platform::set_cursor_pos(int x, int y) {
    const Surface& screen = m_display->screen();
    auto clamped_x = static_cast<int16_t>(std::clamp(x, 0, std::max(screen.width() - 1, 0)));
    auto clamped_y = static_cast<int16_t>(std::clamp(y, 0, std::max(screen.height() - 1, 0)));
    m_cursor = POINT{clamped_x, clamped_y};
    m_display->move_pointer(clamped_x, clamped_y);
    post_mouse_move();
}

HCURSOR Platform::set_cursor(HCURSOR cursor) {
    HCURSOR previous = m_current_cursor;
    m_current_cursor = cursor;
    m_display->show_pointer(cursor != 0);
    return previous;
}

// --- Changes ---------------------------------------------------------------------------------

void Platform::mark_changed(const Rect& area) {
    if (area.empty()) return;
    Rect merged = area;
    // Merge with every rectangle it overlaps, so the list stays short and disjoint.
    for (auto it = m_changed.begin(); it != m_changed.end();) {
        if (!it->intersect(merged).empty()) {
            merged = Rect{std::min(merged.left, it->left), std::min(merged.top, it->top),
                          std::max(merged.right, it->right), std::max(merged.bottom, it->bottom)};
            it = m_changed.erase(it);
        } else {
            ++it;
        }
    }
    m_changed.push_back(merged);
    if (m_changed.size() > kMaxChangedRects) {
        Rect all = m_changed.front();
        for (const Rect& r : m_changed)
            all = Rect{std::min(all.left, r.left), std::min(all.top, r.top),
                       std::max(all.right, r.right), std::max(all.bottom, r.bottom)};
        m_changed.assign(1, all);
    }
}

void Platform::present_changes() {
    if (m_changed.empty()) return;
    m_display->present(m_changed);
    m_changed.clear();
}

}  // namespace win16::detail
