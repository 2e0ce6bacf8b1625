// The system's control classes: "button", "static", "edit" and "scrollbar". They are window
// procedures written against win16.h, which a host registers for every program once its platform is
// installed, and the few drawing and notification helpers they share.
#pragma once

#include <win16.h>

#include <string>

namespace win16::detail {

// Registers the control classes with the installed platform.
void register_control_classes();

namespace controls {

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The state of a scroll bar control, for the scroll calls; null for any other window.
struct ScrollBar;
ScrollBar* scroll_bar_of(HWND window);

// The kinds of control that WM_CTLCOLOR names in the high word of lParam.
constexpr WORD CTLCOLOR_EDIT = 1;
constexpr WORD CTLCOLOR_BTN = 3;
constexpr WORD CTLCOLOR_STATIC = 6;

// Tells the parent of an event: WM_COMMAND with the control's id, handle and the code.
void notify_parent(HWND control, UINT code);

// Paints the control at once, as the controls of the era did when their state changed.
void redraw(HWND control);

// The window text kept by DefWindowProc.
std::string window_text(HWND control);

// Fills `area` with the parent's background for controls of `kind`: the brush the parent
// answers to WM_CTLCOLOR, or COLOR_WINDOW when it answers none. Returns the text colour to
// draw in there: COLOR_WINDOWTEXT unless the parent set another on the context.
COLORREF fill_parent_background(HWND control, HDC dc, const RECT& area, WORD kind);

// Fills a rectangle with a colour.
void fill_colour(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

// The dotted rectangle around the text of the control that has the focus.
void draw_focus_rect(HDC dc, const RECT& rect);

// The height of a line of text in the context's font.
int text_height(HDC dc);

// Decodes the client coordinates of a mouse message; they may lie outside the window while
// it has the capture.
POINT mouse_point(LPARAM lParam);

}  // namespace controls

}  // namespace win16::detail
