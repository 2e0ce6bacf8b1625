// The default behaviour of the saver window: what ends the saver, the hidden cursor, and the
// activation it keeps.
#include "password/password.h"
#include "shell/shell.h"

int16_t mouseStartKnown = 0;
POINT mouseStart;
int16_t closing = 0;

namespace {

// A movement of more than this many pixels (city-block) from the first position ends the saver.
constexpr int16_t kMoveThreshold = 3;

int16_t Abs16(int16_t value) {
    return static_cast<int16_t>(value < 0 ? -value : value);
}

// Moves the cursor one pixel up and one to the right of a press, or to the left of it when the
// first move could not take effect in either coordinate (the bottom-right corner).
void NudgeCursor() {
    POINT press;
    GetCursorPos(&press);
    SetCursorPos(press.x + 1, press.y + 1);
    POINT moved;
    GetCursorPos(&moved);
    int16_t targetX = static_cast<int16_t>(press.x + 1);
    if (moved.x != static_cast<int16_t>(press.x + 1) &&
        moved.y != static_cast<int16_t>(press.y + 1))
        targetX = static_cast<int16_t>(press.x - 1);
    SetCursorPos(targetX, static_cast<int16_t>(press.y - 1));
}

LRESULT CloseAttempt(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (closing)
        return 0;
    closing = 1;
    if (VerifySaverPassword(saverWindow)) {
        PostMessage(window, WM_CLOSE, 0, 0);
    } else {
        closing = 0;
        SetFocus(window);
        if (message == WM_MOUSEMOVE)
            mouseStartKnown = 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT MouseMoved(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    POINT now;
    GetCursorPos(&now);
    if (!mouseStartKnown) {
        mouseStart = now;
        mouseStartKnown = 1;
        return DefWindowProc(window, message, wParam, lParam);
    }
    int16_t dx = Abs16(static_cast<int16_t>(now.x - mouseStart.x));
    int16_t dy = Abs16(static_cast<int16_t>(now.y - mouseStart.y));
    if (static_cast<int16_t>(dx + dy) > kMoveThreshold)
        return CloseAttempt(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
            if (wParam == 0)
                return MouseMoved(window, message, wParam, lParam);
            break;
        case WM_SETCURSOR:
            SetCursor(0);
            break;
        case WM_NCACTIVATE:
            if (wParam == 0 && !closing)
                return 0;
            break;
        case WM_SYSCOMMAND:
            if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)
                return 0;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return CloseAttempt(window, message, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
            NudgeCursor();
            return CloseAttempt(window, message, wParam, lParam);
        case WM_MOUSEMOVE:
            return MouseMoved(window, message, wParam, lParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
}
