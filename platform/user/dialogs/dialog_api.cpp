// The dialog calls of win16.h: DialogBox and EndDialog, the dialog keyboard and the default
// dialog procedure, and the calls about a dialog's items.
#include <win16.h>

#include <cstdint>
#include <cstdio>

#include "platform.h"
#include "user/dialogs/dialog_manager.h"

using namespace win16::detail;

namespace {

const DIALOGRESOURCE* find_template(HINSTANCE instance, LPCSTR name) {
    const RESOURCEMODULE* resources = Platform::current().modules().resources_of(instance);
    auto id = reinterpret_cast<uintptr_t>(name);
    // Templates are named by number, as MAKEINTRESOURCE makes them.
    if (!resources || id > 0xFFFF)
        return nullptr;
    for (size_t i = 0; i < resources->dialogCount; ++i)
        if (resources->dialogs[i]->id == id)
            return resources->dialogs[i];
    return nullptr;
}

}  // namespace

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    const DIALOGRESOURCE* resource = find_template(instance, templateName);
    if (!resource)
        return -1;
    if (owner && !IsWindow(owner))
        return -1;
    DialogManager& dialogs = Platform::current().dialogs();
    HWND dialog =
        dialogs.create_dialog(instance, *resource, owner, reinterpret_cast<DLGPROC>(dialogProc));
    if (!dialog)
        return -1;
    return dialogs.run_modal(dialog, owner);
}

void EndDialog(HWND dialog, int result) {
    if (DialogState* state = Platform::current().dialogs().find(dialog)) {
        state->ended = true;
        state->result = result;
    }
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    return Platform::current().dialogs().is_dialog_message(dialog, msg);
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return Platform::current().dialogs().default_procedure(dialog, message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int id) {
    Platform& p = Platform::current();
    for (HWND child : p.windows().children_of(dialog))
        if (static_cast<int16_t>(p.windows().find(child)->id) == static_cast<int16_t>(id))
            return child;
    return 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(item, buffer, size);
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    if (HWND item = GetDlgItem(dialog, id))
        SetWindowText(item, text);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[8];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int16_t>(value));
    else
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Leading blanks, a minus sign when signed, then digits to the end (trailing blanks
    // allowed); a value that does not fit in 16 bits is not translated.
    if (translated)
        *translated = FALSE;
    char text[64];
    if (!GetDlgItemText(dialog, id, text, sizeof text))
        return 0;
    const char* at = text;
    while (*at == ' ' || *at == '\t') ++at;
    bool negative = false;
    if (isSigned && *at == '-') {
        negative = true;
        ++at;
    }
    if (*at < '0' || *at > '9')
        return 0;
    long value = 0;
    while (*at >= '0' && *at <= '9') {
        value = value * 10 + (*at++ - '0');
        if (value > 65535)
            return 0;
    }
    while (*at == ' ' || *at == '\t') ++at;
    if (*at)
        return 0;
    if (negative)
        value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535)
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(value);
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
    SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}
