// The "button" class: push buttons, the default push button, check boxes and group boxes.
// A click is a press and a release of the left button inside it, or of Space while it has the
// focus; the parent hears BN_CLICKED.
//
// Sections: state; painting; the procedure.
#include <algorithm>
#include <map>
#include <string>

#include "user/controls/controls.h"

namespace win16::detail::controls {

namespace {

// --- State -----------------------------------------------------------------------------------

constexpr DWORD kTypeMask = 0x0F;         // the BS_ type in the low bits of the style
constexpr WORD kStateCheckMask = 0x0003;  // BM_GETSTATE: the check state
constexpr WORD kStatePushed = 0x0004;     // BM_GETSTATE: drawn pressed
constexpr WORD kStateFocus = 0x0008;      // BM_GETSTATE: has the focus
constexpr int kCheckBoxSize = 13;         // the check box's square, its border included
constexpr int kCheckTextGap = 4;          // from the square to the text
constexpr int kGroupTextIndent = 8;       // from the group box's left edge to its title
constexpr int kGroupTextPadding = 2;      // the gap in the frame line either side of the title

struct Button {
    DWORD type = BS_PUSHBUTTON;
    bool checked = false;
    bool pushed = false;  // drawn pressed: held down, or BM_SETSTATE
    bool focused = false;
    bool tracking = false;    // the mouse pressed it and has the capture
    bool space_down = false;  // Space pressed it
    HFONT font = 0;
};

std::map<HWND, Button> g_buttons;

bool is_push(DWORD type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}
bool is_check(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

// --- Painting --------------------------------------------------------------------------------

struct TextPlace {
    RECT rect;  // where the text's own box goes
    bool empty;
};

// The text's box, of its measured size, placed in `area` centred or at the left.
TextPlace place_text(HDC dc, const std::string& text, const RECT& area, bool centred) {
    RECT measured{0, 0, 0, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured,
             DT_CALCRECT | DT_SINGLELINE);
    const int width = measured.right - measured.left;
    const int height = measured.bottom - measured.top;
    const int left = centred ? area.left + (area.right - area.left - width) / 2 : area.left;
    const int top = area.top + (area.bottom - area.top - height) / 2;
    return TextPlace{RECT{static_cast<int16_t>(left), static_cast<int16_t>(top),
                          static_cast<int16_t>(left + width), static_cast<int16_t>(top + height)},
                     text.empty()};
}

void draw_label(HDC dc, const std::string& text, RECT place, bool enabled, COLORREF colour) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? colour : GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &place, DT_SINGLELINE | DT_NOCLIP);
}

void focus_around(HDC dc, const TextPlace& text, const RECT& limit) {
    if (text.empty)
        return;
    RECT around{static_cast<int16_t>(std::max<int>(text.rect.left - 2, limit.left)),
                static_cast<int16_t>(std::max<int>(text.rect.top - 1, limit.top)),
                static_cast<int16_t>(std::min<int>(text.rect.right + 2, limit.right)),
                static_cast<int16_t>(std::min<int>(text.rect.bottom + 1, limit.bottom))};
    draw_focus_rect(dc, around);
}

void paint_push_button(HWND window, HDC dc, const Button& button, const RECT& client) {
    const int w = client.right, h = client.bottom;
    fill_parent_background(window, dc, client, CTLCOLOR_BTN);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // The frame leaves out the four corner pixels, which show the parent through.
    fill_colour(dc, 1, 0, w - 1, 1, frame);
    fill_colour(dc, 1, h - 1, w - 1, h, frame);
    fill_colour(dc, 0, 1, 1, h - 1, frame);
    fill_colour(dc, w - 1, 1, w, h - 1, frame);
    const bool is_default = button.type == BS_DEFPUSHBUTTON;
    if (is_default) {
        // The default button's frame is two pixels deep; the inner line has full corners.
        fill_colour(dc, 1, 1, w - 1, 2, frame);
        fill_colour(dc, 1, h - 2, w - 1, h - 1, frame);
        fill_colour(dc, 1, 1, 2, h - 1, frame);
        fill_colour(dc, w - 2, 1, w - 1, h - 1, frame);
    }
    const int inset = is_default ? 2 : 1;
    const RECT face{static_cast<int16_t>(inset), static_cast<int16_t>(inset),
                    static_cast<int16_t>(w - inset), static_cast<int16_t>(h - inset)};
    fill_colour(dc, face.left, face.top, face.right, face.bottom, GetSysColor(COLOR_BTNFACE));
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    if (button.pushed) {
        // Pressed, the face sinks: one line of shadow along the top and the left.
        fill_colour(dc, face.left, face.top, face.right, face.top + 1, shadow);
        fill_colour(dc, face.left, face.top, face.left + 1, face.bottom, shadow);
    } else {
        // Raised: light from the top left, two pixels deep, the shadow taking the corners.
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        for (int i = 0; i < 2; ++i) {
            fill_colour(dc, face.left, face.top + i, face.right - 1 - i, face.top + i + 1, light);
            fill_colour(dc, face.left + i, face.top, face.left + i + 1, face.bottom - 1 - i, light);
            fill_colour(dc, face.left + 1 + i, face.bottom - 1 - i, face.right, face.bottom - i,
                        shadow);
            fill_colour(dc, face.right - 1 - i, face.top + 1 + i, face.right - i, face.bottom,
                        shadow);
        }
    }
    const RECT inside{static_cast<int16_t>(face.left + 2), static_cast<int16_t>(face.top + 2),
                      static_cast<int16_t>(face.right - 2), static_cast<int16_t>(face.bottom - 2)};
    const std::string text = window_text(window);
    TextPlace place = place_text(dc, text, inside, true);
    if (button.pushed) {
        place.rect.left += 1;
        place.rect.right += 1;
        place.rect.top += 1;
        place.rect.bottom += 1;
    }
    draw_label(dc, text, place.rect, IsWindowEnabled(window), GetSysColor(COLOR_BTNTEXT));
    if (button.focused)
        focus_around(dc, place, inside);
}

void paint_check_box(HWND window, HDC dc, const Button& button, const RECT& client) {
    const COLORREF text_colour = fill_parent_background(window, dc, client, CTLCOLOR_BTN);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const int x = 0, y = (client.bottom - kCheckBoxSize) / 2;
    const int depth = button.pushed ? 2 : 1;  // held down, the square's border thickens
    fill_colour(dc, x, y, x + kCheckBoxSize, y + kCheckBoxSize, frame);
    fill_colour(dc, x + depth, y + depth, x + kCheckBoxSize - depth, y + kCheckBoxSize - depth,
                GetSysColor(COLOR_WINDOW));
    if (button.checked) {
        // An X corner to corner of the inside of the square.
        for (int k = 0; k < kCheckBoxSize - 2; ++k) {
            fill_colour(dc, x + 1 + k, y + 1 + k, x + 2 + k, y + 2 + k, frame);
            fill_colour(dc, x + kCheckBoxSize - 2 - k, y + 1 + k, x + kCheckBoxSize - 1 - k,
                        y + 2 + k, frame);
        }
    }
    const RECT area{static_cast<int16_t>(kCheckBoxSize + kCheckTextGap), 0, client.right,
                    client.bottom};
    const std::string text = window_text(window);
    TextPlace place = place_text(dc, text, area, false);
    draw_label(dc, text, place.rect, IsWindowEnabled(window), text_colour);
    if (button.focused)
        focus_around(dc, place, client);
}

void paint_group_box(HWND window, HDC dc, const RECT& client) {
    // The inside belongs to the controls in the group: only the frame and the title are drawn.
    const std::string text = window_text(window);
    const int line_y = text_height(dc) / 2;
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const int w = client.right, h = client.bottom;
    fill_colour(dc, 0, line_y, w, line_y + 1, frame);
    fill_colour(dc, 0, h - 1, w, h, frame);
    fill_colour(dc, 0, line_y, 1, h, frame);
    fill_colour(dc, w - 1, line_y, w, h, frame);
    if (text.empty())
        return;
    RECT title{0, 0, 0, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &title, DT_CALCRECT | DT_SINGLELINE);
    title = RECT{static_cast<int16_t>(kGroupTextIndent), 0,
                 static_cast<int16_t>(kGroupTextIndent + title.right - title.left),
                 static_cast<int16_t>(title.bottom - title.top)};
    const RECT gap{static_cast<int16_t>(title.left - kGroupTextPadding), 0,
                   static_cast<int16_t>(std::min(title.right + kGroupTextPadding, w - 1)),
                   title.bottom};
    const COLORREF text_colour = fill_parent_background(window, dc, gap, CTLCOLOR_BTN);
    draw_label(dc, text, title, IsWindowEnabled(window), text_colour);
}

void paint(HWND window, const Button& button) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ old_font = button.font ? SelectObject(dc, button.font) : 0;
    RECT client;
    GetClientRect(window, &client);
    if (is_push(button.type))
        paint_push_button(window, dc, button, client);
    else if (is_check(button.type))
        paint_check_box(window, dc, button, client);
    else if (button.type == BS_GROUPBOX)
        paint_group_box(window, dc, client);
    if (old_font)
        SelectObject(dc, old_font);
    EndPaint(window, &ps);
}

