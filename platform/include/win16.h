// The Win16-style API that the program is written against: handles, messages and the USER,
// GDI and KERNEL calls it uses, with their Windows 3.1 names and meanings.
//
// Sections: 1 types and macros, 2 messages and constants, 3 USER, 4 GDI, 5 KERNEL,
// 6 resources and the definition the program supplies.
//
// Everything the program relies on is said next to each call. Numbers are 16-bit where Windows
// 3.1 had them 16-bit: handles, WPARAM, UINT and the coordinates of points and rectangles.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// 1. Types and macros
// ---------------------------------------------------------------------------------------------

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using BOOL = int16_t;
using LONG = int32_t;
using LPSTR = char*;
using LPCSTR = const char*;

using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;

// Handles are 16-bit, as the program packs a window handle into one word of a message.
using HANDLE = uint16_t;
using HWND = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HBITMAP = HANDLE;
using HPEN = HANDLE;
using HBRUSH = HANDLE;
using HINSTANCE = HANDLE;
using HMODULE = HANDLE;
using HMENU = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;
using HFONT = HANDLE;

using COLORREF = uint32_t;  // 0x00BBGGRR

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

struct POINT {
    int16_t x;
    int16_t y;
};

struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// A procedure address of any kind; cast to the procedure's own type before calling it.
using FARPROC = void (*)();

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

constexpr WORD LOWORD(DWORD value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(DWORD value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr LONG MAKELONG(WORD low, WORD high) {
    return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return MAKELONG(low, high);
}
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// ---------------------------------------------------------------------------------------------
// 2. Messages and constants (the numeric values are those of Windows 3.1)
// ---------------------------------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_USER = 0x0400;

// Mouse-key flags carried in wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Scroll codes, in wParam of WM_VSCROLL.
constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_ENDSCROLL = 8;

// Scroll bars. The "scrollbar" control class, vertical with SBS_VERT, sends its parent
// WM_VSCROLL: the code in wParam; in lParam the position (low word, for SB_THUMBTRACK and
// SB_THUMBPOSITION) and the control (high word). It moves only when its owner sets the position.
// The calls below take SB_CTL and the control; windows have no scroll bars of their own here
// (WS_VSCROLL), so SB_VERT and SB_HORZ set nothing and read 0.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr DWORD SBS_VERT = 0x0001;
void SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
void GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);  // returns the previous one
int GetScrollPos(HWND window, int bar);

// WM_ACTIVATE states.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// System commands (WM_SYSCOMMAND wParam).
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_HOTKEY = 0xF150;

// Virtual-key codes; GetKeyState also answers for the mouse buttons.
constexpr WPARAM VK_LBUTTON = 0x01;
constexpr WPARAM VK_RBUTTON = 0x02;
constexpr WPARAM VK_MBUTTON = 0x04;
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;  // Page Up
constexpr WPARAM VK_NEXT = 0x22;   // Page Down
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_F1 = 0x70;
constexpr WPARAM VK_F4 = 0x73;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// GetWindowWord and GetWindowLong offsets.
constexpr int GWW_HINSTANCE = -6;
constexpr int GWW_HWNDPARENT = -8;
constexpr int GWW_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// GetSystemMetrics indices.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_PENWINDOWS = 41;

// SystemParametersInfo actions, both from later Windows, taken here as platform extensions: a
// password-protected saver says with SPI_SCREENSAVERRUNNING that it runs, and the unlock prompt
// finds the primary monitor with SPI_GETWORKAREA.
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_SCREENSAVERRUNNING = 97;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int ANSI_VAR_FONT = 12;

// Raster operations for BitBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Dialog results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// ---------------------------------------------------------------------------------------------
// 3. USER
// ---------------------------------------------------------------------------------------------

// Window classes and windows. CreateWindowEx sends WM_CREATE before the window is shown; a
// window made with WS_VISIBLE is then shown, activated (top-level windows) and marked for
// painting. It returns 0, after WM_DESTROY, when WM_CREATE answers -1.
WORD RegisterClass(const WNDCLASS* windowClass);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* createParam);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
// The default window procedure: WM_CLOSE destroys the window, WM_ERASEBKGND fills the client
// area with the class brush, WM_PAINT validates the window, WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WORD GetWindowWord(HWND window, int index);
LONG GetWindowLong(HWND window, int index);
void GetClientRect(HWND window, RECT* rect);
void GetWindowRect(HWND window, RECT* rect);
HWND GetActiveWindow();
HWND SetFocus(HWND window);
HWND GetFocus();
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);

