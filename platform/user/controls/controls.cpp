// Registration of the system's control classes, and the helpers they share.
#include "user/controls/controls.h"

#include <algorithm>
#include <vector>

namespace win16::detail {

// Registers four window classes from a table that pairs a class name with its window procedure,
// and defines the helpers those procedures call to notify the parent, repaint, read text and draw.
// The helpers keep no state between calls: they work on the window handle or device context passed
// in.
void register_control_classes() {
    struct Entry {
        const char* name;
        WNDPROC procedure;
    };
    static constexpr Entry kClasses[] = {
        {"button", controls::ButtonProc},
        {"static", controls::StaticProc},
        {"edit", controls::EditProc},
        {"scrollbar", controls::ScrollBarProc},
    };
    for (const Entry& entry : kClasses) {
        // The controls paint every pixel they own, so the classes have no background brush.
        WNDCLASS window_class{};
        window_class.lpfnWndProc = entry.procedure;
        window_class.lpszClassName = entry.name;
        RegisterClass(&window_class);
    }
}

namespace controls {

void notify_parent(HWND control, UINT code) {
    // SendMessage returns only after the parent has handled the code, and the parent may destroy
    // the control meanwhile, so callers look up their state again, as text_changed does.
    SendMessage(GetParent(control), WM_COMMAND, GetWindowWord(control, GWW_ID),
                MAKELPARAM(control, static_cast<WORD>(code)));
}

void redraw(HWND control) {
    // UpdateWindow paints before it returns, so the new state must be stored before this call.
    InvalidateRect(control, nullptr, FALSE);
    UpdateWindow(control);
}

std::string window_text(HWND control) {
    // Asking DefWindowProc directly bypasses the control's own procedure, which may answer from
    // its own copy, as EditProc does.
    auto length = static_cast<int>(DefWindowProc(control, WM_GETTEXTLENGTH, 0, 0));
    if (length <= 0)
        return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    auto copied = static_cast<int>(DefWindowProc(
        control, WM_GETTEXT, static_cast<WPARAM>(buffer.size()), PointerToLParam(buffer.data())));
    // A negative count cast to size_t would become a huge length, hence the floor of 0.
    return std::string(buffer.data(), static_cast<size_t>(std::max(copied, 0)));
}

COLORREF fill_parent_background(HWND control, HDC dc, const RECT& area, WORD kind) {
    const COLORREF default_text = GetSysColor(COLOR_WINDOWTEXT);
    // The defaults go in before WM_CTLCOLOR is sent; set later, they would overwrite the parent's
    // choice.
    SetTextColor(dc, default_text);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    auto brush = static_cast<HBRUSH>(
        SendMessage(GetParent(control), WM_CTLCOLOR, dc, MAKELPARAM(control, kind)));
    if (brush)
        FillRect(dc, &area, brush);
    else
        fill_colour(dc, area.left, area.top, area.right, area.bottom, GetSysColor(COLOR_WINDOW));
    // The parent may have chosen the text colour; reading it back means setting it once more.
    const COLORREF chosen = SetTextColor(dc, default_text);
    SetTextColor(dc, chosen);
    return chosen;
}

void fill_colour(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    if (right <= left || bottom <= top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT area{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
              static_cast<int16_t>(bottom)};
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void draw_focus_rect(HDC dc, const RECT& rect) {
    // The pixels of the edges that fall on one colour of a checkerboard, as the system drew it.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    auto dot = [&](int x, int y) {
        // Parity counts from the rectangle's own corner: at 5 by 3, the top and bottom rows get x
        // = 0, 2 and 4, and the sides get nothing at y = 1.
        if ((x + y) % 2 == 0)
            PatBlt(dc, rect.left + x, rect.top + y, 1, 1, PATCOPY);
    };
    for (int x = 0; x < width; ++x) {
        dot(x, 0);
        dot(x, height - 1);
    }
    for (int y = 1; y < height - 1; ++y) {
        dot(0, y);
        dot(width - 1, y);
    }
    SelectObject(dc, old);
}

int text_height(HDC dc) {
    TEXTMETRIC metrics{};
    // Measures the font now selected, so callers select theirs first.
    GetTextMetrics(dc, &metrics);
    return metrics.tmHeight;
}

POINT mouse_point(LPARAM lParam) {
    // The int16_t casts keep the sign: 0xFFFB becomes -5, not 65531, and index_at relies on
    // negative x while dragging.
    return POINT{static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                 static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)))};
}

}  // namespace controls

}  // namespace win16::detail
