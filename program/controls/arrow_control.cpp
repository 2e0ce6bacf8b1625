// The spin-arrow control: class registration, painting, tracking a press with its repeat
// timer, and the step-and-clamp routine for parents.
//
// Sections: 16-bit helpers; state; class and width; hit test and highlight; tracking;
// the window procedure; StepSpinValue.
//
// Flow of a press: the button goes down on a half, the control takes the capture, inverts that
// half and sends its scroll code; 200 ms later the repeat tick sends the code of the half under
// the pointer and sets itself again for 50 ms, and so on; the release of the same button
// restores the half, sends SB_ENDSCROLL and stops the timer. A press with Shift sends a preset
// code and SB_ENDSCROLL at once and repeats nothing.
#include "controls/controls.h"
#include "settings/settings.h"

// --- 16-bit helpers --------------------------------------------------------------------------

namespace {

int16_t Add16(int16_t a, int16_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b));
}

// Halves, rounding toward zero as the 16-bit signed division did.
int16_t Half16(int16_t value) {
    return static_cast<int16_t>(value / 2);
}

}  // namespace

// --- State -----------------------------------------------------------------------------------

UINT spinTrackButton = 0;
HWND spinTrackWindow = 0;
HWND spinParent = 0;
RECT spinUpperHalf = {0, 0, 0, 0};
RECT spinLowerHalf = {0, 0, 0, 0};
RECT* spinHighlighted = nullptr;
FARPROC spinRepeatProc = nullptr;

namespace {

constexpr char kSpinClassName[] = "cpArrow";
constexpr UINT kFirstRepeatMs = 200;  // from the press to the first repeat
constexpr UINT kRepeatMs = 50;        // between the repeats that follow
constexpr int kLogicalSize = 15;      // the control paints in 15 x 15 logical units
constexpr int kDividingRow = 7;
constexpr int16_t kUpperHalf = 0, kLowerHalf = 1, kNoHalf = -1;
// What a press adds to the half for its scroll code.
constexpr WPARAM kPageCodes = SB_PAGEUP - SB_LINEUP;  // the right button
constexpr WPARAM kPresetCodes = SB_THUMBPOSITION;     // the right button with Shift
constexpr WPARAM kLimitCodes = SB_TOP;                // the left button with Shift

const POINT kUpArrow[3] = {{7, 1}, {3, 5}, {11, 5}};
const POINT kDownArrow[3] = {{7, 13}, {3, 9}, {11, 9}};

void NotifySpinParent(HWND control, WPARAM code) {
    SendMessage(spinParent, WM_VSCROLL, code,
                MAKELPARAM(GetWindowWord(control, GWW_ID), static_cast<WORD>(control)));
}

}  // namespace

// --- Class and width -------------------------------------------------------------------------

WORD InstallSpinArrowClass(HINSTANCE instance) {
    WNDCLASS spinClass{};
    spinClass.style = CS_HREDRAW | CS_VREDRAW;
    spinClass.lpfnWndProc = ARROWCONTROLPROC;
    spinClass.cbClsExtra = 0;
    spinClass.cbWndExtra = 0;
    spinClass.hInstance = instance;
    spinClass.hIcon = 0;
    spinClass.hCursor = LoadCursor(0, IDC_ARROW);
    spinClass.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    spinClass.lpszMenuName = nullptr;
    spinClass.lpszClassName = kSpinClassName;
    return RegisterClass(&spinClass);
}

WORD MakeSpinWidthOdd(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    if ((rect.right - rect.left) & 1)
        return 1;
    rect.right = Add16(rect.right, 1);
    POINT topLeft = {rect.left, rect.top};
    ScreenToClient(GetParent(control), &topLeft);
    MoveWindow(control, topLeft.x, topLeft.y, rect.right - rect.left, rect.bottom - rect.top,
               FALSE);
    return 0;
}

// --- Hit test and highlight ------------------------------------------------------------------

int16_t HitTestSpinHalf() {
    DWORD position = GetMessagePos();
    POINT pointer = {static_cast<int16_t>(LOWORD(position)),
                     static_cast<int16_t>(HIWORD(position))};
    if (PtInRect(&spinUpperHalf, pointer))
        return kUpperHalf;
    if (PtInRect(&spinLowerHalf, pointer))
        return kLowerHalf;
    return kNoHalf;
}

