// The window manager.
#include "user/window_manager.h"

#include <algorithm>
#include <cctype>

namespace win16::detail {

std::string lower_ascii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool WindowManager::register_class(const WindowClass& window_class) {
    auto key = lower_ascii(window_class.name);
    if (key.empty() || m_classes.count(key)) return false;
    m_classes.emplace(key, std::make_unique<WindowClass>(window_class));
    return true;
}

const WindowClass* WindowManager::find_class(const std::string& name) const {
    auto found = m_classes.find(lower_ascii(name));
    return found == m_classes.end() ? nullptr : found->second.get();
}

HWND WindowManager::allocate_handle() {
    // Handles are not handed out again soon after a window goes, so a stale handle held by the
    // program does not name a new window.
    for (;;) {
        HWND candidate = m_next_handle;
        m_next_handle = static_cast<HWND>(m_next_handle + 2);
        if (m_next_handle < 0x0100) m_next_handle = 0x0100;
        if (!m_windows.count(candidate)) return candidate;
    }
}

Window& WindowManager::add(Window window) {
    window.handle = allocate_handle();
    auto& stored = *m_windows.emplace(window.handle, std::make_unique<Window>(std::move(window)))
                        .first->second;
    if (!stored.is_child()) {
        // A new window goes on top of the windows of its kind.
        auto at = m_stacking.begin();
        if (!stored.is_topmost())
            at = std::find_if(m_stacking.begin(), m_stacking.end(),
                              [&](HWND h) { return !find(h)->is_topmost(); });
        m_stacking.insert(at, stored.handle);
    }
    layout_changed();
    return stored;
}

void WindowManager::remove(HWND handle) {
    m_stacking.erase(std::remove(m_stacking.begin(), m_stacking.end(), handle), m_stacking.end());
    m_windows.erase(handle);
    layout_changed();
    if (active == handle) active = 0;
    if (focus == handle) focus = 0;
}

Window* WindowManager::find(HWND handle) {
    auto found = m_windows.find(handle);
    return found == m_windows.end() ? nullptr : found->second.get();
}

const Window* WindowManager::find(HWND handle) const {
    auto found = m_windows.find(handle);
    return found == m_windows.end() ? nullptr : found->second.get();
}

std::vector<Rect> subtract_rects(const Rect& area, const std::vector<Rect>& holes) {
    std::vector<Rect> pieces;
    if (!area.empty()) pieces.push_back(area);
    for (const Rect& hole : holes) {
        std::vector<Rect> next;
        for (const Rect& piece : pieces) {
            Rect cut = piece.intersect(hole);
            if (cut.empty()) {
                next.push_back(piece);
                continue;
            }
            // Up to four bands around the hole: above, below, left and right of it.
            if (piece.top < cut.top) next.push_back({piece.left, piece.top, piece.right, cut.top});
            if (cut.bottom < piece.bottom)
                next.push_back({piece.left, cut.bottom, piece.right, piece.bottom});
            if (piece.left < cut.left) next.push_back({piece.left, cut.top, cut.left, cut.bottom});
            if (cut.right < piece.right)
                next.push_back({cut.right, cut.top, piece.right, cut.bottom});
        }
        pieces = std::move(next);
    }
    return pieces;
}

std::vector<Rect> WindowManager::visible_region(HWND handle) const {
    const Window* window = find(handle);
    if (!window) return {};
    HWND top = handle;
    while (const Window* w = find(top)) {
        if (!w->is_child()) break;
        top = w->parent;
    }
    std::vector<Rect> covering;
    for (HWND above : m_stacking) {
        if (above == top) break;
        const Window* other = find(above);
        if (other && other->visible) covering.push_back(other->rect);
    }
    return subtract_rects(window->rect, covering);
}

HWND WindowManager::window_at(int x, int y) const {
    for (HWND handle : m_stacking) {
        const Window* window = find(handle);
        if (window->visible && window->rect.contains(x, y)) return handle;
    }
    return 0;
}

std::optional<HWND> WindowManager::next_to_paint() const {
    for (const auto& [handle, window] : m_windows)
        if (window->needs_paint && window->visible) return handle;
    return std::nullopt;
}

}  // namespace win16::detail
