// The instance lock.
#include "startup/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace win16::detail {

namespace {

std::runtime_error failure(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// The folder must be ours alone, or another user could hold our lock or swap the file.
void make_private_folder(const std::filesystem::path& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw failure("cannot make", folder);
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0)
        throw failure("cannot look at", folder);
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 0077) != 0) {
        errno = EPERM;
        throw failure("not a private folder of this user:", folder);
    }
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& folder, const std::string& display) {
    make_private_folder(folder);
    std::string name = "morvelle-";
    for (char c : display)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') ? c : '_';
    m_path = folder / (name + ".lock");
    int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw failure("cannot open", m_path);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error != EWOULDBLOCK) {
            errno = error;
            throw failure("cannot lock", m_path);
        }
        return;
    }
    m_fd = fd;
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0)
        close(m_fd);
}

std::filesystem::path instance_lock_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return runtime;
    return "/tmp/morvelle-" + std::to_string(getuid());
}

std::string instance_display_name() {
    const char* x11 = std::getenv("DISPLAY");
    if (x11 && *x11) {
        std::string name = x11;
        // The screen number after the last dot of the display part picks a screen, not a display.
        size_t colon = name.rfind(':');
        size_t dot = name.rfind('.');
        if (colon != std::string::npos && dot != std::string::npos && dot > colon)
            name.erase(dot);
        return name;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return wayland;
    return "console";
}

}  // namespace win16::detail
