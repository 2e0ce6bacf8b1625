// One saver at a time for a user and a display. On X the lock is a selection owned on the server
// itself, so that every name of one server (":0", "unix:0", ":0.1") is one display; elsewhere it
// is a lock file, flock'ed. Either way the lock goes with the process however it ends: the server
// drops a selection when its client's connection closes, the system a lock when its file closes.
// So a crashed saver never keeps the next one away.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace win16::detail {

class InstanceLock {
  public:
    virtual ~InstanceLock() = default;
    // True when another process held the lock: a saver of this user and display runs.
    virtual bool held_elsewhere() const = 0;
};

class InstanceLockFile final : public InstanceLock {
  public:
    // Takes the lock of `display` in `folder`, making the folder (mode 0700) when it is
    // missing. Throws std::runtime_error when the lock file cannot be had at all, for
    // instance when the folder belongs to someone else.
    InstanceLockFile(const std::filesystem::path& folder, const std::string& display);
    ~InstanceLockFile() override;
    InstanceLockFile(const InstanceLockFile&) = delete;
    InstanceLockFile& operator=(const InstanceLockFile&) = delete;

    bool held_elsewhere() const override { return m_fd < 0; }
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

// A selection of the X server, named after the user, owned through a connection of its own that
// stays open, and otherwise idle, for as long as this lives.
class InstanceSelection final : public InstanceLock {
  public:
    // Connects to the server `display` names. Throws std::runtime_error when the server cannot
    // be reached or refuses what is asked.
    explicit InstanceSelection(const std::string& display);
    ~InstanceSelection() override;
    InstanceSelection(const InstanceSelection&) = delete;
    InstanceSelection& operator=(const InstanceSelection&) = delete;

    bool held_elsewhere() const override { return m_held_elsewhere; }

  private:
    xcb_connection_t* m_connection = nullptr;
    bool m_held_elsewhere = false;
};

// The lock of this run's display: the selection when $DISPLAY names a server that answers, else
// the lock file of instance_display_name() in instance_lock_folder(). Throws std::runtime_error
// when neither can be had.
std::unique_ptr<InstanceLock> take_instance_lock();

// Where the lock file lives: $XDG_RUNTIME_DIR, else /tmp/morvelle-<uid>.
std::filesystem::path instance_lock_folder();

// The display a run belongs to, as a file name part: $DISPLAY without its screen number
// (":0.1" and ":0" are one display), else $WAYLAND_DISPLAY, else "console".
std::string instance_display_name();

}  // namespace win16::detail
