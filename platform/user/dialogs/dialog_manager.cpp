// The dialog manager.
//
// Sections: creation from a template; the modal loop; the default dialog procedure; the
// dialog keyboard.
#include "user/dialogs/dialog_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/ansi_case.h"
#include "user/hooks.h"
#include "user/window_manager.h"

namespace win16::detail {

namespace {

constexpr LRESULT kHasDefaultId = 0x534B;  // DC_HASDEFID, the high word of DM_GETDEFID's answer
constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;

int mul_div(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    // Rounded to the nearest, as the system's MulDiv did.
    return static_cast<int>((product >= 0 ? product + denominator / 2 : product - denominator / 2) /
                            denominator);
}

LRESULT dialog_code(HWND control, MSG* msg = nullptr) {
    return SendMessage(control, WM_GETDLGCODE, 0, msg ? PointerToLParam(msg) : 0);
}

bool is_push_button(HWND control) {
    return (dialog_code(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Visible and enabled itself; the dialog around it may not be shown yet.
bool can_take_focus(const WindowManager& windows, HWND control) {
    const Window* window = windows.find(control);
    return window && window->visible && window->is_enabled();
}

DWORD style_of(HWND window) {
    return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
}

}  // namespace

DialogState* DialogManager::find(HWND dialog) {
    auto found = m_dialogs.find(dialog);
    return found == m_dialogs.end() ? nullptr : &found->second;
}

bool DialogManager::keep_focus_until_activated(HWND top_level, HWND control) {
    DialogState* dialog = find(top_level);
    if (!dialog)
        return false;
    dialog->saved_focus = control;
    return true;
}

// --- Creation from a template ----------------------------------------------------------------

void DialogManager::register_dialog_class() {
    if (m_windows.find_class(kDialogClass))
        return;
    WNDCLASS dialog_class{};
    // The screen under a dialog is kept and put back when it goes.
    dialog_class.style = CS_SAVEBITS;
    dialog_class.lpfnWndProc = DefDlgProc;
    dialog_class.lpszClassName = kDialogClass;
    RegisterClass(&dialog_class);
}

HWND DialogManager::create_dialog(HINSTANCE instance, const DIALOGRESOURCE& resource, HWND owner,
                                  DLGPROC procedure) {
    register_dialog_class();

    LOGFONT request{};
    request.lfHeight = static_cast<int16_t>(
        -mul_div(resource.pointSize ? resource.pointSize : 8, kScreenDpi, kPointsPerInch));
    std::string face = resource.fontName ? resource.fontName : "System";
    request.lfWeight =
        static_cast<int16_t>(lstrcmpi(face.c_str(), "System") == 0 ? FW_BOLD : FW_NORMAL);
    std::snprintf(request.lfFaceName, LF_FACESIZE, "%s", face.c_str());
    HFONT font = CreateFontIndirect(&request);
    TEXTMETRIC metrics{};
    HDC screen = GetDC(0);
    HGDIOBJ old_font = SelectObject(screen, font);
    GetTextMetrics(screen, &metrics);
    SelectObject(screen, old_font);
    ReleaseDC(0, screen);
    const int base_x = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 6;
    const int base_y = metrics.tmHeight > 0 ? metrics.tmHeight : 13;
    auto to_x = [&](int units) { return mul_div(units, base_x, 4); };
    auto to_y = [&](int units) { return mul_div(units, base_y, 8); };

    // The template gives the client area; the frame and caption go around it.
    Window probe;
    probe.style = resource.style;
    const int frame = probe.frame_width();
    const int caption = probe.has_caption() ? kCaptionHeight : 0;
    int x = to_x(resource.x) - frame, y = to_y(resource.y) - frame - caption;
    if (const Window* owner_window = m_windows.find(owner)) {
        // A dialog's place is counted from its owner's client area.
        x += owner_window->client_rect().left;
        y += owner_window->client_rect().top;
    }
    const int width = to_x(resource.cx) + 2 * frame;
    const int height = to_y(resource.cy) + 2 * frame + caption;
    HWND dialog = CreateWindowEx(0, kDialogClass, resource.caption ? resource.caption : "",
                                 resource.style & ~WS_VISIBLE & ~WS_CHILD, x, y, width, height,
                                 owner, 0, instance, nullptr);
    if (!dialog) {
        DeleteObject(font);
        return 0;
    }
    DialogState& state = add(dialog);
    state.procedure = procedure;
    state.font = font;
    state.base_x = base_x;
    state.base_y = base_y;

    bool default_found = false;
    for (size_t i = 0; i < resource.itemCount; ++i) {
        const DIALOGITEM& item = resource.items[i];
        HWND control =
            CreateWindowEx(0, item.className, item.text ? item.text : "", item.style | WS_CHILD,
                           to_x(item.x), to_y(item.y), to_x(item.cx), to_y(item.cy), dialog,
                           static_cast<HMENU>(static_cast<UINT>(item.id)), instance, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return 0;
        }
        SendMessage(control, WM_SETFONT, font, 0);
        if (!default_found && (dialog_code(control) & DLGC_DEFPUSHBUTTON)) {
            state.default_id = static_cast<UINT>(item.id);
            default_found = true;
        }
    }

    HWND first = next_tab_stop(dialog, 0, false);
    // A nonzero answer gives the focus to the control named in wParam, the first tab stop.
    if (SendMessage(dialog, WM_INITDIALOG, first, 0) && IsWindow(dialog) && IsWindow(first))
        focus_control(dialog, first);
    if (IsWindow(dialog) && (resource.style & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOWNORMAL);
    return IsWindow(dialog) ? dialog : 0;
}

// --- The modal loop --------------------------------------------------------------------------

int DialogManager::run_modal(HWND dialog, HWND owner) {
    DialogState* state = find(dialog);
    if (!state)
        return -1;
    const bool owner_was_enabled = owner && IsWindowEnabled(owner);
    // Disabling the owner takes the focus from it; an owner that is a dialog gets its field back
    // when it is active again.
    DialogState* outer = find(owner);
    if (outer && m_windows.is_descendant(m_windows.focus(), owner))
        outer->saved_focus = m_windows.focus();
    if (owner_was_enabled)
        EnableWindow(owner, FALSE);
    if (!state->ended && !IsWindowVisible(dialog))
        ShowWindow(dialog, SW_SHOWNORMAL);
    while ((state = find(dialog)) && !state->ended) {
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The quit message belongs to the program's own loop: it is put back for it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (m_hooks.filter(MSGF_DIALOGBOX, msg))
            continue;
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    int result = state ? state->result : -1;
    // The owner takes the activation back before the dialog goes.
    if (owner_was_enabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) {
        if (owner && IsWindow(owner) && GetActiveWindow() == dialog)
            m_windows.activate(owner);
        DestroyWindow(dialog);
    }
    return result;
}

// --- The dialog keyboard ---------------------------------------------------------------------

HWND DialogManager::next_tab_stop(HWND dialog, HWND from, bool backwards) {
    std::vector<HWND> controls = m_windows.children_of(dialog);
    if (controls.empty())
        return 0;
    if (backwards)
        std::reverse(controls.begin(), controls.end());
    auto start = std::find(controls.begin(), controls.end(), from);
    size_t first = start == controls.end() ? 0 : static_cast<size_t>(start - controls.begin()) + 1;
    for (size_t i = 0; i < controls.size(); ++i) {
        HWND candidate = controls[(first + i) % controls.size()];
        if ((style_of(candidate) & WS_TABSTOP) && can_take_focus(m_windows, candidate))
            return candidate;
    }
    return 0;
}

namespace {

// The controls of the group that holds `control`: from the one with WS_GROUP at or before it
// up to the next WS_GROUP.
std::vector<HWND> group_of(const WindowManager& windows, HWND dialog, HWND control) {
    std::vector<HWND> controls = windows.children_of(dialog);
    auto at = std::find(controls.begin(), controls.end(), control);
    if (at == controls.end())
        return {};
    auto begin = at;
    while (begin != controls.begin() && !(style_of(*begin) & WS_GROUP)) --begin;
    auto end = at + 1;
    while (end != controls.end() && !(style_of(*end) & WS_GROUP)) ++end;
    return {begin, end};
}

HWND next_in_group(const WindowManager& windows, HWND dialog, HWND from, bool backwards) {
    std::vector<HWND> group = group_of(windows, dialog, from);
    if (group.empty())
        return 0;
    if (backwards)
        std::reverse(group.begin(), group.end());
    auto at = std::find(group.begin(), group.end(), from);
    size_t start = static_cast<size_t>(at - group.begin()) + 1;
    for (size_t i = 0; i < group.size(); ++i) {
        HWND candidate = group[(start + i) % group.size()];
        bool focusable = !(dialog_code(candidate) & DLGC_STATIC);
        if (focusable && can_take_focus(windows, candidate))
            return candidate;
    }
    return 0;
}

char mnemonic_of(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(ansi_lower(static_cast<uint8_t>(text[i + 1])));
    }
    return 0;
}

void click(HWND dialog, HWND control) {
    DWORD kind = style_of(control) & 0x0F;
    if (kind == BS_AUTOCHECKBOX)
        SendMessage(control, BM_SETCHECK, SendMessage(control, BM_GETCHECK, 0, 0) ? 0 : 1, 0);
    SendMessage(dialog, WM_COMMAND, GetWindowWord(control, GWW_ID),
                MAKELPARAM(control, BN_CLICKED));
}

}  // namespace

// The default push button's look follows the focus: a focused push button looks like the
// default, and the default button looks so again once the focus leaves the push buttons.
void DialogManager::update_default_look(HWND dialog, HWND focus) {
    DialogState* state = find(dialog);
    if (!state)
        return;
    HWND default_button = GetDlgItem(dialog, static_cast<int>(state->default_id));
    HWND looks_default = (focus && is_push_button(focus)) ? focus : default_button;
    for (HWND control : m_windows.children_of(dialog)) {
        LRESULT code = dialog_code(control);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            continue;
        bool want_default = control == looks_default;
        if (want_default != ((code & DLGC_DEFPUSHBUTTON) != 0))
            SendMessage(control, BM_SETSTYLE, want_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                        TRUE);
    }
}

// Finds the control whose '&' letter is `letter`, after the focused one and round; a button
// is pressed, a label hands the focus to the control that follows it.
bool DialogManager::handle_mnemonic(HWND dialog, char typed) {
    char letter = static_cast<char>(ansi_lower(static_cast<uint8_t>(typed)));
    if (!letter)
        return false;
    std::vector<HWND> controls = m_windows.children_of(dialog);
    auto focus_at = std::find(controls.begin(), controls.end(), m_windows.focus());
    size_t start =
        focus_at == controls.end() ? 0 : static_cast<size_t>(focus_at - controls.begin()) + 1;
    for (size_t i = 0; i < controls.size(); ++i) {
        size_t index = (start + i) % controls.size();
        HWND control = controls[index];
        const Window* window = m_windows.find(control);
        if (!window || mnemonic_of(window->text) != letter || !can_take_focus(m_windows, control))
            continue;
        LRESULT code = dialog_code(control);
        if (code & DLGC_STATIC) {
            // A label: the focus goes to the next control that can take it.
            for (size_t j = 1; j < controls.size(); ++j) {
                HWND next = controls[(index + j) % controls.size()];
                if (!(dialog_code(next) & DLGC_STATIC) && can_take_focus(m_windows, next)) {
                    focus_control(dialog, next);
                    return true;
                }
            }
            return true;
        }
        if (code & DLGC_BUTTON) {
            focus_control(dialog, control);
            click(dialog, control);
            return true;
        }
        focus_control(dialog, control);
        return true;
    }
    return false;
}

void DialogManager::focus_control(HWND dialog, HWND control) {
    if (!control)
        return;
    SetFocus(control);
    // An edit field that is moved into has all its text selected.
    if (dialog_code(control) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    update_default_look(dialog, control);
}

BOOL DialogManager::is_dialog_message(HWND dialog, MSG* msg) {
    if (!msg || !find(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !m_windows.is_descendant(msg->hwnd, dialog))
        return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN: {
            LRESULT code = dialog_code(msg->hwnd, msg);
            if (code & DLGC_WANTALLKEYS)
                break;
            HWND focus = m_windows.focus();
            switch (msg->wParam) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB)
                        break;
                    focus_control(dialog, next_tab_stop(dialog, focus, GetKeyState(VK_SHIFT) < 0));
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                    if (code & DLGC_WANTARROWS)
                        break;
                    focus_control(dialog,
                                  next_in_group(m_windows, dialog, focus,
                                                msg->wParam == VK_LEFT || msg->wParam == VK_UP));
                    return TRUE;
                case VK_RETURN: {
                    // A focused push button is pressed; otherwise the default button.
                    HWND button =
                        focus && is_push_button(focus)
                            ? focus
                            : GetDlgItem(dialog, static_cast<int>(find(dialog)->default_id));
                    UINT id = button ? GetWindowWord(button, GWW_ID) : find(dialog)->default_id;
                    if (!button || can_take_focus(m_windows, button))
                        SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(button, BN_CLICKED));
                    return TRUE;
                }
                case VK_ESCAPE:
                    SendMessage(dialog, WM_COMMAND, IDCANCEL,
                                MAKELPARAM(GetDlgItem(dialog, IDCANCEL), BN_CLICKED));
                    return TRUE;
            }
            break;
        }
        case WM_CHAR:
            if (dialog_code(msg->hwnd, msg) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))
                break;
            if (handle_mnemonic(dialog, static_cast<char>(msg->wParam)))
                return TRUE;
            break;
        case WM_SYSCHAR:
            if (handle_mnemonic(dialog, static_cast<char>(msg->wParam)))
                return TRUE;
            break;
    }
    HWND focus_before = m_windows.focus();
    TranslateMessage(msg);
    DispatchMessage(msg);
    if (find(dialog) && m_windows.focus() != focus_before &&
        m_windows.is_descendant(m_windows.focus(), dialog))
        update_default_look(dialog, m_windows.focus());
    return TRUE;
}

LRESULT DialogManager::default_procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* state = find(dialog);
    if (!state)
        return DefWindowProc(dialog, message, wParam, lParam);
    if (state->procedure) {
        BOOL claimed = state->procedure(dialog, message, wParam, lParam);
        // A claimed message answers 0 to the system, except those whose answer is the
        // procedure's result itself.
        if (claimed)
            return message == WM_INITDIALOG || message == WM_CTLCOLOR ? claimed : 0;
        if (!(state = find(dialog)))
            return 0;
    }
    switch (message) {
        case WM_INITDIALOG:
            return 0;
        case WM_CLOSE:
            PostMessage(dialog, WM_COMMAND, IDCANCEL,
                        MAKELPARAM(GetDlgItem(dialog, IDCANCEL), BN_CLICKED));
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(dialog, &client);
            FillRect(static_cast<HDC>(wParam), &client, static_cast<HBRUSH>(COLOR_WINDOW + 1));
            return 1;
        }
        case DM_GETDEFID:
            return MAKELONG(static_cast<WORD>(state->default_id), kHasDefaultId);
        case DM_SETDEFID:
            state->default_id = wParam;
            update_default_look(dialog, m_windows.focus());
            return 1;
        case WM_NEXTDLGCTL:
            if (LOWORD(static_cast<DWORD>(lParam)))
                focus_control(dialog, static_cast<HWND>(wParam));
            else
                focus_control(dialog, next_tab_stop(dialog, m_windows.focus(), wParam != 0));
            return 0;
        case WM_ACTIVATE:
            if (wParam == WA_INACTIVE) {
                if (m_windows.is_descendant(m_windows.focus(), dialog))
                    state->saved_focus = m_windows.focus();
            } else {
                HWND focus = m_windows.focus();
                if (!m_windows.is_descendant(focus, dialog)) {
                    HWND back = IsWindow(state->saved_focus) ? state->saved_focus
                                                             : next_tab_stop(dialog, 0, false);
                    if (back)
                        SetFocus(back);
                    else
                        SetFocus(dialog);
                }
            }
            return 0;
        case WM_SETFOCUS:
            if (IsWindow(state->saved_focus) && m_windows.is_descendant(state->saved_focus, dialog))
                SetFocus(state->saved_focus);
            return 0;
        case WM_GETFONT:
            return state->font;
        case WM_NCDESTROY: {
            HFONT font = state->font;
            remove(dialog);
            DeleteObject(font);
            return DefWindowProc(dialog, message, wParam, lParam);
        }
        default:
            return DefWindowProc(dialog, message, wParam, lParam);
    }
}

}  // namespace win16::detail
