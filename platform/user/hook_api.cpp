// The hook calls of win16.h: the message-filter hooks of the platform's modal loops.
#include <win16.h>

#include "platform.h"

using win16::detail::Platform;

FARPROC SetWindowsHook(int kind, FARPROC hook) {
    if (kind != WH_MSGFILTER || !hook)
        return nullptr;
    return Platform::current().hooks().install(hook);
}

BOOL UnhookWindowsHook(int kind, FARPROC hook) {
    if (kind != WH_MSGFILTER)
        return FALSE;
    return Platform::current().hooks().remove(hook) ? TRUE : FALSE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, FARPROC* next) {
    // `next` holds the hook installed before the caller, as SetWindowsHook returned it.
    if (!next || !*next)
        return 0;
    return reinterpret_cast<HOOKPROC>(*next)(code, wParam, lParam);
}
