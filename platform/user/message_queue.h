// The message queue: posted messages, the input the display delivers with the state it leaves
// (keys, buttons, cursor, clicks) and the window each input goes to, and GetMessage, which turns
// input, paint requests and timers into messages, presents what changed, and waits.
#pragma once

#include <win16.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "display/display.h"

namespace win16::detail {

class ScreenChanges;
class TimerTable;
class WindowManager;

class MessageQueue {
  public:
    MessageQueue(Display& display, Clock& clock, WindowManager& windows, TimerTable& timers,
                 ScreenChanges& screen);
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // --- Messages ----------------------------------------------------------------------------
    // A message stamped with the time and the cursor position of now.
    MSG make_msg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;
    void post(const MSG& msg);
    bool get_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove, bool wait);
    LRESULT dispatch(const MSG& msg);
    void post_quit(int code);
    // Message numbers from 0xC000 up, one for each text without regard to case; 0 when full.
    UINT register_message(const std::string& text);

    // The host hears of every message dispatched, after its window procedure returned.
    void set_dispatch_observer(std::function<void(const MSG&)> observer) {
        m_dispatch_observer = std::move(observer);
    }

    // --- Input state and the cursor ----------------------------------------------------------
    POINT cursor() const { return m_cursor; }
    // Where the cursor was when the last message was taken from the queue.
    POINT last_message_position() const { return m_last_message_position; }
    bool key_down(int virtual_key) const;
    // The character that the last press of a key typed, for TranslateMessage.
    char character_of(WPARAM virtual_key) const;
    void set_cursor_pos(int x, int y);
    HCURSOR set_cursor(HCURSOR cursor);
    HCURSOR current_cursor() const { return m_current_cursor; }
    // A window was shown or hidden over `area`: when the cursor is there, the window under it
    // hears with a mouse movement.
    void pointer_area_changed(const Rect& area);

  private:
    void pump_input();
    void post_input(const InputEvent& event);
    void post_mouse_move();
    // Posts a mouse message to the window under the cursor (or the capture), in its client
    // coordinates, or its non-client form when the cursor is on the frame.
    void route_mouse(UINT message);
    void take_pointer_position();
    // Posts the scroll messages of a turn of the mouse wheel (InputEvent::Kind::Wheel).
    void scroll_by_wheel(int notches);
    bool take_posted(MSG& msg, HWND filter, UINT first, UINT last, bool remove);
    bool make_paint(MSG& msg, HWND filter);
    bool make_timer(MSG& msg, HWND filter, bool remove);
    void present_changes();
    // Tells a display that shows each top-level window on its own what changed of them.
    void report_top_levels();
    WPARAM mouse_key_flags() const;

    Display& m_display;
    Clock& m_clock;
    WindowManager& m_windows;
    TimerTable& m_timers;
    ScreenChanges& m_screen;

    uint32_t m_last_present = 0;
    std::deque<MSG> m_posted;
    bool m_quit = false;
    int m_quit_code = 0;
    std::map<std::string, UINT> m_registered;  // by the lower-case form of the text

    POINT m_cursor{0, 0};
    POINT m_last_message_position{0, 0};
    HCURSOR m_current_cursor = 0;
    bool m_buttons[3] = {false, false, false};
    bool m_shift = false, m_control = false, m_alt = false;
    struct Click {
        uint32_t time = 0;
        POINT where{0, 0};
        int button = -1;
    } m_last_click;
    std::map<WPARAM, char> m_key_chars;
    std::set<WPARAM> m_keys_down;
    std::function<void(const MSG&)> m_dispatch_observer;
    std::vector<TopLevelWindow> m_reported_top_levels;
};

}  // namespace win16::detail
