// The window manager's table: classes, windows, the stacking order and what each window shows
// of itself. What is done to windows is in windows.cpp.
#include "user/window_manager.h"

#include <algorithm>

#include "kernel/ansi_case.h"

namespace win16::detail {

// The lower-cased name is the key, so a second class differing only in case is refused, as is an
// empty name. The table keeps its own copy at a fixed address, because create_window stores the
// pointer that find_class returns in the new window.
bool WindowManager::register_class(const WindowClass& window_class) {
    auto key = ansi_lower_text(window_class.name);
    if (key.empty() || m_classes.count(key))
        return false;
    m_classes.emplace(key, std::make_unique<WindowClass>(window_class));
    return true;
}

const WindowClass* WindowManager::find_class(const std::string& name) const {
    auto found = m_classes.find(ansi_lower_text(name));
    return found == m_classes.end() ? nullptr : found->second.get();
}

// Handles step by two from 0x0100. When the addition wraps or lands below 0x0100, counting
// restarts there, which keeps 0 free to mean no window. After a restart older windows may still
// hold their numbers, hence the check against the table.
HWND WindowManager::allocate_handle() {
    // Handles are not handed out again soon after a window goes, so a stale handle held by the
    // program does not name a new window.
    for (;;) {
        HWND candidate = m_next_handle;
        m_next_handle = static_cast<HWND>(m_next_handle + 2);
        if (m_next_handle < 0x0100)
            m_next_handle = 0x0100;
        if (!m_windows.count(candidate))
            return candidate;
    }
}

Window& WindowManager::add(Window window) {
    window.handle = allocate_handle();
    // Serials rise with creation while handles can wrap, so children_of and next_to_paint order
    // windows by serial.
    window.serial = m_next_serial++;
    auto& stored = *m_windows.emplace(window.handle, std::make_unique<Window>(std::move(window)))
                        .first->second;
    // The window must be in the table before this, as top_of_group looks it up to read its topmost
    // style and owner. Children stay out of the stacking list and are ordered by serial within
    // their parent.
    if (!stored.is_child())
        m_stacking.insert(top_of_group(stored.handle), stored.handle);
    layout_changed();
    return stored;
}

bool WindowManager::stays_on_top(HWND handle) const {
    // A window owned by a topmost one stays above it, and so on top too.
    for (const Window* window = find(handle); window; window = find(window->owner))
        if (window->is_topmost())
            return true;
    return false;
}

// The insertion point for a window: the very front for one that stays on top, otherwise just
// before the first window that does not. With topmost T and plain A stacked as T, A, a new plain B
// gives T, B, A.
std::vector<HWND>::iterator WindowManager::top_of_group(HWND handle) {
    if (stays_on_top(handle))
        return m_stacking.begin();
    return std::find_if(m_stacking.begin(), m_stacking.end(),
                        [&](HWND other) { return other != handle && !stays_on_top(other); });
}

bool WindowManager::bring_to_top(HWND handle) {
    auto at = std::find(m_stacking.begin(), m_stacking.end(), handle);
    // A child is not in the stacking list, so for it this answers false and changes nothing.
    if (at == m_stacking.end())
        return false;
    // The order is compared as a whole at the end, since lifting the window drops it above its
    // owned windows for a moment. With D owned by A, the stack D, A, B becomes A, D, B and then D,
    // A, B again, which counts as no change.
    const std::vector<HWND> before = m_stacking;
    m_stacking.erase(at);
    m_stacking.insert(top_of_group(handle), handle);
    // Its owned windows stay above it.
    std::vector<HWND> owned;
    // The owned handles are collected first because the recursive calls reorder the list being
    // walked.
    for (HWND other : m_stacking)
        if (const Window* w = find(other); w && w->owner == handle)
            owned.push_back(other);
    for (HWND other : owned) bring_to_top(other);
    if (m_stacking == before)
        return false;
    layout_changed();
    return true;
}

// Frees the Window, so pointers to it are dead afterwards. The active and focus handles are simply
// cleared and no messages are sent; destroy_window has passed the activation on before it calls
// this.
void WindowManager::remove(HWND handle) {
    m_stacking.erase(std::remove(m_stacking.begin(), m_stacking.end(), handle), m_stacking.end());
    m_windows.erase(handle);
    layout_changed();
    if (m_active == handle)
        m_active = 0;
    if (m_focus == handle)
        m_focus = 0;
}

Window* WindowManager::find(HWND handle) {
    auto found = m_windows.find(handle);
    return found == m_windows.end() ? nullptr : found->second.get();
}

const Window* WindowManager::find(HWND handle) const {
    auto found = m_windows.find(handle);
    return found == m_windows.end() ? nullptr : found->second.get();
}

Rect centred_within(const Rect& rect, const Rect& area) {
    // For a width of 100 in an area from 0 to 301 the left edge is 100. A width of 300 in an area
    // of 200 would give -50, which the maximum lifts to the area's left edge.
    const int left = std::max(area.left + (area.width() - rect.width()) / 2, area.left);
    const int top = std::max(area.top + (area.height() - rect.height()) / 2, area.top);
    return rect.offset(left - rect.left, top - rect.top);
}

// Each hole is cut from the pieces left by the holes before it, so holes may overlap one another.
// The pieces themselves do not overlap.
std::vector<Rect> subtract_rects(const Rect& area, const std::vector<Rect>& holes) {
    std::vector<Rect> pieces;
    if (!area.empty())
        pieces.push_back(area);
    for (const Rect& hole : holes) {
        std::vector<Rect> next;
        for (const Rect& piece : pieces) {
            // Taking 2,3,6,7 out of 0,0,10,10 (left, top, right, bottom) leaves 0,0,10,3 above,
            // 0,7,10,10 below, 0,3,2,7 left and 6,3,10,7 right. The upper and lower bands take the
            // full width, so the side bands span just the height of the cut.
            Rect cut = piece.intersect(hole);
            if (cut.empty()) {
                next.push_back(piece);
                continue;
            }
            // Up to four bands around the hole: above, below, left and right of it.
            if (piece.top < cut.top)
                next.push_back({piece.left, piece.top, piece.right, cut.top});
            if (cut.bottom < piece.bottom)
                next.push_back({piece.left, cut.bottom, piece.right, piece.bottom});
            if (piece.left < cut.left)
                next.push_back({piece.left, cut.top, cut.left, cut.bottom});
            if (cut.right < piece.right)
                next.push_back({cut.right, cut.top, piece.right, cut.bottom});
        }
        pieces = std::move(next);
    }
    return pieces;
}

HWND WindowManager::top_level_of(HWND handle) const {
    const Window* window = find(handle);
    while (window && window->is_child()) {
        const Window* parent = find(window->parent);
        // With the parent gone from the table, the last window reached stands as the top.
        if (!parent)
            break;
        window = parent;
    }
    return window ? window->handle : 0;
}

bool WindowManager::is_shown(HWND handle) const {
    for (const Window* window = find(handle); window;
         window = window->is_child() ? find(window->parent) : nullptr)
        if (!window->visible)
            return false;
    // An unknown handle skips the loop, so its existence is checked here. Owners play no part: the
    // walk follows parents and stops at the top-level window.
    return exists(handle);
}

bool WindowManager::accepts_input(HWND handle) const {
    for (const Window* window = find(handle); window;
         window = window->is_child() ? find(window->parent) : nullptr)
        if (!window->is_enabled())
            return false;
    return exists(handle);
}

// Returns a snapshot of direct children, so destroy_window can destroy them while going through
// it.
std::vector<HWND> WindowManager::children_of(HWND parent) const {
    std::vector<const Window*> found;
    for (const auto& [handle, window] : m_windows)
        if (window->is_child() && window->parent == parent)
            found.push_back(window.get());
    std::sort(found.begin(), found.end(),
              [](const Window* a, const Window* b) { return a->serial < b->serial; });
    std::vector<HWND> handles;
    for (const Window* window : found) handles.push_back(window->handle);
    return handles;
}

// A window is not its own descendant, and ownership does not count. Callers that mean the window
// or anything inside it compare the handle as well.
bool WindowManager::is_descendant(HWND handle, HWND ancestor) const {
    for (const Window* window = find(handle); window && window->is_child();) {
        if (window->parent == ancestor)
            return true;
        window = find(window->parent);
    }
    return false;
}

namespace {
// Window rectangles share one coordinate system, so they can be intersected directly. Siblings and
// the window's own children are not taken out.
std::vector<Rect> region_within(const WindowManager& windows, HWND handle, Rect area) {
    if (!windows.is_shown(handle))
        return {};
    const Window* window = windows.find(handle);
    for (const Window* parent = window->is_child() ? windows.find(window->parent) : nullptr; parent;
         parent = parent->is_child() ? windows.find(parent->parent) : nullptr)
        area = area.intersect(parent->client_rect());
    HWND top = windows.top_level_of(handle);
    std::vector<Rect> covering;
    for (HWND above : windows.stacking()) {
        // The list runs from the top down, so windows from here on lie below and cover nothing.
        if (above == top)
            break;
        const Window* other = windows.find(above);
        if (other && other->visible)
            covering.push_back(other->rect);
    }
    return subtract_rects(area, covering);
}
}  // namespace

std::vector<Rect> WindowManager::visible_region(HWND handle) const {
    const Window* window = find(handle);
    return window ? region_within(*this, handle, window->client_rect()) : std::vector<Rect>{};
}

std::vector<Rect> WindowManager::visible_window_region(HWND handle) const {
    const Window* window = find(handle);
    return window ? region_within(*this, handle, window->rect) : std::vector<Rect>{};
}

std::vector<TopLevelWindow> WindowManager::shown_top_levels() const {
    std::vector<TopLevelWindow> shown;
    for (HWND handle : m_stacking) {
        const Window* window = find(handle);
        // No null check is needed as long as add and remove keep the stacking list and the table
        // in step.
        if (window->visible)
            shown.push_back(
                {handle, window->owner, window->rect, window->text, handle == m_active});
    }
    return shown;
}

HWND WindowManager::window_at(int x, int y) const {
    for (HWND handle : m_stacking) {
        const Window* window = find(handle);
        if (!window->visible || !window->rect.contains(x, y))
            continue;
        // Down through the children: a later sibling lies above an earlier one.
        HWND found = handle;
        for (bool deeper = true; deeper;) {
            deeper = false;
            const Window* current = find(found);
            // A point on the frame belongs to the window itself, so its children are not searched.
            if (!current->client_rect().contains(x, y))
                break;
            auto children = children_of(found);
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                const Window* child = find(*it);
                if (child->visible && child->rect.contains(x, y)) {
                    found = *it;
                    deeper = true;
                    break;
                }
            }
        }
        // The topmost visible window holding the point settles the answer, even when no child is
        // hit. Disabled windows are found too.
        return found;
    }
    return 0;
}

// Picks the lowest serial among shown windows that need painting; create_window requires an
// existing parent, so a parent's serial is below its child's. The paint flag is left set here, and
// a hidden window keeps its request until it is shown.
std::optional<HWND> WindowManager::next_to_paint() const {
    // A parent paints before its children, so they draw over what it erased.
    std::optional<HWND> chosen;
    uint32_t serial = 0;
    for (const auto& [handle, window] : m_windows) {
        if (!window->needs_paint || !is_shown(handle))
            continue;
        if (!chosen || window->serial < serial) {
            chosen = handle;
            serial = window->serial;
        }
    }
    return chosen;
}

}  // namespace win16::detail
