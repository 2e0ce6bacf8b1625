// The USER calls about messages: taking, translating, dispatching, posting and sending them,
// registered messages, timers and the time.
#include <win16.h>

#include "platform.h"

using win16::detail::Platform;

namespace {
// Looked up anew on each call, so no reference to a platform is kept between calls.
Platform& platform() {
    return Platform::current();
}
}  // namespace

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    MSG taken;
    platform().queue().get_message(taken, window, first, last, true, true);
    if (msg)
        *msg = taken;
    // WM_QUIT is copied out like any other message, so a loop that ends on FALSE can still read
    // the exit code from wParam.
    return taken.message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    MSG taken;
    // Without PM_REMOVE the message stays queued, and get_message makes no timer tick, since
    // make_timer refuses unless it may remove.
    const bool take = (remove & PM_REMOVE) != 0;
    if (!platform().queue().get_message(taken, window, first, last, take, false))
        return FALSE;
    if (msg)
        *msg = taken;
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    char typed = platform().queue().character_of(msg->wParam);
    if (typed == 0)
        return FALSE;
    UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // Going through unsigned char stops a character above 127 from being sign-extended where char
    // is signed: 0xE9 arrives as 0x00E9. The character joins the end of the queue, behind messages
    // already posted.
    PostMessage(msg->hwnd, message, static_cast<unsigned char>(typed), msg->lParam);
    return TRUE;
}

LONG DispatchMessage(const MSG* msg) {
    return msg ? platform().queue().dispatch(*msg) : 0;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Platform& p = platform();
    if (window && !p.windows().exists(window))
        return FALSE;
    // The time and cursor position are those of posting, not of reading. A zero window passes the
    // check above, and dispatch then sends the message to no window.
    p.queue().post(MSG{window, message, wParam, lParam, p.clock().now(), p.queue().cursor()});
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return platform().windows().send(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    platform().queue().post_quit(exitCode);
}

UINT RegisterWindowMessage(LPCSTR text) {
    return text ? platform().queue().register_message(text) : 0;
}

DWORD GetMessagePos() {
    POINT where = platform().queue().last_message_position();
    // x goes in the low word and y in the high word: (16, 2) gives 0x00020010.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(where.x), static_cast<WORD>(where.y)));
}

UINT SetTimer(HWND window, UINT id, UINT periodMs, TIMERPROC proc) {
    Platform& p = platform();
    if (window && !p.windows().exists(window))
        return 0;
    return p.timers().set(window, id, periodMs, proc, p.clock().now());
}

BOOL KillTimer(HWND window, UINT id) {
    return platform().timers().kill(window, id) ? TRUE : FALSE;
}

DWORD GetTickCount() {
    return platform().clock().now();
}