// Messages. Posted messages queue; sent messages call the window procedure at once. WM_PAINT
// and WM_TIMER are made only when the queue is otherwise empty; a late timer is not repeated
// to catch up. GetMessage returns 0 for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Message numbers from 0xC000 up, the same number for the same text (letter case ignored);
// 0 when the text is empty.
UINT RegisterWindowMessage(LPCSTR text);

// Timers: WM_TIMER with the timer's id in wParam. SetTimer returns the id, 0 on failure.
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
UINT SetTimer(HWND window, UINT id, UINT periodMs, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);

// Cursor and mouse. SetCursorPos keeps the cursor on the screen and makes a WM_MOUSEMOVE, as a
// real move of the mouse does.
void GetCursorPos(POINT* point);
void SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
// LoadCursor with a null instance gives one of the system's cursors, the same handle every
// time; the program has no cursors of its own, so any other instance gives 0.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);

int GetSystemMetrics(int index);

// Reads or sets a system-wide parameter; FALSE for an action the platform does not know.
// SPI_SCREENSAVERRUNNING with uiParam TRUE: a password-protected saver runs, and the system
// keeps the session from being reached past it. Where the display can lock the session (a
// Wayland compositor offering ext-session-lock) it does, so that a saver that dies or is
// stopped by a signal leaves the session locked; elsewhere nothing changes. The hold ends with
// uiParam FALSE or when the program's entry returns, and at no other time. pvParam, when not
// null, receives the previous setting as a BOOL.
// SPI_GETWORKAREA: pvParam points at a RECT that receives the primary monitor's rectangle on the
// screen (the whole screen where there is one monitor); no RECT gives FALSE.
// fWinIni is not used.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT fWinIni);
DWORD GetTickCount();

// Window text, enabling, moving. The text of a window travels through WM_SETTEXT and WM_GETTEXT
// with a far pointer in lParam (see LParamToPointer).
void SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int size);
int GetWindowTextLength(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL IsWindowVisible(HWND window);
void MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
HWND GetParent(HWND window);
void ScreenToClient(HWND window, POINT* point);
void ClientToScreen(HWND window, POINT* point);
void ValidateRect(HWND window, const RECT* rect);
HWND SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();
// Where the cursor was when the last message was taken: x in the low word, y in the high.
DWORD GetMessagePos();
BOOL PtInRect(const RECT* rect, POINT point);
int GetKeyState(int virtualKey);  // negative while the key is down
void MessageBeep(UINT type);

// Far pointers. A Win16 lParam could hold a far pointer; ours holds a 32-bit token that the
// platform maps to the address for as long as the call that carries it lasts.
void* LParamToPointer(LPARAM lParam);
LPARAM PointerToLParam(const void* pointer);

constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;

// Hit-test codes.
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTBORDER = 18;

// Window styles of dialogs and controls.
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD DS_SETFONT = 0x00000040;
constexpr DWORD BS_PUSHBUTTON = 0x00;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_NOPREFIX = 0x80;  // an '&' is shown as it is
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

// Control messages and notifications. Notifications reach the parent as WM_COMMAND with the
// control's id in wParam and MAKELPARAM(control, code) in lParam.
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;
constexpr UINT BN_CLICKED = 0;
constexpr UINT STM_SETICON = WM_USER + 0;
constexpr UINT STM_GETICON = WM_USER + 1;
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;  // lParam: MAKELPARAM(start, end); end -1 for the end
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// The caret: one for the task, shown in the window that has the focus.
BOOL CreateCaret(HWND window, HBITMAP shape, int width, int height);
void DestroyCaret();
void SetCaretPos(int x, int y);
void ShowCaret(HWND window);
void HideCaret(HWND window);

// Dialog boxes. A template is the program's resource (RESOURCEMODULE::dialogs); its units are
// dialog units, a quarter of the font's average character width across and an eighth of its
// height down.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
void EndDialog(HWND dialog, int result);
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Menus: the system menu of a window.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);

