// The frame and caption of a window, what DefWindowProc does with them, and window moves.
#pragma once

#include <win16.h>

namespace win16::detail {

class MessageFilterHooks;
class MessageQueue;
class WindowManager;

enum class MoveStep { Continue, Done, Cancel, Dispatch };

// Draws the frame, the caption and the system-menu box (WM_NCPAINT).
void paint_frame(const WindowManager& windows, HWND window);
// What the screen point is on: HTCLIENT, HTCAPTION, HTSYSMENU, HTBORDER or HTNOWHERE.
int hit_test(const WindowManager& windows, HWND window, int x, int y);
// Moves the window with the mouse until the button is released (Esc puts it back).
void drag_window(WindowManager& windows, const MessageQueue& queue, MessageFilterHooks& hooks,
                 HWND window);
// Moves the window with the arrow keys until Enter (Esc puts it back).
void keyboard_move(WindowManager& windows, MessageFilterHooks& hooks, HWND window);
// The next (or previous) visible, enabled top-level window after `from` in the stacking order.
HWND next_top_level(const WindowManager& windows, HWND from, bool forward);

}  // namespace win16::detail
