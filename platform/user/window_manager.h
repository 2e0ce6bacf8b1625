// The window manager: classes, the windows and their stacking order, activation and focus,
// what needs painting, and which window the mouse is over.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "user/window.h"

namespace win16::detail {

class WindowManager {
public:
    // Classes are found by name without regard to letter case, as lstrcmpi compares; false when
    // the name is taken.
    bool register_class(const WindowClass& window_class);
    const WindowClass* find_class(const std::string& name) const;

    Window& add(Window window);
    void remove(HWND handle);
    Window* find(HWND handle);
    const Window* find(HWND handle) const;
    bool exists(HWND handle) const { return find(handle) != nullptr; }

    // Top-level windows from the top of the stack down; topmost windows, and the windows they
    // own, stay above the rest.
    const std::vector<HWND>& stacking() const { return m_stacking; }
    // Puts a window on top of the windows of its kind, with its owned windows above it; true
    // when it was not there already.
    bool bring_to_top(HWND handle);
    // The visible part of a window's client area: inside every ancestor's client area, less
    // what visible top-level windows above it cover. Empty when the window is not shown.
    std::vector<Rect> visible_region(HWND handle) const;
    // The same for the whole window, its frame included.
    std::vector<Rect> visible_window_region(HWND handle) const;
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

    HWND active = 0;
    HWND focus = 0;

    // Goes up whenever a window appears, goes, moves or changes visibility, so that contexts
    // can keep their clipping until the layout changes.
    uint32_t layout_generation() const { return m_generation; }
    void layout_changed() { ++m_generation; }

    std::optional<HWND> next_to_paint() const;

private:
    HWND allocate_handle();
    bool stays_on_top(HWND handle) const;
    std::vector<HWND>::iterator top_of_group(HWND handle);

    std::map<std::string, std::unique_ptr<WindowClass>> m_classes;  // by lower-case name
    std::map<HWND, std::unique_ptr<Window>> m_windows;
    std::vector<HWND> m_stacking;
    HWND m_next_handle = 0x0100;
    uint32_t m_next_serial = 1;
    uint32_t m_generation = 1;
};

// What is left of `area` once every rectangle of `holes` is taken out of it.
std::vector<Rect> subtract_rects(const Rect& area, const std::vector<Rect>& holes);

}  // namespace win16::detail