// --- The procedure ---------------------------------------------------------------------------

void set_pushed(HWND window, Button& button, bool pushed) {
    if (button.pushed == pushed)
        return;
    button.pushed = pushed;
    redraw(window);
}

void click(HWND window, Button& button) {
    if (button.type == BS_AUTOCHECKBOX) {
        button.checked = !button.checked;
        redraw(window);
    }
    notify_parent(window, BN_CLICKED);
}

void end_tracking(HWND window, Button& button) {
    if (button.tracking) {
        button.tracking = false;
        if (GetCapture() == window)
            ReleaseCapture();
    }
    button.space_down = false;
    set_pushed(window, button, false);
}

}  // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        Button button;
        button.type = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & kTypeMask;
        g_buttons[window] = button;
        return 0;
    }
    auto found = g_buttons.find(window);
    if (found == g_buttons.end())
        return DefWindowProc(window, message, wParam, lParam);
    Button& button = found->second;
    switch (message) {
        case WM_NCDESTROY:
            g_buttons.erase(found);
            return DefWindowProc(window, message, wParam, lParam);
        case WM_PAINT:
            paint(window, button);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the painting covers every pixel the button owns
        case WM_GETDLGCODE:
            if (button.type == BS_GROUPBOX)
                return DLGC_STATIC;
            if (button.type == BS_DEFPUSHBUTTON)
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (button.type == BS_PUSHBUTTON)
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            return DLGC_BUTTON;
        case WM_SETTEXT: {
            LRESULT result = DefWindowProc(window, message, wParam, lParam);
            redraw(window);
            return result;
        }
        case WM_SETFONT:
            button.font = static_cast<HFONT>(wParam);
            if (LOWORD(static_cast<DWORD>(lParam)))
                redraw(window);
            return 0;
        case WM_GETFONT:
            return button.font;
        case WM_ENABLE:
            if (!wParam)
                end_tracking(window, button);
            redraw(window);
            return 0;
        case WM_SETFOCUS:
            button.focused = true;
            redraw(window);
            return 0;
        case WM_KILLFOCUS:
            button.focused = false;
            end_tracking(window, button);
            redraw(window);
            return 0;
        case WM_CANCELMODE:
            end_tracking(window, button);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (button.type == BS_GROUPBOX || !IsWindowEnabled(window))
                return 0;
            if (GetFocus() != window)
                SetFocus(window);
            button.tracking = true;
            SetCapture(window);
            set_pushed(window, button, true);
            return 0;
        case WM_MOUSEMOVE:
            if (button.tracking) {
                RECT client;
                GetClientRect(window, &client);
                set_pushed(window, button, PtInRect(&client, mouse_point(lParam)) != FALSE);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!button.tracking)
                return 0;
            RECT client;
            GetClientRect(window, &client);
            const bool inside = PtInRect(&client, mouse_point(lParam)) != FALSE;
            end_tracking(window, button);
            if (inside)
                click(window, button);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && button.type != BS_GROUPBOX && !button.tracking &&
                !button.space_down && IsWindowEnabled(window)) {
                button.space_down = true;
                set_pushed(window, button, true);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);
        case WM_KEYUP:
            if (wParam == VK_SPACE && button.space_down) {
                button.space_down = false;
                set_pushed(window, button, false);
                click(window, button);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);
        case BM_GETCHECK:
            return button.checked ? 1 : 0;
        case BM_SETCHECK:
            if (is_check(button.type) && button.checked != (wParam != 0)) {
                button.checked = wParam != 0;
                redraw(window);
            }
            return 0;
        case BM_GETSTATE:
            return ((button.checked ? 1 : 0) & kStateCheckMask) |
                   (button.pushed ? kStatePushed : 0) | (button.focused ? kStateFocus : 0);
        case BM_SETSTATE:
            set_pushed(window, button, wParam != 0);
            return 0;
        case BM_SETSTYLE:
            button.type = static_cast<DWORD>(wParam) & kTypeMask;
            if (LOWORD(static_cast<DWORD>(lParam)))
                redraw(window);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace win16::detail::controls
