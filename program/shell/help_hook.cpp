// The F1 hook. Every modal loop of the platform hands its messages to the message-filter hooks
// first; this one turns F1 in a dialog box into the registered help message, posted to the
// dialog itself, so that any dialog that offers help answers F1 wherever its focus is.
#include "shell/shell.h"

FARPROC hookInstance = nullptr;
FARPROC hookPrevious = nullptr;

LRESULT HELPMESSAGEFILTERHOOKFUNCTION(int code, WPARAM wParam, LPARAM lParam) {
    if (code < 0)
        return DefHookProc(code, wParam, lParam, &hookPrevious);
    // Menus, moving a window and the other loops keep their keys.
    if (code > 0)
        return 0;
    const MSG* msg = static_cast<const MSG*>(LParamToPointer(lParam));
    if (!msg || msg->message != WM_KEYDOWN || msg->wParam != VK_F1)
        return DefHookProc(code, wParam, lParam, &hookPrevious);
    // From the control that has the focus up to the dialog, the first window that is no child.
    HWND window = msg->hwnd;
    while (GetWindowLong(window, GWL_STYLE) & WS_CHILD) {
        HWND parent = GetWindowWord(window, GWW_HWNDPARENT);
        if (!parent)
            break;
        window = parent;
    }
    PostMessage(window, helpMessage, 0, 0);
    return 1;
}