void ToggleSpinHighlight(HWND control, int16_t half) {
    RECT* area = half == kLowerHalf ? &spinLowerHalf : &spinUpperHalf;
    spinHighlighted = area;
    HDC dc = GetDC(control);
    POINT topLeft = {area->left, area->top};
    POINT bottomRight = {area->right, area->bottom};
    ScreenToClient(control, &topLeft);
    ScreenToClient(control, &bottomRight);
    RECT client = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    InvertRect(dc, &client);
    ReleaseDC(control, dc);
    // The half stays in screen coordinates; a paint already pending would draw the plain face
    // over the inversion, so the half is taken out of it.
    ValidateRect(control, &client);
}

// --- Tracking --------------------------------------------------------------------------------

namespace {

// Ends the tracking of `control` as its release does: the capture goes, the highlight is
// restored, and a repeating press sends SB_ENDSCROLL and stops its timer. A control that is
// being destroyed draws and sends nothing: its parent may be going with it.
void EndSpinTracking(HWND control, BOOL destroying) {
    spinTrackButton = 0;
    spinTrackWindow = 0;
    if (GetCapture() == control)
        ReleaseCapture();
    if (spinHighlighted && !destroying) {
        ToggleSpinHighlight(control, spinHighlighted == &spinLowerHalf ? kLowerHalf : kUpperHalf);
    }
    spinHighlighted = nullptr;
    if (spinRepeatProc) {
        if (!destroying)
            NotifySpinParent(control, SB_ENDSCROLL);
        KillTimer(control, GetWindowWord(control, GWW_ID));
        FreeProcInstance(spinRepeatProc);
        spinRepeatProc = nullptr;
    }
}

// Tracking that lost its capture (another window took it, or the control went away unseen)
// is over; it is ended before anything else is done with the state.
void DropStaleTracking() {
    if (!spinTrackButton || GetCapture() == spinTrackWindow)
        return;
    if (IsWindow(spinTrackWindow)) {
        EndSpinTracking(spinTrackWindow, FALSE);
        return;
    }
    spinTrackButton = 0;
    spinTrackWindow = 0;
    spinHighlighted = nullptr;
    if (spinRepeatProc)
        FreeProcInstance(spinRepeatProc);
    spinRepeatProc = nullptr;
}

void SpinPress(HWND control, UINT message, WPARAM keys) {
    DropStaleTracking();
    if (spinTrackButton)
        return;
    spinTrackButton = message;
    spinTrackWindow = control;
    SetCapture(control);
    spinParent = GetParent(control);

    RECT window;
    GetWindowRect(control, &window);
    int16_t mid = Half16(Add16(window.top, window.bottom));
    spinUpperHalf = {window.left, window.top, window.right, mid};
    spinLowerHalf = {window.left, Add16(mid, 1), window.right, window.bottom};
    spinHighlighted = nullptr;

    const bool right = message == WM_RBUTTONDOWN;
    // A press on the dividing row between the halves tracks as a press off the control does:
    // it highlights and reports nothing until the pointer is on a half.
    const int16_t half = HitTestSpinHalf();
    if (half != kNoHalf)
        ToggleSpinHighlight(control, half);
    if (keys & MK_SHIFT) {
        if (half != kNoHalf) {
            NotifySpinParent(control,
                             static_cast<WPARAM>(half) + (right ? kPresetCodes : kLimitCodes));
            NotifySpinParent(control, SB_ENDSCROLL);
        }
        return;
    }
    if (half != kNoHalf)
        NotifySpinParent(control, static_cast<WPARAM>(half) + (right ? kPageCodes : 0));
    // The parent's handling may have ended the tracking already (destroying the control).
    if (spinTrackWindow != control)
        return;
    spinRepeatProc = MakeProcInstance(reinterpret_cast<FARPROC>(SpinRepeatTick), saverInstance);
    // Without a callable tick there is no repeat; a timer without one would never be stopped.
    if (spinRepeatProc)
        SetTimer(control, GetWindowWord(control, GWW_ID), kFirstRepeatMs,
                 reinterpret_cast<TIMERPROC>(spinRepeatProc));
}

void SpinMove(HWND control) {
    if (!spinTrackButton)
        return;
    const int16_t half = HitTestSpinHalf();
    RECT* over = half == kUpperHalf   ? &spinUpperHalf
                 : half == kLowerHalf ? &spinLowerHalf
                                      : nullptr;
    if (over == spinHighlighted)
        return;
    if (spinHighlighted) {
        ToggleSpinHighlight(control, spinHighlighted == &spinLowerHalf ? kLowerHalf : kUpperHalf);
        spinHighlighted = nullptr;
    }
    if (over)
        ToggleSpinHighlight(control, half);
}

void SpinDoubleClick(HWND control, UINT message) {
    const int16_t half = HitTestSpinHalf();
    // On the dividing row a double click names no half and reports nothing.
    if (half == kNoHalf)
        return;
    const WPARAM base = message == WM_LBUTTONDBLCLK ? kLimitCodes : kPresetCodes;
    NotifySpinParent(control, static_cast<WPARAM>(half) + base);
    NotifySpinParent(control, SB_ENDSCROLL);
}

void PaintSpinArrows(HWND control) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(control, &paint);
    RECT client;
    GetClientRect(control, &client);
    const int width = client.right, height = client.bottom;

