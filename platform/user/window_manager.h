// The window manager: classes, the windows and their stacking order, activation, the focus and
// the mouse capture, what needs painting, and which window the mouse is over. It makes, shows,
// moves, enables and destroys windows, with the messages each of those sends.
//
// Sections: classes; windows and what is done to them; activation, focus and capture; what
// others hear of; the table and its questions.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "user/window.h"

namespace win16::detail {

class ScreenChanges;

class WindowManager {
  public:
    // What a window leaves behind on the screen is made good by `screen`.
    explicit WindowManager(ScreenChanges& screen) : m_screen(screen) {}
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // --- Classes -----------------------------------------------------------------------------
    // Classes are found by name without regard to letter case, as lstrcmpi compares; false when
    // the name is taken.
    bool register_class(const WindowClass& window_class);
    const WindowClass* find_class(const std::string& name) const;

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
    void invalidate(HWND handle, bool erase);
    // The window and all its children.
    void invalidate_tree(HWND handle, bool erase);
    // Calls the window's procedure at once, as SendMessage does; 0 for no such window.
    LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // --- Activation, focus and capture -------------------------------------------------------
    HWND active() const { return m_active; }
    HWND focus() const { return m_focus; }
    void activate(HWND handle);
    HWND set_focus(HWND handle);
    // A top-level window that is not shown yet may keep the focus it is given until it is
    // activated; the rule decides, and keeps the window for then, when it answers true.
    void set_focus_rule(std::function<bool(HWND top_level, HWND window)> rule) {
        m_focus_rule = std::move(rule);
    }
    // Another application took the keyboard: the active window is told it is no longer active.
    void lose_activation();
    // The keyboard came back: the window that lost the activation takes it again.
    void regain_activation();
    // The window that a request to close the display's window is meant for: the active one, or
    // the one that lost the activation to another application.
    HWND window_to_close() const;
    // Mouse capture: every mouse message goes to this window while it is set.
    HWND capture() const { return m_capture; }
    HWND set_capture(HWND handle) { return std::exchange(m_capture, handle); }

    // --- What others hear of -----------------------------------------------------------------
    // Pieces of the platform that keep state per window hear when a window goes.
    void on_window_destroyed(std::function<void(HWND)> listener) {
        m_destroy_listeners.push_back(std::move(listener));
    }
    // The host hears when a window is shown (after it is on the screen), as a display that
    // names its window after the program's may want to.
    void on_window_shown(std::function<void(HWND)> listener) {
        m_show_listeners.push_back(std::move(listener));
    }
    // Where a top-level window goes when it is shown for the first time, asked before it
    // appears; no answer leaves it where it is.
    void set_first_placement(std::function<std::optional<Rect>(const Window&)> rule) {
        m_first_placement = std::move(rule);
    }
    // Hears of the rectangle of a window that was shown or hidden: the window under the cursor
    // may have changed there.
    void on_shown_or_hidden(std::function<void(const Rect&)> listener) {
        m_shown_or_hidden = std::move(listener);
    }

    // --- The table and its questions ---------------------------------------------------------
    Window* find(HWND handle);
    const Window* find(HWND handle) const;
    bool exists(HWND handle) const { return find(handle) != nullptr; }

    // Top-level windows from the top of the stack down; topmost windows, and the windows they
    // own, stay above the rest.
    const std::vector<HWND>& stacking() const { return m_stacking; }
    // The visible part of a window's client area: inside every ancestor's client area, less
    // what visible top-level windows above it cover. Empty when the window is not shown.
    std::vector<Rect> visible_region(HWND handle) const;
    // The same for the whole window, its frame included.
    std::vector<Rect> visible_window_region(HWND handle) const;
    // The shown top-level windows, from the top of the stack down, as a display that shows
    // each on its own needs them.
    std::vector<TopLevelWindow> shown_top_levels() const;
    // The deepest shown window whose rectangle holds the point, 0 for the desktop.
    HWND window_at(int x, int y) const;
    // The top-level window a window belongs to (itself when it is one).
    HWND top_level_of(HWND handle) const;
    // Shown: visible itself and every ancestor visible.
    bool is_shown(HWND handle) const;
    // Enabled itself and every ancestor enabled.
    bool accepts_input(HWND handle) const;
    // A window's children, in creation order (the lowest first).
    std::vector<HWND> children_of(HWND parent) const;
    bool is_descendant(HWND handle, HWND ancestor) const;

    // Goes up whenever a window appears, goes, moves or changes visibility, so that contexts
    // can keep their clipping until the layout changes.
    uint32_t layout_generation() const { return m_generation; }

    std::optional<HWND> next_to_paint() const;

  private:
    Window& add(Window window);
    void remove(HWND handle);
    void layout_changed() { ++m_generation; }
    // Puts a window on top of the windows of its kind, with its owned windows above it; true
    // when it was not there already.
    bool bring_to_top(HWND handle);
    // Hides a window: the screen under it is made good and the activation moves on.
    void take_off_screen(Window& window);
    void activate_next(HWND leaving);
    void release_window_resources(HWND handle) {
        for (auto& listener : m_destroy_listeners) listener(handle);
    }
    HWND allocate_handle();
    bool stays_on_top(HWND handle) const;
    std::vector<HWND>::iterator top_of_group(HWND handle);

    ScreenChanges& m_screen;
    std::map<std::string, std::unique_ptr<WindowClass>> m_classes;  // by lower-case name
    std::map<HWND, std::unique_ptr<Window>> m_windows;
    std::vector<HWND> m_stacking;
    HWND m_next_handle = 0x0100;
    uint32_t m_next_serial = 1;
    uint32_t m_generation = 1;

    HWND m_active = 0;
    HWND m_focus = 0;
    HWND m_capture = 0;
    HWND m_active_before_focus_loss = 0;  // reactivated when the focus comes back
    std::function<bool(HWND, HWND)> m_focus_rule;
    std::vector<std::function<void(HWND)>> m_destroy_listeners;
    std::vector<std::function<void(HWND)>> m_show_listeners;
    std::function<void(const Rect&)> m_shown_or_hidden;
    std::function<std::optional<Rect>(const Window&)> m_first_placement;
};

// A rectangle of `rect`'s size in the middle of `area` (each half rounded down); its top-left
// corner stays inside `area` when it is the larger, so that a caption can be reached.
Rect centred_within(const Rect& rect, const Rect& area);

// What is left of `area` once every rectangle of `holes` is taken out of it.
std::vector<Rect> subtract_rects(const Rect& area, const std::vector<Rect>& holes);

}  // namespace win16::detail
