// The session lock: ext-session-lock-v1's lock and lock surfaces.
#include "display/wayland/session_lock.h"

#include <wayland-client.h>

#include "ext-session-lock-v1-client-protocol.h"

namespace win16::detail {

// Carries a session lock from the request to its end. ask() creates the lock object, and the
// compositor's answer reaches on_locked() or on_finished() while events are dispatched, which move
// the phase that callers poll. make_surface() hands the lock object to a SessionLockSurface, so it
// needs an earlier ask(). Whether the lock was ever granted is kept apart from the phase, because
// it decides which request may end the object.
SessionLock::SessionLock(wl_registry* registry, uint32_t name)
    : m_manager(static_cast<ext_session_lock_manager_v1*>(
          wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1))) {}

SessionLock::~SessionLock() {
    if (m_lock) {
        // Destroying a lock the compositor granted is an error of the protocol; the object is
        // only forgotten, and the session stays locked when the connection closes.
        if (m_phase == Phase::Locked || m_was_locked)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_lock));
        else
            ext_session_lock_v1_destroy(m_lock);
    }
    ext_session_lock_manager_v1_destroy(m_manager);
}

void SessionLock::on_locked(void* data, ext_session_lock_v1*) {
    auto* lock = static_cast<SessionLock*>(data);
    lock->m_phase = Phase::Locked;
    lock->m_was_locked = true;
}

// m_was_locked is left alone: release() needs it to tell a lock ended after it was granted from
// one that was refused.
void SessionLock::on_finished(void* data, ext_session_lock_v1*) {
    static_cast<SessionLock*>(data)->m_phase = Phase::Finished;
}

void SessionLock::ask() {
    // Static because libwayland keeps the pointer to the listener, not a copy.
    static const ext_session_lock_v1_listener kListener = {on_locked, on_finished};
    m_lock = ext_session_lock_manager_v1_lock(m_manager);
    ext_session_lock_v1_add_listener(m_lock, &kListener, this);
    m_phase = Phase::Asked;
    m_was_locked = false;
}

std::unique_ptr<SessionLockSurface> SessionLock::make_surface(wl_surface* surface,
                                                              wl_output* output,
                                                              Configured configured) {
    return std::make_unique<SessionLockSurface>(m_lock, surface, output, std::move(configured));
}

void SessionLock::release(wl_display* display) {
    if (!m_lock)
        return;
    // A lock the compositor granted ends only with unlock, even one it finished itself.
    if (m_was_locked)
        ext_session_lock_v1_unlock_and_destroy(m_lock);
    else
        ext_session_lock_v1_destroy(m_lock);
    // With the pointer cleared, a second release() does nothing, the destructor leaves the lock
    // alone, and Idle allows another ask().
    m_lock = nullptr;
    m_phase = Phase::Idle;
    m_was_locked = false;
    wl_display_roundtrip(display);
}

SessionLockSurface::SessionLockSurface(ext_session_lock_v1* lock, wl_surface* surface,
                                       wl_output* output, SessionLock::Configured configured)
    : m_role(ext_session_lock_v1_get_lock_surface(lock, surface, output)),
      m_configured(std::move(configured)) {
    static const ext_session_lock_surface_v1_listener kListener = {on_configure};
    // `this` is registered with libwayland, so the object must stay at its address until the role
    // is destroyed.
    ext_session_lock_surface_v1_add_listener(m_role, &kListener, this);
}

SessionLockSurface::~SessionLockSurface() {
    ext_session_lock_surface_v1_destroy(m_role);
}

void SessionLockSurface::on_configure(void* data, ext_session_lock_surface_v1* role,
                                      uint32_t serial, uint32_t width, uint32_t height) {
    auto* self = static_cast<SessionLockSurface*>(data);
    // Acknowledged before the callback runs, so that a commit made in it already answers this
    // configure.
    ext_session_lock_surface_v1_ack_configure(role, serial);
    self->m_configured(static_cast<int>(width), static_cast<int>(height));
}

}  // namespace win16::detail
