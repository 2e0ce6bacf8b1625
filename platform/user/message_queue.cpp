// The message queue.
//
// Sections: messages; input; the cursor.
#include "user/message_queue.h"

#include <algorithm>

#include "kernel/ansi_case.h"
#include "user/screen_changes.h"
#include "user/timers.h"
#include "user/window_manager.h"

namespace win16::detail {

namespace {
constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr uint32_t kDoubleClickMs = 500;  // the system's double-click time
constexpr int kDoubleClickDistance = 2;   // half the double-click rectangle, in pixels
constexpr int kWheelLines = 3;            // lines a notch of the mouse wheel scrolls
// A due timer lets what changed be shown first once the last present is this old, so that
// with ticks up to 10 ms long no frame waits more than 20 ms.
constexpr uint32_t kPresentBeforeTimerMs = 10;

bool is_client_mouse_message(UINT message) {
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}
// The frame's forms of the client mouse messages, in the same order.
bool is_frame_mouse_message(UINT message) {
    return message >= WM_NCMOUSEMOVE &&
           message <= WM_NCMOUSEMOVE + (WM_MBUTTONDBLCLK - WM_MOUSEMOVE);
}
bool is_mouse_message(UINT message) {
    return is_client_mouse_message(message) || is_frame_mouse_message(message);
}
bool is_input_message(UINT message) {
    return is_mouse_message(message) || (message >= WM_KEYDOWN && message <= WM_SYSCHAR);
}
}  // namespace

MessageQueue::MessageQueue(Display& display, Clock& clock, WindowManager& windows,
                           TimerTable& timers, ScreenChanges& screen)
    : m_display(display), m_clock(clock), m_windows(windows), m_timers(timers), m_screen(screen) {
    take_pointer_position();
}

// --- Messages --------------------------------------------------------------------------------

UINT MessageQueue::register_message(const std::string& text) {
    if (text.empty())
        return 0;
    auto key = ansi_lower_text(text);
    auto found = m_registered.find(key);
    if (found != m_registered.end())
        return found->second;
    if (m_registered.size() >= 0x3FFF)
        return 0;
    auto number = static_cast<UINT>(kFirstRegisteredMessage + m_registered.size());
    m_registered.emplace(key, number);
    return number;
}

MSG MessageQueue::make_msg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
    return MSG{window, message, wParam, lParam, m_clock.now(), m_cursor};
}

void MessageQueue::post(const MSG& msg) {
    m_posted.push_back(msg);
}

void MessageQueue::post_quit(int code) {
    m_quit = true;
    m_quit_code = code;
}

bool MessageQueue::take_posted(MSG& msg, HWND filter, UINT first, UINT last, bool remove) {
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (filter && it->hwnd != filter)
            continue;
        if ((first || last) && (it->message < first || it->message > last))
            continue;
        msg = *it;
        if (remove)
            m_posted.erase(it);
        if (remove && is_mouse_message(msg.message) && m_windows.exists(msg.hwnd)) {
            WORD hit =
                is_frame_mouse_message(msg.message) ? msg.wParam : static_cast<WORD>(HTCLIENT);
            UINT client_form = is_frame_mouse_message(msg.message)
                                   ? static_cast<UINT>(msg.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE)
                                   : msg.message;
            m_windows.send(msg.hwnd, WM_SETCURSOR, msg.hwnd, MAKELPARAM(hit, client_form));
        }
        return true;
    }
    return false;
}

bool MessageQueue::make_paint(MSG& msg, HWND filter) {
    auto window = m_windows.next_to_paint();
    if (!window || (filter && *window != filter))
        return false;
    // The frame and caption are drawn first, then the client area is asked for.
    if (Window* w = m_windows.find(*window); w && w->frame_pending) {
        w->frame_pending = false;
        m_windows.send(*window, WM_NCPAINT, 0, 0);
        if (!m_windows.exists(*window))
            return false;
    }
    msg = make_msg(*window, WM_PAINT, 0, 0);
    return true;
}

