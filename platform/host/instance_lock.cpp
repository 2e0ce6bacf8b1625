// The instance lock: the X selection and the lock file.
#include "host/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

// A reply of xcb, which the caller frees.
struct ReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, ReplyFree>;

// The selection's name: the user's own, since each user runs a saver of their own.
std::string selection_name() {
    return "_MORVELLE_SAVER_U" + std::to_string(getuid());
}

std::runtime_error server_failure(const std::string& what, const std::string& display) {
    return std::runtime_error("X server " + display + ": " + what);
}

// No server answers at that name.
struct ServerUnreachable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

xcb_window_t selection_owner(xcb_connection_t* connection, xcb_atom_t selection,
                             const std::string& display) {
    ReplyPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!reply)
        throw server_failure("no answer about the saver's selection", display);
    return reply->owner;
}

}  // namespace

InstanceSelection::InstanceSelection(const std::string& display) {
    m_connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        throw ServerUnreachable(display);
    }
    try {
        const std::string name = selection_name();
        ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr));
        if (!atom)
            throw server_failure("cannot name the saver's selection", display);

        // A selection is owned through a window: one that is never mapped.
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_window_t owner = xcb_generate_id(m_connection);
        ReplyPtr<xcb_generic_error_t> refused(xcb_request_check(
            m_connection, xcb_create_window_checked(m_connection, XCB_COPY_FROM_PARENT, owner, root,
                                                    -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                                                    XCB_COPY_FROM_PARENT, 0, nullptr)));
        if (refused)
            throw server_failure("cannot make the selection's window", display);

        // Looking and taking as one step: two savers started together cannot both find the
        // selection free and then each take it from the other.
        xcb_grab_server(m_connection);
        const bool unowned = selection_owner(m_connection, atom->atom, display) == XCB_NONE;
        if (unowned)
            xcb_set_selection_owner(m_connection, owner, atom->atom, XCB_CURRENT_TIME);
        xcb_ungrab_server(m_connection);
        // The answer also tells that the server took the ungrab: a grab left in force would
        // keep the display's own connection waiting.
        m_held_elsewhere = selection_owner(m_connection, atom->atom, display) != owner;
    } catch (...) {
        xcb_disconnect(m_connection);
        throw;
    }
}

InstanceSelection::~InstanceSelection() {
    // Closing the connection is what gives the selection up; xcb does it without a word to the
    // server, so a server that went away first costs nothing here.
    xcb_disconnect(m_connection);
}

InstanceLockFile::InstanceLockFile(const std::filesystem::path& folder,
                                   const std::string& display) {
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

InstanceLockFile::~InstanceLockFile() {
    if (m_fd >= 0)
        close(m_fd);
}

std::unique_ptr<InstanceLock> take_instance_lock() {
    const char* x11 = std::getenv("DISPLAY");
    if (x11 && *x11) {
        try {
            return std::make_unique<InstanceSelection>(x11);
        } catch (const ServerUnreachable&) {
            // Nor will the display reach it, and it says so; the lock file keyed on the name
            // covers the time until then.
        }
    }
    return std::make_unique<InstanceLockFile>(instance_lock_folder(), instance_display_name());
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
