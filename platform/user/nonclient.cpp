// The frame and caption of a window: drawing them in the active or inactive colours, telling
// what a point of the frame is, and moving a window by its caption or from the keyboard.
#include "user/nonclient.h"

#include <algorithm>

#include "user/hooks.h"
#include "user/message_queue.h"
#include "user/window_manager.h"

namespace win16::detail {

namespace {

// One less than the caption height because the caption's last row is the black line below it.
constexpr int kSystemBoxSize = kCaptionHeight - 1;  // the square at the left of the caption
constexpr int kKeyboardMoveStep = 8;                // pixels an arrow key moves a window

// The right and bottom edges are exclusive, as in FillRect. The brush lives for this call only, so
// callers have nothing to delete.
void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    RECT area{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
              static_cast<int16_t>(bottom)};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// The lines lie inside the rectangle: for 0, 0, 10, 10 they take rows 0 and 9 and columns 0 and 9.
void outline(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    fill(dc, left, top, right, top + 1, colour);
    fill(dc, left, bottom - 1, right, bottom, colour);
    fill(dc, left, top, left + 1, bottom, colour);
    fill(dc, right - 1, top, right, bottom, colour);
}

}  // namespace

// Draws from the outside in, in window coordinates with 0, 0 at the window's own corner. The
// colours follow the window's caption_active flag, not a query for the active window.
void paint_frame(const WindowManager& windows, HWND handle) {
    const Window* window = windows.find(handle);
    if (!window)
        return;
    const int frame = window->frame_width();
    if (frame == 0 && !window->has_caption())
        return;
    const int width = window->rect.width(), height = window->rect.height();
    const bool active = window->caption_active;
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    HDC dc = GetWindowDC(handle);
    outline(dc, 0, 0, width, height, black);
    if (frame > 1) {
        // The thick frame of a dialog, in the colour of an active or inactive border, with a
        // black line on its inside.
        COLORREF border = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVEBORDER);
        // Ring 0 is already black. A frame of 4 gets coloured rings 1 and 2 and a black ring 3; a
        // frame of 2 gets no coloured ring.
        for (int i = 1; i < frame - 1; ++i) outline(dc, i, i, width - i, height - i, border);
        outline(dc, frame - 1, frame - 1, width - frame + 1, height - frame + 1, black);
    }
    if (window->has_caption()) {
        const int top = frame, bottom = frame + kCaptionHeight - 1;
        int left = frame;
        fill(dc, frame, top, width - frame, bottom,
             GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        fill(dc, frame, bottom, width - frame, bottom + 1, black);
        if (window->style & WS_SYSMENU) {
            // The system-menu box: a grey square with a bar across, set off by a black line.
            fill(dc, left, top, left + kSystemBoxSize, bottom, GetSysColor(COLOR_BTNFACE));
            // The bar is three rows high, and its outline covers the first and last, so the
            // highlight is left only in the middle row.
            fill(dc, left + 4, top + 7, left + kSystemBoxSize - 3, top + 10,
                 GetSysColor(COLOR_BTNHIGHLIGHT));
            outline(dc, left + 4, top + 7, left + kSystemBoxSize - 3, top + 10,
                    GetSysColor(COLOR_BTNSHADOW));
            fill(dc, left + kSystemBoxSize, top, left + kSystemBoxSize + 1, bottom, black);
            // The title is centred in what remains to the right of the box, not across the whole
            // caption.
            left += kSystemBoxSize + 1;
        }
        RECT text{static_cast<int16_t>(left), static_cast<int16_t>(top),
                  static_cast<int16_t>(width - frame), static_cast<int16_t>(bottom)};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        // DT_NOPREFIX shows an ampersand in the title as it is, and DT_VCENTER works only together
        // with DT_SINGLELINE.
        DrawText(dc, window->text.c_str(), -1, &text,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ReleaseDC(handle, dc);
}

// Takes the point in the coordinates of window->rect, the same as the cursor's. The order of the
// tests matters: the client area is ruled out first, then the caption, and whatever is left of the
// window counts as border.
int hit_test(const WindowManager& windows, HWND handle, int x, int y) {
    const Window* window = windows.find(handle);
    if (!window || !window->rect.contains(x, y))
        return HTNOWHERE;
    if (window->client_rect().contains(x, y))
        return HTCLIENT;
    const int frame = window->frame_width();
    if (window->has_caption() && y >= window->rect.top + frame &&
        y < window->rect.top + frame + kCaptionHeight && x >= window->rect.left + frame &&
        x < window->rect.right - frame) {
        // The extra 1 takes in the black line beside the box, so the hit area ends where the
        // title's area begins.
        if ((window->style & WS_SYSMENU) && x < window->rect.left + frame + kSystemBoxSize + 1)
            return HTSYSMENU;
        return HTCAPTION;
    }
    return HTBORDER;
}

namespace {

// Runs a move of the window, each message through `step`, which says whether the move goes on,
// ends, is cancelled (the window goes back where it was) or the message is dispatched.
template <typename Step>
void run_move_loop(WindowManager& windows, MessageFilterHooks& hooks, HWND handle, Step&& step) {
    const Window* window = windows.find(handle);
    if (!window)
        return;
    // A copy, because window->rect changes with each move, while Cancel and the drag both need the
    // starting place.
    const Rect start = window->rect;
    // With the capture set, route_mouse sends mouse input here wherever the cursor is, and in its
    // client form even over the frame. The drag depends on this to see WM_MOUSEMOVE and
    // WM_LBUTTONUP.
    HWND capture_before = windows.set_capture(handle);
    // A dispatched message may destroy the window, so its existence is checked again before each
    // wait.
    for (bool done = false; !done && windows.exists(handle);) {
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // GetMessage has taken the quit request off the queue; posting it again lets the
            // caller's own loop end too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A message that a hook takes reaches neither the step nor a window procedure.
        if (hooks.filter(MSGF_MOVE, msg))
            continue;
        switch (step(msg, start)) {
            case MoveStep::Continue:
                break;
            case MoveStep::Done:
                done = true;
                break;
            case MoveStep::Cancel:
                windows.move_window(handle, start);
                done = true;
                break;
            case MoveStep::Dispatch:
                DispatchMessage(&msg);
                break;
        }
    }
    // Reached however the loop ends, including on a quit or when the window is gone.
    windows.set_capture(capture_before);
}

}  // namespace

void drag_window(WindowManager& windows, const MessageQueue& queue, MessageFilterHooks& hooks,
                 HWND handle) {
    const POINT grab = queue.cursor();
    run_move_loop(windows, hooks, handle, [&](const MSG& msg, const Rect& start) {
        switch (msg.message) {
            case WM_MOUSEMOVE: {
                POINT at = queue.cursor();
                // Each position is worked out from the start, not from the last move, so steps
                // don't add up errors: a window starting at 100, grabbed at 150, stands at 120
                // when the cursor is at 170. The queue's cursor is read because lParam holds
                // client coordinates, which shift as the window moves.
                windows.move_window(handle, start.offset(at.x - grab.x, at.y - grab.y));
                return MoveStep::Continue;
            }
            case WM_LBUTTONUP:
                return MoveStep::Done;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                // Other keys are swallowed, so typing during a drag doesn't reach the window.
                return msg.wParam == VK_ESCAPE ? MoveStep::Cancel : MoveStep::Continue;
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
                return MoveStep::Continue;
            default:
                // Paint and timer messages among others still go out, so windows keep drawing
                // while the move runs.
                return MoveStep::Dispatch;
        }
    });
}

// Return keeps the place reached so far; Escape puts the window back where the loop found it.
void keyboard_move(WindowManager& windows, MessageFilterHooks& hooks, HWND handle) {
    run_move_loop(windows, hooks, handle, [&](const MSG& msg, const Rect&) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
            // Key releases and characters are swallowed too; mouse, paint and timer messages are
            // dispatched as usual.
            bool keyboard = msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR;
            return keyboard ? MoveStep::Continue : MoveStep::Dispatch;
        }
        const Window* window = windows.find(handle);
        int dx = 0, dy = 0;
        switch (msg.wParam) {
            case VK_RETURN:
                return MoveStep::Done;
            case VK_ESCAPE:
                return MoveStep::Cancel;
            case VK_LEFT:
                dx = -kKeyboardMoveStep;
                break;
            case VK_RIGHT:
                dx = kKeyboardMoveStep;
                break;
            case VK_UP:
                dy = -kKeyboardMoveStep;
                break;
            case VK_DOWN:
                dy = kKeyboardMoveStep;
                break;
            default:
                return MoveStep::Continue;
        }
        // Unlike the drag, each press adds to the present position: three presses of the left
        // arrow take a window from 100 to 76.
        windows.move_window(handle, window->rect.offset(dx, dy));
        return MoveStep::Continue;
    });
}

// Steps through the top-level windows in stacking order, leaving out hidden, disabled and dying
// ones. Returns 0 when fewer than two remain, and the first of them, in either direction, when
// `from` isn't among them.
HWND next_top_level(const WindowManager& windows, HWND from, bool forward) {
    std::vector<HWND> candidates;
    for (HWND handle : windows.stacking()) {
        const Window* w = windows.find(handle);
        if (w->visible && w->is_enabled() && !w->destroying)
            candidates.push_back(handle);
    }
    if (candidates.size() < 2)
        return 0;
    auto at = std::find(candidates.begin(), candidates.end(), from);
    if (at == candidates.end())
        return candidates.front();
    size_t index = static_cast<size_t>(at - candidates.begin());
    // Both directions wrap round. Adding the size before subtracting keeps the unsigned index from
    // passing below zero: with three windows, going back from 0 gives (0 + 3 - 1) % 3 = 2.
    size_t next = forward ? (index + 1) % candidates.size()
                          : (index + candidates.size() - 1) % candidates.size();
    return candidates[next];
}

}  // namespace win16::detail