bool MessageQueue::make_timer(MSG& msg, HWND filter, bool remove) {
    if (!remove)
        return false;
    auto timer = m_timers.take_due(m_clock.now());
    if (!timer)
        return false;
    if (filter && timer->window != filter)
        return false;
    // lParam says whether a call-back takes the tick; DispatchMessage finds it by the timer.
    msg = make_msg(timer->window, WM_TIMER, timer->id, timer->procedure ? 1 : 0);
    return true;
}

bool MessageQueue::get_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove,
                               bool wait) {
    for (;;) {
        pump_input();
        if (take_posted(msg, filter, first, last, remove)) {
            if (remove)
                m_last_message_position = msg.pt;
            return true;
        }
        if (m_quit) {
            msg = make_msg(0, WM_QUIT, static_cast<WPARAM>(m_quit_code), 0);
            if (remove)
                m_quit = false;
            return true;
        }
        // GetMessagePos answers for the message being handled, whatever made it.
        if (make_paint(msg, filter)) {
            if (remove)
                m_last_message_position = msg.pt;
            return true;
        }
        // A frame is never withheld behind ticks that cost more than their period, which keep
        // a timer always due.
        if (remove && m_screen.has_changes() &&
            !tick_before(m_clock.now(), m_last_present + kPresentBeforeTimerMs))
            present_changes();
        if (make_timer(msg, filter, remove)) {
            m_last_message_position = msg.pt;
            return true;
        }
        present_changes();
        if (!wait)
            return false;
        m_display.wait_for_input(m_clock, m_timers.next_due());
    }
}

void MessageQueue::present_changes() {
    m_last_present = m_clock.now();
    // The display's windows are where the pixels go, so they are placed first.
    if (m_display.shows_top_levels())
        report_top_levels();
    m_screen.present();
}

void MessageQueue::report_top_levels() {
    std::vector<TopLevelWindow> now = m_windows.shown_top_levels();
    if (now == m_reported_top_levels)
        return;
    m_reported_top_levels = std::move(now);
    m_display.top_levels_changed(m_reported_top_levels);
}

