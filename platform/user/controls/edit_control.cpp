// The "edit" class, single line: typed text replacing the selection, the caret keys, selection
// with Shift or by dragging the mouse, a limit on the length, masked passwords and horizontal
// scrolling. A character that it does not take (beyond the limit or the edge, or a control
// character) is refused with a beep. The parent hears EN_SETFOCUS, EN_KILLFOCUS, and EN_UPDATE
// then EN_CHANGE after every change of the text.
//
// Sections: state and measuring; changing the text and the selection; painting; the procedure.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>

#include "user/controls/controls.h"

namespace win16::detail::controls {

namespace {

// --- State and measuring ---------------------------------------------------------------------

constexpr int kDefaultLimit = 30000;  // EM_LIMITTEXT 0, and the limit of a new edit
constexpr int kMargin = 2;            // between the client edge and the text, either side
constexpr int kCaretWidth = 1;
constexpr char kMaskCharacter = '*';
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;  // a control character, not typed text
constexpr WORD kToTheEnd = 0xFFFF;       // EM_SETSEL: the end of the text

struct Edit {
    std::string text;
    int anchor = 0;  // the selection runs from the anchor to the caret
    int caret = 0;
    int first_visible = 0;  // the first character shown, as the view scrolls
    int limit = kDefaultLimit;
    bool password = false;
    bool auto_scroll = false;
    bool focused = false;
    bool dragging = false;
    HFONT font = 0;
    bool measured = false;
    std::array<int, 256> advance{};  // of each character in the font
    int line_height = 0;

