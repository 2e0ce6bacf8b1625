// One saver at a time for a user and a display: a lock file, flock'ed for as long as the
// process lives. The system lets go of it when the process dies, however it dies, so a crashed
// saver never keeps the next one away.
#pragma once

#include <filesystem>
#include <string>

namespace win16::detail {

class InstanceLock {
  public:
    // Takes the lock of `display` in `folder`, making the folder (mode 0700) when it is
    // missing. Throws std::runtime_error when the lock file cannot be had at all, for
    // instance when the folder belongs to someone else.
    InstanceLock(const std::filesystem::path& folder, const std::string& display);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another process held the lock: a saver of this user and display runs.
    bool held_elsewhere() const { return m_fd < 0; }
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

// Where the lock lives: $XDG_RUNTIME_DIR, else /tmp/morvelle-<uid>.
std::filesystem::path instance_lock_folder();

// The display a run belongs to, as a file name part: $DISPLAY without its screen number
// (":0.1" and ":0" are one display), else $WAYLAND_DISPLAY, else "console".
std::string instance_display_name();

}  // namespace win16::detail