LRESULT MessageQueue::dispatch(const MSG& msg) {
    LRESULT result = 0;
    if (msg.message == WM_TIMER && msg.lParam != 0) {
        if (const Timer* timer = m_timers.find(msg.hwnd, msg.wParam); timer && timer->procedure)
            timer->procedure(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
    } else if (msg.hwnd) {
        result = m_windows.send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    if (m_dispatch_observer)
        m_dispatch_observer(msg);
    return result;
}

// --- Input -----------------------------------------------------------------------------------

void MessageQueue::pump_input() {
    // Input is taken from the display one event at a time, when the queue holds no input
    // message yet, so that the key and button state always matches the message being read.
    bool queued_input = std::any_of(m_posted.begin(), m_posted.end(),
                                    [](const MSG& m) { return is_input_message(m.message); });
    if (queued_input)
        return;
    if (auto event = m_display.poll_input(m_clock))
        post_input(*event);
}

WPARAM MessageQueue::mouse_key_flags() const {
    WPARAM flags = 0;
    if (m_buttons[0])
        flags |= MK_LBUTTON;
    if (m_buttons[1])
        flags |= MK_RBUTTON;
    if (m_buttons[2])
        flags |= MK_MBUTTON;
    if (m_shift)
        flags |= MK_SHIFT;
    if (m_control)
        flags |= MK_CONTROL;
    return flags;
}

void MessageQueue::post_mouse_move() {
    route_mouse(WM_MOUSEMOVE);
}

void MessageQueue::route_mouse(UINT message) {
    HWND target = m_windows.capture() && m_windows.exists(m_windows.capture())
                      ? m_windows.capture()
                      : m_windows.window_at(m_cursor.x, m_cursor.y);
    if (!target)
        return;
    // A disabled window, or one inside a disabled window, takes no mouse input.
    if (!m_windows.accepts_input(target))
        return;
    const Window* window = m_windows.find(target);
    const bool pressed = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
                         message == WM_MBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    if (pressed) {
        HWND top = m_windows.top_level_of(target);
        if (top != m_windows.active())
            m_windows.activate(top);
        if (!m_windows.exists(target))
            return;
    }
    const Rect client = window->client_rect();
    if (!m_windows.capture() && !client.contains(m_cursor.x, m_cursor.y)) {
        // On the frame or the caption: the non-client form of the message, at screen
        // coordinates, with where the point hit.
        LPARAM where = MAKELPARAM(static_cast<WORD>(m_cursor.x), static_cast<WORD>(m_cursor.y));
        auto hit = static_cast<WPARAM>(m_windows.send(target, WM_NCHITTEST, 0, where));
        post(make_msg(target, static_cast<UINT>(message - WM_MOUSEMOVE + WM_NCMOUSEMOVE), hit,
                      where));
        return;
    }
    auto x = static_cast<WORD>(m_cursor.x - client.left);
    auto y = static_cast<WORD>(m_cursor.y - client.top);
    post(make_msg(target, message, mouse_key_flags(), MAKELPARAM(x, y)));
}

void MessageQueue::post_input(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    switch (event.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp: {
            bool down = event.kind == Kind::KeyDown;
            if (event.virtual_key == VK_SHIFT)
                m_shift = down;
            if (event.virtual_key == VK_CONTROL)
                m_control = down;
            bool alt_before = m_alt;
            if (event.virtual_key == VK_MENU)
                m_alt = down;
            if (down)
                m_key_chars[event.virtual_key] = event.character;
            if (down)
                m_keys_down.insert(event.virtual_key);
            else
                m_keys_down.erase(event.virtual_key);
            HWND target = m_windows.focus() ? m_windows.focus() : m_windows.active();
            if (!target)
                return;
            // Ctrl+Esc is the system's own key: the active window is asked for the task list.
            if (down && event.virtual_key == VK_ESCAPE && m_control && !m_alt) {
                if (m_windows.active())
                    post(make_msg(m_windows.active(), WM_SYSCOMMAND, SC_TASKLIST, 0));
                return;
            }
            bool system = (m_alt || (!down && alt_before)) && !m_control;
            UINT message =
                down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            // Repeat count 1; the context bit for Alt; the previous-state and transition bits
            // for a release.
            DWORD lparam = 1;
            if (m_alt)
                lparam |= 1u << 29;
            if (!down)
                lparam |= (1u << 30) | (1u << 31);
            post(make_msg(target, message, event.virtual_key, static_cast<LPARAM>(lparam)));
            return;
        }
        case Kind::MouseMove:
            set_cursor_pos(event.x, event.y);
            return;
        case Kind::FocusLost:
            m_windows.lose_activation();
            return;
        case Kind::CloseRequest:
            // As the system menu's Close: a dialog takes it for Cancel. A window that lost the
            // activation to another application is still the one the user means.
            if (HWND target = m_windows.window_to_close())
                post(make_msg(target, WM_SYSCOMMAND, SC_CLOSE, 0));
            return;
        case Kind::FocusGained:
            m_windows.regain_activation();
            return;
        case Kind::WindowMoved:
            // The window system has moved the display's window: the platform's follows, so
            // that what is drawn lands where the window is.
            if (const Window* window = m_windows.find(event.window); window && !window->is_child())
                m_windows.move_window(
                    event.window,
                    window->rect.offset(event.x - window->rect.left, event.y - window->rect.top));
            return;
        case Kind::Wheel:
            set_cursor_pos(event.x, event.y);
            scroll_by_wheel(event.wheel);
            return;
        case Kind::ButtonDown:
        case Kind::ButtonUp: {
            set_cursor_pos(event.x, event.y);
            int button = std::clamp(event.button, 0, 2);
            bool down = event.kind == Kind::ButtonDown;
            m_buttons[button] = down;
            static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            UINT message = down ? kDown[button] : static_cast<UINT>(kDown[button] + 1);
            if (down) {
                HWND target = m_windows.window_at(m_cursor.x, m_cursor.y);
                HWND capture = m_windows.capture();
                const Window* window = m_windows.find(capture ? capture : target);
                uint32_t now = m_clock.now();
                bool close_in_time =
                    m_last_click.button == button && now - m_last_click.time <= kDoubleClickMs;
                bool close_in_space =
                    std::abs(m_last_click.where.x - m_cursor.x) <= kDoubleClickDistance &&
                    std::abs(m_last_click.where.y - m_cursor.y) <= kDoubleClickDistance;
                if (window && close_in_time && close_in_space &&
                    (window->window_class->style & CS_DBLCLKS)) {
                    message = static_cast<UINT>(kDown[button] + 2);
                    m_last_click = Click{};
                } else {
                    m_last_click = Click{now, m_cursor, button};
                }
            }
            route_mouse(message);
            return;
        }
    }
}

void MessageQueue::scroll_by_wheel(int notches) {
    // The scroll bar is the one under the pointer, else the first vertical one among the
    // children of the window under it or of the nearest window above that has one.
    const WindowClass* scroll_bar_class = m_windows.find_class("scrollbar");
    if (!scroll_bar_class || notches == 0)
        return;
    auto usable = [&](HWND handle) {
        const Window* window = m_windows.find(handle);
        return window && window->window_class == scroll_bar_class && (window->style & SBS_VERT) &&
               window->visible && window->is_enabled() && !window->destroying;
    };
    HWND bar = 0;
    for (HWND at = m_windows.window_at(m_cursor.x, m_cursor.y); at && !bar;) {
        if (usable(at)) {
            bar = at;
            break;
        }
        for (HWND child : m_windows.children_of(at))
            if (usable(child)) {
                bar = child;
                break;
            }
        const Window* window = m_windows.find(at);
        at = window ? window->parent : 0;
    }
    const Window* window = m_windows.find(bar);
    if (!window || !window->parent)
        return;
    const WPARAM code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int line = 0; line < kWheelLines * std::abs(notches); ++line)
        post(make_msg(window->parent, WM_VSCROLL, code, MAKELPARAM(0, bar)));
    post(make_msg(window->parent, WM_VSCROLL, SB_ENDSCROLL, MAKELPARAM(0, bar)));
}

void MessageQueue::take_pointer_position() {
    const Surface& screen = m_display.screen();
    ScreenPoint where = m_display.pointer_position();
    m_cursor =
        POINT{static_cast<int16_t>(std::clamp(where.x, 0, std::max(screen.width() - 1, 0))),
              static_cast<int16_t>(std::clamp(where.y, 0, std::max(screen.height() - 1, 0)))};
}

bool MessageQueue::key_down(int virtual_key) const {
    switch (virtual_key) {
        case VK_SHIFT:
            return m_shift;
        case VK_CONTROL:
            return m_control;
        case VK_MENU:
            return m_alt;
        case VK_LBUTTON:
            return m_buttons[0];
        case VK_RBUTTON:
            return m_buttons[1];
        case VK_MBUTTON:
            return m_buttons[2];
        default:
            return m_keys_down.count(static_cast<WPARAM>(virtual_key)) > 0;
    }
}

char MessageQueue::character_of(WPARAM virtual_key) const {
    auto found = m_key_chars.find(virtual_key);
    return found == m_key_chars.end() ? 0 : found->second;
}

// --- Cursor ----------------------------------------------------------------------------------

void MessageQueue::set_cursor_pos(int x, int y) {
    const Surface& screen = m_display.screen();
    auto clamped_x = static_cast<int16_t>(std::clamp(x, 0, std::max(screen.width() - 1, 0)));
    auto clamped_y = static_cast<int16_t>(std::clamp(y, 0, std::max(screen.height() - 1, 0)));
    m_cursor = POINT{clamped_x, clamped_y};
    m_display.move_pointer(clamped_x, clamped_y);
    post_mouse_move();
}

HCURSOR MessageQueue::set_cursor(HCURSOR cursor) {
    HCURSOR previous = m_current_cursor;
    m_current_cursor = cursor;
    m_display.show_pointer(cursor != 0);
    return previous;
}

void MessageQueue::pointer_area_changed(const Rect& area) {
    if (area.contains(m_cursor.x, m_cursor.y))
        post_mouse_move();
}

}  // namespace win16::detail