// Message-filter hooks: called for the messages of the platform's own modal loops, with the
// loop's code and a far pointer to the message in lParam. A nonzero result consumes it.
constexpr int WH_MSGFILTER = -1;
constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MENU = 2;
constexpr int MSGF_MOVE = 3;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
FARPROC SetWindowsHook(int kind, FARPROC hook);
BOOL UnhookWindowsHook(int kind, FARPROC hook);
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, FARPROC* next);

// Help: our own viewer for the program's help files.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data);

// ---------------------------------------------------------------------------------------------
// 4. GDI
// ---------------------------------------------------------------------------------------------
//
// A window context draws straight onto the screen, clipped to the window's visible part. A
// memory context holds one bitmap at a time; it starts with a 1 x 1 stock bitmap selected.
// BitBlt copies only pixels whose destination lies inside the destination surface (and the
// clipping) and whose source lies inside the source surface; every other pixel keeps its value.
// Overlapping copies within one surface behave as if the whole source was read first. A width
// or height of 0 or less changes nothing.

HDC GetDC(HWND window);
// A context for the whole window, its frame and caption included.
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
// MoveTo then LineTo draws in the selected pen from the start up to, not including, the end.
DWORD MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);
// The colour at a point, or 0xFFFFFFFF outside the surface.
COLORREF GetPixel(HDC dc, int x, int y);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop);

// PatBlt paints a rectangle with the selected brush (PATCOPY), inverts what is there
// (DSTINVERT), or makes it black or white (BLACKNESS, WHITENESS), clipped as BitBlt is; a width
// or height of 0 or less changes nothing. InvertRect inverts every pixel of the rectangle.
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD DSTINVERT = 0x00550009;
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
void InvertRect(HDC dc, const RECT* rect);

// Pens and brushes of a colour.
constexpr int PS_SOLID = 0;
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);

// System colours, as the era's default scheme has them.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
COLORREF GetSysColor(int index);

// Text. Fonts are chosen by face name and height; "Helv", "MS Sans Serif" and "System" map to
// the platform's interface font. Strings are in the Windows ANSI character set (code page 1252).
constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    int16_t lfHeight;  // negative: the character height in pixels; positive: the cell height
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;  // FW_NORMAL 400, FW_BOLD 700
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
HFONT CreateFontIndirect(const LOGFONT* font);

struct TEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
};
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// The width in the low word and the height in the high word.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);

constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
// Draws text within a rectangle; an '&' underlines the next character unless DT_NOPREFIX, and
// "&&" is one '&'. Returns the height of the text drawn.
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);

// Resources named by number, as MAKEINTRESOURCE makes a name of one.
inline LPCSTR MAKEINTRESOURCE(WORD id) {
    return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id));
}

// Icons are 32 x 32. LoadIcon with a null instance gives one of the system's icons; with the
// program's instance, one of its resources (RESOURCEMODULE::icons) by number. The same icon
// gives the same handle every time; icons live as long as the process and are never deleted.
// It returns 0 for an icon that does not exist.
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCE(32513);
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCE(32516);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// Draws the icon with its top-left corner at (x, y): where its mask is clear the icon's colour
// replaces the pixel, elsewhere the pixel shows through.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// The system's cursors, for LoadCursor with a null instance.
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCE(32515);

// Mapping modes. A context starts in MM_TEXT, where a logical unit is a pixel. In MM_ANISOTROPIC
// a logical point (x, y) lands on the device point
//     (vx + (x - wx) * vcx / wcx,  vy + (y - wy) * vcy / wcy)
// (window origin wx, wy and extents wcx, wcy; viewport origin vx, vy and extents vcx, vcy; the
// divisions truncate toward zero). MoveTo, LineTo, FillRect and Polygon take logical points;
// the other calls take device points. The extents change only in MM_ANISOTROPIC, and a zero
// extent is refused. Other modes are not offered: SetMapMode answers 0 for them. Each setter
// answers the previous value: the mode, or x in the low word and y in the high word.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);

// Polygon fills the closed shape of `count` points with the selected brush, by the alternate
// rule (the pixel at (x, y) is inside when the point (x, y) is, a ray from it crossing the
// outline an odd number of times; a point on a left or top side is inside, one on a right or
// bottom side is not), then outlines it with the selected pen, drawing each side as LineTo does
// from point to point and back to the first. Fewer than 2 points draw nothing and answer FALSE.
BOOL Polygon(HDC dc, const POINT* points, int count);

