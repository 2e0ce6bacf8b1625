// What a display does for the platform: it holds the screen's pixels, shows what changed,
// delivers input and waits for it. Everything else (windows, drawing) is the platform's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gdi/surface.h"

namespace win16::detail {

class Clock;

struct InputEvent {
    // FocusLost and FocusGained: another application took the keyboard, or gave it back.
    // CloseRequest: the user asked the display's window to close (its close button), which
    // the platform hands to the active window as a system Close command.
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
        Wheel
    };
    Kind kind = Kind::KeyDown;
    uint16_t virtual_key = 0;  // for keys: the Windows virtual-key code
    char character = 0;        // for keys: the typed ANSI character, 0 for none
    int x = 0;                 // for the mouse: the screen position
    int y = 0;
    int button = 0;  // 0 left, 1 right, 2 middle
    int wheel = 0;   // for the wheel: notches, positive away from the user (up)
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
};

}  // namespace win16::detail
