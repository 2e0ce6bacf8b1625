// The session lock of ext-session-lock-v1, for a password-protected saver: asking the
// compositor to lock the session, the lock surfaces that show the saver on each output while
// it is locked, and unlocking. The compositor keeps a locked session locked when its client
// dies without unlocking it; that is what the lock is for.
//
// Flow of control: ask(); the compositor answers locked or finished (phase()); while locked,
// one lock surface per output, each sized by the compositor; release() unlocks when the
// password was accepted, and also ends a lock the compositor finished. Destroying a locked
// SessionLock without release() leaves the session locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_surface;
struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;
struct ext_session_lock_surface_v1;

namespace win16::detail {

class SessionLockSurface;

class SessionLock {
  public:
    enum class Phase {
        Idle,      // not asked, or released
        Asked,     // waiting for the compositor's answer
        Locked,    // the session is locked, and it is ours to unlock
        Finished,  // the compositor refused the lock or ended it; release() forgets it
    };

    // Binds the lock manager the registry announced as `name`.
    SessionLock(wl_registry* registry, uint32_t name);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Asks the compositor to lock the session; its answer arrives with the next events.
    void ask();
    Phase phase() const { return m_phase; }
    // Whether the compositor said locked, before or without finishing it since.
    bool was_locked() const { return m_was_locked; }

    // A lock surface for `surface` on `output`. Each configure from the compositor is
    // acknowledged at once and then told to `configured`, with the size in surface
    // coordinates that the next commit must have.
    using Configured = std::function<void(int width, int height)>;
    std::unique_ptr<SessionLockSurface> make_surface(wl_surface* surface, wl_output* output,
                                                     Configured configured);

    // Ends the lock object: unlocks the session when it was locked, and waits until the
    // compositor has read the request, since the process may end right after. The lock
    // surfaces are to be destroyed after it.
    void release(wl_display* display);

  private:
    static void on_locked(void* data, ext_session_lock_v1* lock);
    static void on_finished(void* data, ext_session_lock_v1* lock);

    ext_session_lock_manager_v1* m_manager = nullptr;
    ext_session_lock_v1* m_lock = nullptr;
    Phase m_phase = Phase::Idle;
    bool m_was_locked = false;
};

// The role that shows a surface on one output while the session is locked.
class SessionLockSurface {
  public:
    SessionLockSurface(ext_session_lock_v1* lock, wl_surface* surface, wl_output* output,
                       SessionLock::Configured configured);
    ~SessionLockSurface();
    SessionLockSurface(const SessionLockSurface&) = delete;
    SessionLockSurface& operator=(const SessionLockSurface&) = delete;

  private:
    static void on_configure(void* data, ext_session_lock_surface_v1* role, uint32_t serial,
                             uint32_t width, uint32_t height);

    ext_session_lock_surface_v1* m_role = nullptr;
    SessionLock::Configured m_configured;
};

}  // namespace win16::detail