    int length() const { return static_cast<int>(text.size()); }
    int low() const { return std::min(anchor, caret); }
    int high() const { return std::max(anchor, caret); }
    unsigned char shown(int i) const {
        return password ? kMaskCharacter : static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    }
};

std::map<HWND, Edit> g_edits;

Edit* find_edit(HWND window) {
    auto found = g_edits.find(window);
    return found == g_edits.end() ? nullptr : &found->second;
}

void measure(HWND window, Edit& edit) {
    if (edit.measured)
        return;
    HDC dc = GetDC(window);
    HGDIOBJ old_font = edit.font ? SelectObject(dc, edit.font) : 0;
    // The font's characters have fixed advances, so a run of text is as wide as its characters.
    for (int c = 1; c < 256; ++c) {
        const char one = static_cast<char>(c);
        edit.advance[static_cast<size_t>(c)] = LOWORD(GetTextExtent(dc, &one, 1));
    }
    edit.line_height = text_height(dc);
    if (old_font)
        SelectObject(dc, old_font);
    ReleaseDC(window, dc);
    edit.measured = true;
}

// The width of the shown characters from `from` up to, not including, `to`.
int width_between(const Edit& edit, int from, int to) {
    int width = 0;
    for (int i = from; i < to; ++i) width += edit.advance[edit.shown(i)];
    return width;
}

int text_room(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return std::max(client.right - 2 * kMargin, 0);
}

int text_top(HWND window, const Edit& edit) {
    RECT client;
    GetClientRect(window, &client);
    return std::max((client.bottom - edit.line_height) / 2, 0);
}

// Scrolls the view so that the caret is in it and as much text as fits is shown.
void scroll_to_caret(HWND window, Edit& edit) {
    if (!edit.auto_scroll) {
        edit.first_visible = 0;
        return;
    }
    measure(window, edit);
    const int room = text_room(window);
    edit.first_visible = std::clamp(edit.first_visible, 0, edit.caret);
    int width = width_between(edit, edit.first_visible, edit.caret);
    while (width > room && edit.first_visible < edit.caret)
        width -= edit.advance[edit.shown(edit.first_visible++)];
    // Text that became shorter is pulled back into the view from the left.
    int shown_width = width_between(edit, edit.first_visible, edit.length());
    while (edit.first_visible > 0) {
        const int before = edit.advance[edit.shown(edit.first_visible - 1)];
        if (shown_width + before > room)
            break;
        shown_width += before;
        --edit.first_visible;
    }
}

// The character boundary nearest to a point of the client area.
int index_at(HWND window, Edit& edit, int x) {
    measure(window, edit);
    // Left of the window, while dragging, the selection reaches back one more character.
    if (x < 0)
        return std::max(edit.first_visible - 1, 0);
    int left = kMargin;
    for (int i = edit.first_visible; i < edit.length(); ++i) {
        const int advance = edit.advance[edit.shown(i)];
        if (x < left + advance / 2)
            return i;
        left += advance;
    }
    return edit.length();
}

// --- Changing the text and the selection -----------------------------------------------------

void set_selection(HWND window, Edit& edit, int anchor, int caret) {
    edit.anchor = std::clamp(anchor, 0, edit.length());
    edit.caret = std::clamp(caret, 0, edit.length());
    scroll_to_caret(window, edit);
    redraw(window);
}

// Tells the parent of a change of the text, around showing it. The parent may destroy the
// control while it hears of it, so the control's state is looked up again afterwards.
void text_changed(HWND window) {
    if (Edit* edit = find_edit(window))
        scroll_to_caret(window, *edit);
    notify_parent(window, EN_UPDATE);
    if (!find_edit(window))
        return;
    redraw(window);
    notify_parent(window, EN_CHANGE);
}

void replace_selection(HWND window, Edit& edit, const std::string& with) {
    const int low = edit.low();
    edit.text.replace(static_cast<size_t>(low), static_cast<size_t>(edit.high() - low), with);
    edit.anchor = edit.caret = low + static_cast<int>(with.size());
    text_changed(window);
}

void type_character(HWND window, Edit& edit, char typed) {
    const int new_length = edit.length() - (edit.high() - edit.low()) + 1;
    bool refused = new_length > edit.limit;
    if (!refused && !edit.auto_scroll) {
        // Without scrolling, what does not fit in the window cannot be typed.
        measure(window, edit);
        const unsigned char shown =
            edit.password ? kMaskCharacter : static_cast<unsigned char>(typed);
        const int width = width_between(edit, 0, edit.low()) + edit.advance[shown] +
                          width_between(edit, edit.high(), edit.length());
        refused = width > text_room(window);
    }
    if (refused) {
        MessageBeep(0);
        return;
    }
    replace_selection(window, edit, std::string(1, typed));
}

void backspace(HWND window, Edit& edit) {
    if (edit.low() == edit.high()) {
        if (edit.caret == 0)
            return;
        edit.anchor = edit.caret - 1;
    }
    replace_selection(window, edit, "");
}

void delete_forward(HWND window, Edit& edit) {
    if (edit.low() == edit.high()) {
        if (edit.caret == edit.length())
            return;
        edit.anchor = edit.caret + 1;
    }
    replace_selection(window, edit, "");
}

// Left and Right move the caret one character, or to that end of a selection; with Shift
// they move only the caret, so the selection grows or shrinks.
void step(HWND window, Edit& edit, int direction, bool extend) {
    if (extend) {
        set_selection(window, edit, edit.anchor, edit.caret + direction);
        return;
    }
    int to = edit.low() != edit.high() ? (direction < 0 ? edit.low() : edit.high())
                                       : edit.caret + direction;
    set_selection(window, edit, to, to);
}

void jump(HWND window, Edit& edit, int to, bool extend) {
    set_selection(window, edit, extend ? edit.anchor : to, to);
}

bool key_down(HWND window, Edit& edit, WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
        case VK_LEFT:
        case VK_UP:
            step(window, edit, -1, shift);
            return true;
        case VK_RIGHT:
        case VK_DOWN:
            step(window, edit, 1, shift);
            return true;
        case VK_HOME:
            jump(window, edit, 0, shift);
            return true;
        case VK_END:
            jump(window, edit, edit.length(), shift);
            return true;
        case VK_DELETE:
            delete_forward(window, edit);
            return true;
        default:
            return false;
    }
}

// --- Painting --------------------------------------------------------------------------------

void paint(HWND window, Edit& edit) {
    measure(window, edit);
    HideCaret(window);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ old_font = edit.font ? SelectObject(dc, edit.font) : 0;
    RECT client;
    GetClientRect(window, &client);
    fill_colour(dc, 0, 0, client.right, client.bottom, GetSysColor(COLOR_WINDOW));
    const int top = text_top(window, edit);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    const COLORREF text_colour = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    // The selection shows only while the edit has the focus.
    const int low = edit.focused ? std::max(edit.low(), edit.first_visible) : edit.length();
    const int high = edit.focused ? std::max(edit.high(), edit.first_visible) : edit.length();
    SetBkMode(dc, TRANSPARENT);
    std::string run;
    int x = kMargin;
    auto draw_run = [&](int from, int to, bool selected) {
        if (from >= to || x >= client.right)
            return;
        run.clear();
        int width = 0;
        for (int i = from; i < to && x + width < client.right; ++i) {
            run.push_back(static_cast<char>(edit.shown(i)));
            width += edit.advance[edit.shown(i)];
        }
        if (selected)
            fill_colour(dc, x, top, x + width, top + edit.line_height,
                        GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_colour);
        TextOut(dc, x, top, run.c_str(), static_cast<int>(run.size()));
        x += width;
    };
    draw_run(edit.first_visible, low, false);
    draw_run(low, high, true);
    draw_run(high, edit.length(), false);
    if (old_font)
        SelectObject(dc, old_font);
    EndPaint(window, &ps);
    if (edit.focused)
        SetCaretPos(kMargin + width_between(edit, edit.first_visible, edit.caret), top);
    ShowCaret(window);
}

// --- The procedure ---------------------------------------------------------------------------

void set_focus(HWND window, Edit& edit) {
    measure(window, edit);
    edit.focused = true;
    CreateCaret(window, 0, kCaretWidth, edit.line_height);
    SetCaretPos(kMargin + width_between(edit, edit.first_visible, edit.caret),
                text_top(window, edit));
    ShowCaret(window);
    redraw(window);
    notify_parent(window, EN_SETFOCUS);
}

void kill_focus(HWND window, Edit& edit) {
    edit.focused = false;
    if (edit.dragging) {
        edit.dragging = false;
        if (GetCapture() == window)
            ReleaseCapture();
    }
    DestroyCaret();
    redraw(window);
    notify_parent(window, EN_KILLFOCUS);
}

int copy_text(const Edit& edit, WPARAM size, LPARAM buffer_pointer) {
    char* buffer = static_cast<char*>(LParamToPointer(buffer_pointer));
    if (!buffer || size == 0)
        return 0;
    const size_t count = std::min(edit.text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, edit.text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

}  // namespace

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        Edit edit;
        const auto style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
        edit.password = (style & ES_PASSWORD) != 0;
        edit.auto_scroll = (style & ES_AUTOHSCROLL) != 0;
        edit.text = window_text(window);
        g_edits[window] = std::move(edit);
        return 0;
    }
    Edit* found = find_edit(window);
    if (!found)
        return DefWindowProc(window, message, wParam, lParam);
    Edit& edit = *found;
    switch (message) {
        case WM_NCDESTROY:
            g_edits.erase(window);
            return DefWindowProc(window, message, wParam, lParam);
        case WM_PAINT:
            paint(window, edit);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the painting covers every pixel
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETTEXT: {
            const char* text = static_cast<const char*>(LParamToPointer(lParam));
            edit.text = text ? text : "";
            edit.anchor = edit.caret = edit.first_visible = 0;
            text_changed(window);
            return TRUE;
        }
        case WM_GETTEXT:
            return copy_text(edit, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return edit.length();
        case WM_SETFONT:
            edit.font = static_cast<HFONT>(wParam);
            edit.measured = false;
            if (edit.focused) {
                // The caret takes the height of the new font.
                measure(window, edit);
                CreateCaret(window, 0, kCaretWidth, edit.line_height);
                ShowCaret(window);
            }
            scroll_to_caret(window, edit);
            if (LOWORD(static_cast<DWORD>(lParam)))
                redraw(window);
            return 0;
        case WM_GETFONT:
            return edit.font;
        case WM_SIZE:
            scroll_to_caret(window, edit);
            return 0;
        case WM_ENABLE:
            redraw(window);
            return 0;
        case WM_SETFOCUS:
            set_focus(window, edit);
            return 0;
        case WM_KILLFOCUS:
            kill_focus(window, edit);
            return 0;
        case WM_CHAR: {
            const auto typed = static_cast<unsigned char>(wParam);
            if (!IsWindowEnabled(window))
                return 0;
            if (typed == kBackspace) {
                backspace(window, edit);
            } else if (typed < kFirstPrintable || typed == kDelete) {
                // A control character is no text: refused aloud, like a character the display
                // could not give in the code page, which arrives as one.
                MessageBeep(0);
            } else {
                type_character(window, edit, static_cast<char>(typed));
            }
            return 0;
        }
        case WM_KEYDOWN:
            if (IsWindowEnabled(window) && key_down(window, edit, wParam))
                return 0;
            return DefWindowProc(window, message, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!IsWindowEnabled(window))
                return 0;
            if (GetFocus() != window)
                SetFocus(window);
            Edit* still = find_edit(window);
            if (!still)
                return 0;
            const int at = index_at(window, *still, mouse_point(lParam).x);
            set_selection(window, *still, (wParam & MK_SHIFT) ? still->anchor : at, at);
            still->dragging = true;
            SetCapture(window);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (edit.dragging)
                set_selection(window, edit, edit.anchor,
                              index_at(window, edit, mouse_point(lParam).x));
            return 0;
        case WM_LBUTTONUP:
        case WM_CANCELMODE:
            if (edit.dragging) {
                edit.dragging = false;
                if (GetCapture() == window)
                    ReleaseCapture();
            }
            return 0;
        case EM_GETSEL:
            return MAKELONG(static_cast<WORD>(edit.low()), static_cast<WORD>(edit.high()));
        case EM_SETSEL: {
            const WORD start = LOWORD(static_cast<DWORD>(lParam));
            const WORD end = HIWORD(static_cast<DWORD>(lParam));
            set_selection(window, edit, start == kToTheEnd ? edit.length() : start,
                          end == kToTheEnd ? edit.length() : end);
            return TRUE;
        }
        case EM_LIMITTEXT:
            edit.limit = wParam == 0 ? kDefaultLimit : wParam;
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace win16::detail::controls
