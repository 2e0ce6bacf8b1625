// Finding and reading windows on the headless screen, and their message loop.
#include "support/window_lookup.h"

#include <algorithm>

#include "platform.h"

namespace morvelle::testing {

// Finds windows by caption, reads their text and colours, and runs the message loop for tests that
// drive windows themselves. pump ends when the script and the queue are both empty, while
// quit_when_idle serves loops that leave only on WM_QUIT.
HWND find_top_level(const char* caption) {
    Platform& p = Platform::current();
    for (HWND handle : p.windows().stacking()) {
        const win16::detail::Window* window = p.windows().find(handle);
        if (window && !window->is_child() && window->visible && window->text == caption)
            return handle;
    }
    return 0;
}

// Text beyond 511 characters is cut to fit the buffer with its terminator.
std::string window_text(HWND window) {
    char buffer[512] = {};
    const int length = GetWindowText(window, buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

Pixel screen_pixel(COLORREF colour) {
    return win16::detail::rgb_pixel(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void pump(HeadlessRun& run) {
    MSG msg{};
    for (;;) {
        // PM_NOREMOVE leaves the message for GetMessage to take. Without this check GetMessage
        // would wait with nothing left to come.
        if (!run.display().has_scheduled_input() && !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE))
            return;
        // GetMessage returns 0 on WM_QUIT, which ends the pump even if input is still scheduled.
        if (!GetMessage(&msg, 0, 0, 0))
            return;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void quit_when_idle(HeadlessRun& run) {
    run.display().set_idle_handler([] {
        PostQuitMessage(0);
        return true;
    });
}

}  // namespace morvelle::testing
