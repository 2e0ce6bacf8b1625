// The keyboard and pointer taken for the saver window on X11, so that no key or click reaches
// another client and the desktop's shortcuts cannot switch away. Another client may hold a
// grab for a moment (an open menu, a key combination the window manager is handling), so a
// grab that fails is tried again, quickly for a while, as screen lockers do, and then more
// slowly for as long as the saver runs.
//
// A grab belongs to the X connection that took it, and any call on that connection can end it:
// this grab is the only one the saver's connection asks for, and SDL must never be left a way
// to ungrab (sdl_display.cpp keeps from it the events it would answer with an ungrab).
#pragma once

#include <cstdint>
#include <string>

// Xlib's types, declared here so that this header does not bring in Xlib.
struct _XDisplay;

namespace win16::detail {

class X11InputGrab {
  public:
    X11InputGrab(_XDisplay* display, unsigned long window) : m_display(display), m_window(window) {}
    ~X11InputGrab() { release(); }
    X11InputGrab(const X11InputGrab&) = delete;
    X11InputGrab& operator=(const X11InputGrab&) = delete;

    // Asks for the keyboard and the pointer; true when both are held. What is held already is
    // simply renewed, so this is also right after the server has let go of a grab unasked
    // (the window was unmapped).
    bool take();
    void release();
    bool holds_keyboard() const { return m_keyboard; }
    bool holds_pointer() const { return m_pointer; }
    // What is missing, for the message to the user.
    std::string missing() const;

  private:
    _XDisplay* m_display;
    unsigned long m_window;
    bool m_keyboard = false;
    bool m_pointer = false;
};

// When to try a grab again: every kIntervalMs until kGiveUpMs after the first try, then, once
// the user has been told, every kPatientIntervalMs until it is held.
struct GrabRetry {
    static constexpr uint32_t kIntervalMs = 20;
    static constexpr uint32_t kGiveUpMs = 1000;
    static constexpr uint32_t kPatientIntervalMs = 500;
    uint32_t started = 0;
    uint32_t last_try = 0;
    bool running = false;
    bool patient = false;   // the quick tries are over
    bool given_up = false;  // set as they end, for the caller to say so once and clear

    void start(uint32_t now) {
        started = last_try = now;
        running = true;
        patient = given_up = false;
    }
    // True when another try is due at `now`.
    bool due(uint32_t now) {
        if (!running)
            return false;
        if (!patient && now - started >= kGiveUpMs)
            patient = given_up = true;
        if (now - last_try < interval())
            return false;
        last_try = now;
        return true;
    }
    // The next moment worth waking for, while retrying.
    uint32_t next(uint32_t now) const {
        uint32_t at = last_try + interval();
        return static_cast<int32_t>(at - now) > 0 ? at : now;
    }
    uint32_t interval() const { return patient ? kPatientIntervalMs : kIntervalMs; }
};

}  // namespace win16::detail