    if (HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE))) {
        FillRect(dc, &client, face);
        DeleteObject(face);
    }
    HBRUSH arrowBrush = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldBrush = SelectObject(dc, arrowBrush);

    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportOrg(dc, 0, 0);
    SetViewportExt(dc, width, height);
    SetWindowOrg(dc, 0, 0);
    SetWindowExt(dc, kLogicalSize, kLogicalSize);

    // The dividing line is drawn in the context's own black pen, whatever the button text is.
    MoveTo(dc, 0, kDividingRow);
    LineTo(dc, kLogicalSize, kDividingRow);

    HPEN arrowPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(dc, arrowPen);
    Polygon(dc, kUpArrow, 3);
    Polygon(dc, kDownArrow, 3);

    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(arrowPen);
    DeleteObject(arrowBrush);
    EndPaint(control, &paint);
}

}  // namespace

void SpinRepeatTick(HWND window, UINT /*message*/, UINT id, DWORD /*time*/) {
    if (!spinTrackButton || window != spinTrackWindow || GetCapture() != window) {
        // The tracking this timer served is over, or lost its capture: nothing repeats any
        // more.
        if (spinTrackButton && window == spinTrackWindow)
            EndSpinTracking(window, FALSE);
        else
            KillTimer(window, id);
        return;
    }
    const int16_t half = HitTestSpinHalf();
    if (half != kNoHalf)
        NotifySpinParent(window, static_cast<WPARAM>(half) +
                                     (spinTrackButton == WM_RBUTTONDOWN ? kPageCodes : 0));
    // The parent's handling may have ended the tracking (taking the capture, destroying the
    // control); a timer set again then would tick for nothing.
    if (spinTrackButton && spinRepeatProc && window == spinTrackWindow)
        SetTimer(window, id, kRepeatMs, reinterpret_cast<TIMERPROC>(spinRepeatProc));
}

// --- The window procedure --------------------------------------------------------------------

LRESULT ARROWCONTROLPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            PaintSpinArrows(window);
            return 0;
        case WM_MOUSEMOVE:
            SpinMove(window);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            SpinPress(window, message, wParam);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            // Only the release of the button that started the tracking ends it.
            if (spinTrackButton && message == spinTrackButton + 1)
                EndSpinTracking(window, FALSE);
            return 0;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            SpinDoubleClick(window, message);
            return 0;
        case WM_CANCELMODE:
            // The system takes the mouse away (a menu, a dialog): the press is over.
            if (spinTrackButton && window == spinTrackWindow)
                EndSpinTracking(window, FALSE);
            return DefWindowProc(window, message, wParam, lParam);
        case WM_DESTROY:
            if (spinTrackButton && window == spinTrackWindow)
                EndSpinTracking(window, TRUE);
            return DefWindowProc(window, message, wParam, lParam);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

// --- StepSpinValue ---------------------------------------------------------------------------

int16_t StepSpinValue(WORD code, int16_t current, SpinStepTable* table) {
    int16_t candidate = current;
    switch (code) {
        case SB_LINEUP:
            candidate = Add16(current, table->lineUpStep);
            break;
        case SB_LINEDOWN:
            candidate = Add16(current, table->lineDownStep);
            break;
        case SB_PAGEUP:
            candidate = Add16(current, table->pageUpStep);
            break;
        case SB_PAGEDOWN:
            candidate = Add16(current, table->pageDownStep);
            break;
        case SB_THUMBPOSITION:
            candidate = table->upperPreset;
            break;
        case SB_THUMBTRACK:
            candidate = table->lowerPreset;
            break;
        case SB_TOP:
            candidate = table->maxValue;
            break;
        case SB_BOTTOM:
            candidate = table->minValue;
            break;
        default:
            break;  // SB_ENDSCROLL and anything above it keep the value
    }
    // The upper limit is tested first, so limits the wrong way round give maxValue.
    if (candidate > table->maxValue) {
        table->clampResult = kSpinClampedToMax;
        return table->maxValue;
    }
    if (candidate < table->minValue) {
        table->clampResult = kSpinClampedToMin;
        return table->minValue;
    }
    table->clampResult = kSpinWithinLimits;
    return candidate;
}
