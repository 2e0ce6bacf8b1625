// The "scrollbar" class, vertical (SBS_VERT): arrows at both ends, a track and a thumb that
// shows the position in the range, drawn as the era drew them. A click on an arrow scrolls a
// line, on the track a page, and the thumb is dragged; the parent hears WM_VSCROLL with the
// code in wParam and, in lParam, the position (for the thumb's codes) and the control's handle.
// SetScrollRange, SetScrollPos and their Get forms with SB_CTL set and read its state.
//
// Sections: state; painting; the procedure; the calls.
#include <algorithm>
#include <map>

#include "user/controls/controls.h"

namespace win16::detail::controls {

// --- State -----------------------------------------------------------------------------------

struct ScrollBar {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    bool dragging = false;  // the thumb follows the mouse, which the control has captured
    int grab_offset = 0;    // from the thumb's top to where it was grabbed
};

std::map<HWND, ScrollBar> g_scroll_bars;

ScrollBar* scroll_bar_of(HWND window) {
    auto found = g_scroll_bars.find(window);
    return found == g_scroll_bars.end() ? nullptr : &found->second;
}

namespace {

// The parts along the bar, in client coordinates: the arrows are squares of the bar's width,
// the thumb too, and the track is what lies between the arrows.
struct Parts {
    int width = 0;
    int height = 0;
    int track_top = 0;     // below the up arrow
    int track_bottom = 0;  // above the down arrow
    int thumb_top = 0;
    bool thumb = false;  // there is room for one and the range is not empty
};

Parts parts_of(HWND window, const ScrollBar& bar) {
    RECT client;
    GetClientRect(window, &client);
    Parts parts;
    parts.width = client.right;
    parts.height = client.bottom;
    // Neighbouring parts share their black line, as the arrows and the thumb overlap by one.
    const int arrow = std::min(parts.width, parts.height / 2);
    parts.track_top = arrow - 1;
    parts.track_bottom = parts.height - arrow + 1;
    const int travel = parts.track_bottom - parts.track_top - parts.width;
    parts.thumb = travel >= 0 && bar.maximum > bar.minimum;
    if (parts.thumb)
        parts.thumb_top = parts.track_top + static_cast<int>(static_cast<long>(travel) *
                                                             (bar.position - bar.minimum) /
                                                             (bar.maximum - bar.minimum));
    return parts;
}

// The position a thumb whose top is at `top` stands for.
int position_at(const Parts& parts, const ScrollBar& bar, int top) {
    const int travel = parts.track_bottom - parts.track_top - parts.width;
    if (travel <= 0)
        return bar.minimum;
    const int along = std::clamp(top - parts.track_top, 0, travel);
    return bar.minimum +
           static_cast<int>((static_cast<long>(along) * (bar.maximum - bar.minimum) + travel / 2) /
                            travel);
}

// --- Painting --------------------------------------------------------------------------------

void frame_box(HDC dc, int left, int top, int right, int bottom) {
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    fill_colour(dc, left, top, right, top + 1, black);
    fill_colour(dc, left, bottom - 1, right, bottom, black);
    fill_colour(dc, left, top, left + 1, bottom, black);
    fill_colour(dc, right - 1, top, right, bottom, black);
}

// A raised square inside a black line: face, two rows of light at the top left, two of shadow
// at the bottom right.
void raised_box(HDC dc, int left, int top, int right, int bottom) {
    frame_box(dc, left, top, right, bottom);
    const int l = left + 1, t = top + 1, r = right - 1, b = bottom - 1;
    fill_colour(dc, l, t, r, b, GetSysColor(COLOR_BTNFACE));
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    for (int i = 0; i < 2; ++i) {
        fill_colour(dc, l, t + i, r - i, t + i + 1, light);
        fill_colour(dc, l + i, t, l + i + 1, b - i, light);
        fill_colour(dc, l + i + 1, b - i - 1, r, b - i, shadow);
        fill_colour(dc, r - i - 1, t + i + 1, r - i, b, shadow);
    }
}

// A small solid triangle pointing up or down, centred on (x, y).
void arrow_mark(HDC dc, int x, int y, bool up, COLORREF colour) {
    for (int row = 0; row < 4; ++row) {
        const int half = up ? row : 3 - row;
        fill_colour(dc, x - half, y - 2 + row, x + half + 1, y - 1 + row, colour);
    }
}

void paint(HWND window, const ScrollBar& bar) {
    PAINTSTRUCT paint_struct;
    HDC dc = BeginPaint(window, &paint_struct);
    const Parts parts = parts_of(window, bar);
    const bool enabled = IsWindowEnabled(window) && bar.maximum > bar.minimum;
    fill_colour(dc, 0, 0, parts.width, parts.height, GetSysColor(COLOR_SCROLLBAR));
    frame_box(dc, 0, 0, parts.width, parts.height);
    const COLORREF mark = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    raised_box(dc, 0, 0, parts.width, parts.track_top + 1);
    arrow_mark(dc, parts.width / 2, parts.track_top / 2, true, mark);
    raised_box(dc, 0, parts.track_bottom - 1, parts.width, parts.height);
    arrow_mark(dc, parts.width / 2, (parts.track_bottom + parts.height) / 2 - 1, false, mark);
    if (parts.thumb && enabled)
        raised_box(dc, 0, parts.thumb_top, parts.width, parts.thumb_top + parts.width);
    EndPaint(window, &paint_struct);
}

void tell_parent(HWND window, WPARAM code, int position) {
    SendMessage(GetParent(window), WM_VSCROLL, code,
                MAKELPARAM(static_cast<WORD>(position), window));
}

}  // namespace

// --- The procedure ---------------------------------------------------------------------------

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        g_scroll_bars[window] = ScrollBar{};
        return 0;
    }
    ScrollBar* bar = scroll_bar_of(window);
    if (!bar)
        return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            paint(window, *bar);
            return 0;
        case WM_LBUTTONDOWN: {
            const POINT at = mouse_point(lParam);
            const Parts parts = parts_of(window, *bar);
            if (bar->maximum <= bar->minimum)
                return 0;
            if (at.y < parts.track_top) {
                tell_parent(window, SB_LINEUP, bar->position);
            } else if (at.y >= parts.track_bottom) {
                tell_parent(window, SB_LINEDOWN, bar->position);
            } else if (parts.thumb && at.y >= parts.thumb_top &&
                       at.y < parts.thumb_top + parts.width) {
                bar->dragging = true;
                bar->grab_offset = at.y - parts.thumb_top;
                SetCapture(window);
                return 0;
            } else {
                tell_parent(window, at.y < parts.thumb_top ? SB_PAGEUP : SB_PAGEDOWN,
                            bar->position);
            }
            tell_parent(window, SB_ENDSCROLL, bar->position);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (bar->dragging) {
                const Parts parts = parts_of(window, *bar);
                tell_parent(window, SB_THUMBTRACK,
                            position_at(parts, *bar, mouse_point(lParam).y - bar->grab_offset));
            }
            return 0;
        case WM_LBUTTONUP:
            if (bar->dragging) {
                bar->dragging = false;
                ReleaseCapture();
                const Parts parts = parts_of(window, *bar);
                const int position =
                    position_at(parts, *bar, mouse_point(lParam).y - bar->grab_offset);
                tell_parent(window, SB_THUMBPOSITION, position);
                tell_parent(window, SB_ENDSCROLL, position);
            }
            return 0;
        case WM_NCDESTROY:
            g_scroll_bars.erase(window);
            return DefWindowProc(window, message, wParam, lParam);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace win16::detail::controls

// --- The calls -------------------------------------------------------------------------------

using win16::detail::controls::scroll_bar_of;

void SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
    auto* state = bar == SB_CTL ? scroll_bar_of(window) : nullptr;
    if (!state)
        return;
    state->minimum = minimum;
    state->maximum = std::max(minimum, maximum);
    state->position = std::clamp(state->position, state->minimum, state->maximum);
    if (redraw)
        win16::detail::controls::redraw(window);
}

void GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    const auto* state = bar == SB_CTL ? scroll_bar_of(window) : nullptr;
    *minimum = state ? state->minimum : 0;
    *maximum = state ? state->maximum : 0;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
    auto* state = bar == SB_CTL ? scroll_bar_of(window) : nullptr;
    if (!state)
        return 0;
    const int previous = state->position;
    state->position = std::clamp(position, state->minimum, state->maximum);
    if (redraw && state->position != previous)
        win16::detail::controls::redraw(window);
    return previous;
}

int GetScrollPos(HWND window, int bar) {
    const auto* state = bar == SB_CTL ? scroll_bar_of(window) : nullptr;
    return state ? state->position : 0;
}