// ---------------------------------------------------------------------------------------------
// 5. KERNEL
// ---------------------------------------------------------------------------------------------

// Profile files. A file named without a folder lives in the user's configuration folder.
// Names match without regard to letter case; a missing file, section or key gives the default.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName);
// Sets the last error (GetLastError): 0 when the file was written, else why it was not.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The folder in which profile files named without a folder live, without a '/' at its end.
// Returns the number of characters copied; when the buffer is too small, the size needed with
// the terminating zero, and nothing is copied; 0 when there is no such folder.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

// Errors. The calls that say so set the last error: the system's error number for why they
// failed, 0 when they succeeded or the reason is not known. Any later call may change it, so
// it is asked for at once.
DWORD GetLastError();
// Our own addition: the system's sentence for an error number, in English and without a full
// stop at its end. Copies at most size - 1 characters and a zero; returns how many it copied.
int GetErrorText(DWORD error, LPSTR buffer, int size);

// Strings. LoadString copies at most size - 1 characters and a terminating zero; it returns
// the number of characters copied, 0 when the string does not exist.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
int lstrlen(LPCSTR text);
int lstrcmpi(LPCSTR a, LPCSTR b);
// Converts a zero-terminated text in place to upper case in the ANSI character set, the
// accented letters included (the lower-case form of each is the one lstrcmpi folds to); returns
// the text.
LPSTR AnsiUpper(LPSTR text);
int wsprintf(LPSTR buffer, LPCSTR format, ...);

// Procedure instances: a procedure made callable for an instance; null for an unknown instance.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);
// A procedure of a loaded module by name; null when the module or the name is unknown.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// ---------------------------------------------------------------------------------------------
// 6. Resources and the definition the program supplies
// ---------------------------------------------------------------------------------------------

struct STRINGRESOURCE {
    UINT id;
    LPCSTR text;
};

// One control of a dialog template; position and size in dialog units. The class is one of
// "button", "edit", "static" or a class the program registered.
struct DIALOGITEM {
    LPCSTR className;
    LPCSTR text;
    int16_t id;
    int16_t x, y, cx, cy;
    DWORD style;
};

// A dialog template: the dialog's styles, place and size in dialog units, caption and font,
// and its controls in template order, which is also the tab order.
struct DIALOGRESOURCE {
    UINT id;
    DWORD style;
    int16_t x, y, cx, cy;
    LPCSTR caption;
    LPCSTR fontName;
    int16_t pointSize;
    const DIALOGITEM* items;
    size_t itemCount;
};

// A 32 x 32 icon, as the era's icons were made: a colour image of 1024 COLORREF values, row by
// row from the top, and an AND mask of 32 rows of 4 bytes, the leftmost pixel in the top bit of
// each row's first byte. Where a mask bit is 0 the colour replaces the screen; where it is 1 the
// screen shows through, combined by exclusive or with the colour (black there leaves it as it
// was).
struct ICONRESOURCE {
    UINT id;
    const COLORREF* pixels;
    const uint8_t* mask;
};

// What the program links in as its resources; the platform's start-up hands it to the instance.
struct RESOURCEMODULE {
    const STRINGRESOURCE* strings;
    size_t stringCount;
    const DIALOGRESOURCE* const* dialogs;  // the templates, each defined where it belongs
    size_t dialogCount;
    const ICONRESOURCE* icons;
    size_t iconCount;
};

// A program's entry, shaped as WinMain; it returns the exit code.
using PROGRAMENTRY = WORD (*)(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                              int showCommand);

// What the host that runs a program needs to know of it, written once by the program as a
// module-definition file described a Windows program to the system: its entry and resources;
// the command lines that run it as a screen saver, covering the screen and taking the input
// (compared as lstrcmpi compares; any other runs it in a window of its own); the size of that
// window; and the timers that tick its drawing and count its minutes, which a host may count
// or drive (0 for none).
struct PROGRAMDEFINITION {
    PROGRAMENTRY entry;
    const RESOURCEMODULE* resources;
    const LPCSTR* saverSwitches;
    size_t saverSwitchCount;
    int windowWidth, windowHeight;
    UINT drawTimer;
    UINT minuteTimer;
};

// The program's definition, which the host looks for as the system's start-up looked for
// WinMain.
extern const PROGRAMDEFINITION programDefinition;
