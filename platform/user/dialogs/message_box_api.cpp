// MessageBox: a dialog made for its text, with an icon and an OK button, centred on the
// screen and run like any modal dialog.
#include <win16.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform.h"
#include "user/dialogs/dialog_manager.h"

using namespace win16::detail;

namespace {

constexpr int16_t kIconId = 20;
constexpr int16_t kTextId = 21;
constexpr int kMargin = 12;  // pixels around and between the parts
constexpr int kIconSide = 32;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 24;
constexpr int kMaxTextWidth = 400;

LPCSTR icon_for(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONHAND:
            return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32513));
        case MB_ICONEXCLAMATION:
            return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32515));
        default:
            return nullptr;
    }
}

BOOL MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (wParam == IDOK || wParam == IDCANCEL) {
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (owner && !IsWindow(owner))
        owner = 0;
    std::string body = text ? text : "";
    LPCSTR icon = icon_for(type);

    // Measure the text in the dialog font to lay the box out in pixels.
    HDC screen = GetDC(0);
    HGDIOBJ old_font = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC metrics{};
    GetTextMetrics(screen, &metrics);
    RECT measured{0, 0, static_cast<int16_t>(kMaxTextWidth), 0};
    DrawText(screen, body.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    DWORD caption_extent = GetTextExtent(screen, caption ? caption : "", lstrlen(caption));
    SelectObject(screen, old_font);
    ReleaseDC(0, screen);
    const int base_x = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 8;
    const int base_y = metrics.tmHeight > 0 ? metrics.tmHeight : 16;

    const int text_left = kMargin + (icon ? kIconSide + kMargin : 0);
    const int text_width = measured.right - measured.left + 2;
    const int text_height = std::max<int>(measured.bottom - measured.top, base_y);
    const int top_part = std::max(text_height, icon ? kIconSide : 0);
    const int client_width = std::max({text_left + text_width + kMargin, kButtonWidth + 2 * kMargin,
                                       static_cast<int>(LOWORD(caption_extent)) + 48});
    const int button_top = kMargin + top_part + kMargin;
    const int client_height = button_top + kButtonHeight + kMargin;

    // Pixels to dialog units, rounding up so nothing is cut.
    auto du_x = [&](int px) { return static_cast<int16_t>((px * 4 + base_x - 1) / base_x); };
    auto du_y = [&](int px) { return static_cast<int16_t>((px * 8 + base_y - 1) / base_y); };
    DIALOGITEM items[3];
    size_t count = 0;
    if (icon)
        items[count++] = {"static",        "",
                          kIconId,         du_x(kMargin),
                          du_y(kMargin),   du_x(kIconSide),
                          du_y(kIconSide), WS_VISIBLE | SS_ICON};
    int text_top = kMargin + (top_part - text_height) / 2;
    items[count++] = {
        "static",       body.c_str(),     kTextId,           du_x(text_left),
        du_y(text_top), du_x(text_width), du_y(text_height), WS_VISIBLE | SS_LEFT | SS_NOPREFIX};
    items[count++] = {"button",
                      "OK",
                      IDOK,
                      du_x((client_width - kButtonWidth) / 2),
                      du_y(button_top),
                      du_x(kButtonWidth),
                      du_y(kButtonHeight),
                      WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON};
    DIALOGRESOURCE resource{0,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                            0,
                            0,
                            du_x(client_width),
                            du_y(client_height),
                            caption ? caption : "Error",
                            "System",
                            8,
                            items,
                            count};
    DialogManager& dialogs = Platform::current().dialogs();
    HWND dialog = dialogs.create_dialog(0, resource, owner, MessageBoxProc);
    if (!dialog)
        return 0;
    if (icon)
        SendDlgItemMessage(dialog, kIconId, STM_SETICON, LoadIcon(0, icon), 0);
    // Centred on the screen, whoever owns it.
    RECT rect;
    GetWindowRect(dialog, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    MoveWindow(dialog, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, FALSE);
    return dialogs.run_modal(dialog, owner);
}
