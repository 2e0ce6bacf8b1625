// The keyboard and pointer taken for the saver window on X11, so that no key or click reaches
// another client and the desktop's shortcuts cannot switch away. Another client may hold a
// grab for a moment (an open menu, a key combination the window manager is handling), so a
// grab that fails is tried again for a while, as screen lockers do.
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

    // Tries to take what is not held yet; true when both the keyboard and the pointer are.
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

// When to try a grab again: every `interval_ms` until `give_up_ms` after the first try.
struct GrabRetry {
    static constexpr uint32_t kIntervalMs = 20;
    static constexpr uint32_t kGiveUpMs = 1000;
    uint32_t started = 0;
    uint32_t last_try = 0;
    bool running = false;
    bool given_up = false;

    void start(uint32_t now) {
        started = last_try = now;
        running = true;
        given_up = false;
    }
    // True when another try is due at `now`; false once it is time to give up, which sets
    // given_up (once).
    bool due(uint32_t now) {
        if (!running)
            return false;
        if (now - started >= kGiveUpMs) {
            running = false;
            given_up = true;
            return false;
        }
        if (now - last_try < kIntervalMs)
            return false;
        last_try = now;
        return true;
    }
    // The next moment worth waking for, while retrying.
    uint32_t next(uint32_t now) const {
        uint32_t at = last_try + kIntervalMs;
        return static_cast<int32_t>(at - now) > 0 ? at : now;
    }
};

}  // namespace win16::detail
