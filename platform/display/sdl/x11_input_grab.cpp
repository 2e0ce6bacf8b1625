// The X11 input grab.
#include "display/sdl/x11_input_grab.h"

#include <X11/Xlib.h>

namespace win16::detail {

// Takes and drops the keyboard and pointer grabs, each with a flag of its own, so that one can be
// held without the other. take() asks for both on every call and overwrites both flags, missing()
// words what they lack, and release() ungrabs only what they mark as held.
bool X11InputGrab::take() {
    m_keyboard = XGrabKeyboard(m_display, m_window, True, GrabModeAsync, GrabModeAsync,
                               CurrentTime) == GrabSuccess;
    constexpr unsigned kMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    // Confined to the saver window, which covers the screen, and showing its cursor.
    m_pointer = XGrabPointer(m_display, m_window, False, kMask, GrabModeAsync, GrabModeAsync,
                             m_window, None, CurrentTime) == GrabSuccess;
    XFlush(m_display);
    return m_keyboard && m_pointer;
}

void X11InputGrab::release() {
    if (m_keyboard)
        XUngrabKeyboard(m_display, CurrentTime);
    if (m_pointer)
        XUngrabPointer(m_display, CurrentTime);
    // Waits until the server has handled the ungrabs; with nothing held, a repeated release()
    // sends no request.
    if (m_keyboard || m_pointer)
        XSync(m_display, False);
    m_keyboard = m_pointer = false;
}

std::string X11InputGrab::missing() const {
    if (!m_keyboard && !m_pointer)
        return "the keyboard and the pointer";
    if (!m_keyboard)
        return "the keyboard";
    if (!m_pointer)
        return "the pointer";
    return "";
}

}  // namespace win16::detail
