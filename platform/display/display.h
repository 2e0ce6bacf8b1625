// What a display does for the platform: it holds the screen's pixels, shows what changed,
// delivers input and waits for it. Everything else (windows, drawing) is the platform's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

class Clock;

struct InputEvent {
    // FocusLost and FocusGained: another application took the keyboard, or gave it back.
    // CloseRequest: the user asked the display's window to close (its close button), which
    // the platform hands to the active window as a system Close command.
    // WindowMoved: the window system moved the display's own window of the top-level window
    // `window` (a window manager's drag or placement); its top-left corner is now at (x, y).
    // Wheel: the mouse wheel turned by `wheel` notches at the pointer; Win16 had no message for
    // it, so the platform scrolls the scroll bar nearest the pointer with WM_VSCROLL.
    enum class Kind {
        KeyDown,
        KeyUp,
        MouseMove,
        ButtonDown,
        ButtonUp,
        FocusLost,
        FocusGained,
        CloseRequest,
        Wheel,
        WindowMoved
    };
    Kind kind = Kind::KeyDown;
    uint16_t virtual_key = 0;  // for keys: the Windows virtual-key code
    char character = 0;        // for keys: the typed ANSI character, 0 for none
    int x = 0;                 // for the mouse: the screen position
    int y = 0;
    int button = 0;       // 0 left, 1 right, 2 middle
    int wheel = 0;        // for the wheel: notches, positive away from the user (up)
    uint16_t window = 0;  // for WindowMoved: the platform's handle of the window
};

// What a display puts in InputEvent::character for typed text that code page 1252 cannot hold:
// ASCII's substitute character, a control character, which no edit control takes.
constexpr char kUntypableCharacter = 0x1A;

// The character a press types where the window system reports no text: Enter, Tab,
// Backspace and Escape, and Ctrl with a letter (Ctrl+A is 1), as WM_CHAR carries them; 0 for
// none. `virtual_key` is the press's Windows virtual-key code.
inline char control_character(uint16_t virtual_key, bool control) {
    switch (virtual_key) {
        case 0x0D:  // Enter
            return '\r';
        case 0x09:  // Tab
            return '\t';
        case 0x08:  // Backspace
            return '\b';
        case 0x1B:  // Escape
            return '\x1B';
        default:
            break;
    }
    if (control && virtual_key >= 'A' && virtual_key <= 'Z')
        return static_cast<char>(virtual_key - 'A' + 1);
    return 0;
}

// A position on the screen, in pixels from its top-left corner.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// A shown top-level window of the platform, as a display that gives each one a window of its
// own sees it.
struct TopLevelWindow {
    uint16_t handle = 0;
    uint16_t owner = 0;  // the window it belongs to, 0 for none
    Rect rect;           // on the screen, the frame included
    std::string title;   // in code page 1252
    bool active = false;

    bool operator==(const TopLevelWindow&) const = default;
};

class Display {
  public:
    virtual ~Display() = default;
    // The screen: its first picture is the desktop as the user left it.
    virtual Surface& screen() = 0;
    // The desktop picture as it was before anything was drawn, when the display keeps it apart
    // from the screen (its screen being memory the window system reads); handed over once.
    virtual std::optional<Surface> take_desktop_picture() { return std::nullopt; }
    // Shows the changed rectangles of the screen (they may overlap); it must never hold the
    // caller back for long. What it cannot show at once it shows at a later call.
    virtual void present(const std::vector<Rect>& changed) = 0;
    // The next input that has arrived by now, if any.
    virtual std::optional<InputEvent> poll_input(Clock& clock) = 0;
    // Waits until `deadline` or until input arrives; with no deadline, until input arrives.
    virtual void wait_for_input(Clock& clock, std::optional<uint32_t> deadline) = 0;
    // Where the pointer is when the platform starts, so the first movement is measured from
    // the real place.
    virtual ScreenPoint pointer_position() { return {}; }
    // Moves the real pointer, for SetCursorPos. The move does not come back as input.
    virtual void move_pointer(int /*x*/, int /*y*/) {}
    // Sounds the warning beep, for MessageBeep.
    virtual void beep() {}
    // Hides or shows the pointer, for SetCursor.
    virtual void show_pointer(bool /*visible*/) {}
    // Keeps the session locked while a password-protected saver runs, where the window system
    // can, or gives it back (SPI_SCREENSAVERRUNNING). A held session stays locked when the
    // process dies without giving it back.
    virtual void hold_session(bool /*held*/) {}

    // The monitors, as rectangles of the screen, the primary one first.
    virtual std::vector<Rect> monitors() { return {screen().bounds()}; }

    // Whether each top-level window is shown as a window of the window system of its own (so
    // that the screen around them is the real desktop's); when it is, the platform calls
    // top_levels_changed before it presents, whenever they changed.
    virtual bool shows_top_levels() const { return false; }
    // The shown top-level windows, from the top of the stack down.
    virtual void top_levels_changed(const std::vector<TopLevelWindow>& /*windows*/) {}
    // Where a top-level window that is shown for the first time is centred: the monitor that
    // holds the pointer, when the display shows each top-level window on its own.
    virtual std::optional<Rect> monitor_for_new_window() { return std::nullopt; }
    // The user pressed the mouse on the caption of `window` at the screen point `at`: true
    // when the window system moves the window from here (it reports WindowMoved), false when
    // the platform should move it itself.
    virtual bool begin_window_move(uint16_t /*window*/, ScreenPoint /*at*/) { return false; }
};

}  // namespace win16::detail
