// The one platform instance that the API functions reach: the display and clock it runs on,
// and the window manager, message queue, timers, GDI objects and modules of the program.
//
// Flow of control: a host makes a Platform over a display and a clock and installs it; the
// program's calls reach it through win16.h; GetMessage is where the platform turns input, paint
// requests and timers into messages, presents what changed, and waits.
#pragma once

#include <win16.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "display/display.h"
#include "gdi/gdi_objects.h"
#include "kernel/far_pointers.h"
#include "user/hooks.h"
#include "user/dialogs/dialog_manager.h"
#include "user/menus.h"
#include "user/timers.h"
#include "user/window_manager.h"

namespace win16::detail {

class Platform {
public:
    Platform(std::unique_ptr<Display> display, std::unique_ptr<Clock> clock);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The installed instance; a call of the API without one is a fault of the host.
    static Platform& current();
    static bool installed();

    Display& display() { return *m_display; }
    Clock& clock() { return *m_clock; }
    Surface& screen() { return m_display->screen(); }
    WindowManager& windows() { return m_windows; }
    TimerTable& timers() { return m_timers; }
    GdiTable& gdi() { return m_gdi; }
    MessageFilterHooks& hooks() { return m_hooks; }
    FarPointerTable& far_pointers() { return m_far_pointers; }
    MenuTable& menus() { return m_menus; }
    DialogTable& dialogs() { return m_dialogs; }

    // --- Instances and modules ---------------------------------------------------------------
    HINSTANCE add_instance(const RESOURCEMODULE& resources);
    const RESOURCEMODULE* resources_of(HINSTANCE instance) const;
    // A module the program can reach with GetProcAddress, such as the pen extension.
    HMODULE add_module(std::map<std::string, FARPROC> exports);
    FARPROC find_export(HMODULE module, const std::string& name) const;
    HMODULE pen_module = 0;
    int live_proc_instances = 0;

    UINT register_message(const std::string& text);

    // --- Messages ----------------------------------------------------------------------------
    void post(const MSG& msg);
    bool get_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove, bool wait);
    LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT dispatch(const MSG& msg);
    void post_quit(int code);

    // The host hears of every message dispatched, after its window procedure returned.
    void set_dispatch_observer(std::function<void(const MSG&)> observer) {
        m_dispatch_observer = std::move(observer);
    }

    // --- Windows -----------------------------------------------------------------------------
    HWND create_window(DWORD ex_style, const std::string& class_name, const std::string& title,
                       DWORD style, int x, int y, int width, int height, HWND parent, UINT id,
                       HINSTANCE instance);
    bool destroy_window(HWND handle);
    // A top-level window that is shown takes the activation, unless told otherwise.
    void show_window(HWND handle, bool show, bool activate_it = true);
    void move_window(HWND handle, const Rect& to_rect);
    // Returns whether the window was disabled before.
    bool enable_window(HWND handle, bool enable);
    void activate(HWND handle);
    HWND set_focus(HWND handle);
    void invalidate(HWND handle, bool erase);
    // The window and all its children.
    void invalidate_tree(HWND handle, bool erase);

    // Mouse capture: every mouse message goes to this window while it is set.
    HWND capture() const { return m_capture; }
    HWND set_capture(HWND handle) { return std::exchange(m_capture, handle); }

    // Pieces of the platform that keep state per window hear when a window goes.
    void on_window_destroyed(std::function<void(HWND)> listener) {
        m_destroy_listeners.push_back(std::move(listener));
    }
    // The host hears when a window is shown (after it is on the screen), as a display that
    // names its window after the program's may want to.
    void on_window_shown(std::function<void(HWND)> listener) {
        m_show_listeners.push_back(std::move(listener));
    }

    // --- Cursor ------------------------------------------------------------------------------
    POINT cursor() const { return m_cursor; }
    // Where the cursor was when the last message was taken from the queue.
    POINT last_message_position() const { return m_last_message_position; }
    bool key_down(int virtual_key) const;
    void set_cursor_pos(int x, int y);
    HCURSOR set_cursor(HCURSOR cursor);
    HCURSOR current_cursor() const { return m_current_cursor; }

    // The character that the last press of a key typed, for TranslateMessage.
    char character_of(WPARAM virtual_key) const;

    // --- Drawing -----------------------------------------------------------------------------
    // Records a changed part of the screen, to be presented before the platform next waits.
    void mark_changed(const Rect& area);
    void present_changes();

private:
    void save_bits_under(Window& window);
    void uncover(Window& window);
    // Hides a window: the screen under it is made good and the activation moves on.
    void take_off_screen(Window& window);
    void activate_next(HWND leaving);
    void release_window_resources(HWND handle) {
        for (auto& listener : m_destroy_listeners) listener(handle);
    }
    void pump_input();
    void post_input(const InputEvent& event);
    void post_mouse_move();
    // Posts a mouse message to the window under the cursor (or the capture), in its client
    // coordinates, or its non-client form when the cursor is on the frame.
    void route_mouse(UINT message);
    void take_pointer_position();
    void lose_activation();
    bool take_posted(MSG& msg, HWND filter, UINT first, UINT last, bool remove);
    bool make_paint(MSG& msg, HWND filter);
    bool make_timer(MSG& msg, HWND filter, bool remove);
    MSG make_msg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;
    WPARAM mouse_key_flags() const;

    std::unique_ptr<Display> m_display;
    std::unique_ptr<Clock> m_clock;
    Surface m_desktop;  // the desktop's own picture, shown where no window lies
    WindowManager m_windows;
    TimerTable m_timers;
    GdiTable m_gdi;
    MessageFilterHooks m_hooks;
    FarPointerTable m_far_pointers;
    MenuTable m_menus;
    DialogTable m_dialogs;

    std::deque<MSG> m_posted;
    bool m_quit = false;
    int m_quit_code = 0;

    std::map<HINSTANCE, RESOURCEMODULE> m_instances;
    std::map<HMODULE, std::map<std::string, FARPROC>> m_modules;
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
    HWND m_active_before_focus_loss = 0;  // reactivated when the focus comes back
    HWND m_capture = 0;
    std::vector<std::function<void(HWND)>> m_destroy_listeners;
    std::vector<std::function<void(HWND)>> m_show_listeners;
    std::vector<Rect> m_changed;
    std::function<void(const MSG&)> m_dispatch_observer;
};

}  // namespace win16::detail
