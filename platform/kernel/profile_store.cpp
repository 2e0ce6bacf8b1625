// Profile files on disk. A write takes an exclusive lock on "<file>.lock" next to the file,
// reads the current text, writes the new text to a temporary file in the same folder, flushes
// it and renames it over the old file. The lock file is never renamed or removed, so every
// writer locks the same inode; readers need no lock, as a rename is seen whole or not at all.
#include "kernel/profile_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace win16::detail {

namespace {

constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kNewFolderMode = 0700;
// How long a writer waits for another writer's lock before it gives up; a write holds it for
// a few milliseconds, so only a stuck process makes us wait this long.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockRetry = std::chrono::milliseconds(2);

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports whether the close went well, which matters after a write.
    bool reset() {
        const bool ok = m_fd < 0 || ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

  private:
    int m_fd;
};

std::string getenv_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string home_from_passwd() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir) {
        return {};
    }
    return found->pw_dir;
}

enum class ReadStatus { kOk, kMissing, kFailed };

struct ReadResult {
    ReadStatus status = ReadStatus::kFailed;
    std::string text;
    struct stat info {};
};

ReadResult read_file(const std::filesystem::path& path) {
    ReadResult result;
    // O_NONBLOCK keeps a FIFO in the file's place from blocking the open.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        result.status =
            (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kFailed;
        return result;
    }
    if (::fstat(fd.get(), &result.info) != 0)
        return result;
    if (!S_ISREG(result.info.st_mode)) {
        errno = S_ISDIR(result.info.st_mode) ? EISDIR : EINVAL;
        return result;
    }
    result.text.reserve(static_cast<size_t>(result.info.st_size));
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return result;
        if (got == 0)
            break;
        result.text.append(chunk, static_cast<size_t>(got));
    }
    result.status = ReadStatus::kOk;
    return result;
}

// Profile files hold what their owner keeps to themselves (the saver password among it), and
// new ones are made for the owner alone. One that others may read or change is reported once a
// process, and left as it is: its mode is the user's decision.
void report_if_shared(const std::filesystem::path& path, const struct stat& info) {
    constexpr mode_t kOthersMayUse = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    static bool reported = false;
    if (reported || (info.st_mode & kOthersMayUse) == 0)
        return;
    reported = true;
    std::fprintf(stderr,
                 "morvelle: other users have access to %s (mode %04o); "
                 "'chmod 600' it to keep it to yourself\n",
                 path.c_str(), static_cast<unsigned>(info.st_mode & 07777));
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// Makes the folder and any missing folders above it.
bool make_folders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        struct stat info {};
        if (::stat(partial.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            continue;
        }
        if (::mkdir(partial.c_str(), kNewFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// A symbolic link is followed, so the file it names is the one replaced, not the link.
std::optional<std::filesystem::path> resolve_link(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::filesystem::path(resolved);
}

bool lock_exclusive(int fd) {
    const auto give_up = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= give_up)
            return false;
        std::this_thread::sleep_for(kLockRetry);
    }
}

// Writes text as a new file in folder and renames it to target. A file that was there keeps
// its mode and, where we may set them, its owner and group.
bool replace_file(const std::filesystem::path& target, const std::filesystem::path& folder,
                  const std::string& text, const struct stat* old_info) {
    std::string temp_name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(temp_name.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;
    bool ok = true;
    if (old_info) {
        ok = ::fchmod(fd.get(), old_info->st_mode & 07777) == 0;
        if (ok && (old_info->st_uid != ::geteuid() || old_info->st_gid != ::getegid())) {
            // Only root may give a file away; anyone else keeps the file as theirs.
            [[maybe_unused]] const int ignored =
                ::fchown(fd.get(), old_info->st_uid, old_info->st_gid);
        }
    }
    ok = ok && write_all(fd.get(), text) && ::fsync(fd.get()) == 0;
    ok = fd.reset() && ok;
    ok = ok && ::rename(temp_name.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_name.c_str());
        return false;
    }
    // The rename is in the folder; flushing it makes it last through a crash. Some file
    // systems cannot flush a folder, and the new file is in place either way.
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.valid())
        ::fsync(folder_fd.get());
    return true;
}

}  // namespace

ConfigEnvironment ConfigEnvironment::from_process() {
    ConfigEnvironment environment{getenv_or_empty("MORVELLE_CONFIG_DIR"),
                                  getenv_or_empty("XDG_CONFIG_HOME"), getenv_or_empty("HOME")};
    if (environment.home.empty())
        environment.home = home_from_passwd();
    return environment;
}

std::filesystem::path config_dir(const ConfigEnvironment& environment) {
    if (!environment.morvelle_config_dir.empty())
        return environment.morvelle_config_dir;
    // A relative $XDG_CONFIG_HOME is invalid and to be ignored, says the base directory rule.
    if (!environment.xdg_config_home.empty() && environment.xdg_config_home.front() == '/') {
        return std::filesystem::path(environment.xdg_config_home) / "morvelle";
    }
    if (!environment.home.empty()) {
        return std::filesystem::path(environment.home) / ".config" / "morvelle";
    }
    return {};
}

ProfileStore::ProfileStore(std::filesystem::path config_dir)
    : m_config_dir(std::move(config_dir)) {}

std::filesystem::path ProfileStore::locate(std::string_view name) const {
    if (name.empty())
        return {};
    if (name.find('/') != std::string_view::npos)
        return std::filesystem::path(name);
    if (m_config_dir.empty())
        return {};
    return m_config_dir / name;
}

std::optional<std::string> ProfileStore::read(std::string_view name) const {
    const std::filesystem::path path = locate(name);
    if (path.empty())
        return std::nullopt;
    ReadResult result = read_file(path);
    if (result.status != ReadStatus::kOk)
        return std::nullopt;
    report_if_shared(path, result.info);
    return std::move(result.text);
}

bool ProfileStore::update(std::string_view name, const Editor& edit) const {
    // The program never looks at a failed write, so the user hears of it here, once: what the
    // file held stays, and later changes would most likely fail the same way.
    static bool reported = false;
    bool refused = false;
    const Editor noting_refusal = [&](const std::string* text) {
        std::optional<std::string> changed = edit(text);
        refused = !changed;
        return changed;
    };
    errno = 0;
    if (change(name, noting_refusal) || refused)
        return !refused;
    const int why = errno;
    if (!reported) {
        reported = true;
        const std::filesystem::path path = locate(name);
        std::fprintf(stderr, "morvelle: cannot write %s%s%s; it keeps what it held\n",
                     path.empty() ? std::string(name).c_str() : path.c_str(), why ? ": " : "",
                     why ? std::strerror(why) : "");
    }
    errno = why;
    return false;
}

bool ProfileStore::change(std::string_view name, const Editor& edit) const {
    const std::filesystem::path path = locate(name);
    if (path.empty())
        return false;

    // Removing something from a file that is not there changes nothing and makes no folder.
    if (read_file(path).status == ReadStatus::kMissing) {
        const std::optional<std::string> fresh = edit(nullptr);
        if (!fresh)
            return false;
        if (fresh->empty())
            return true;
    }

    if (name.find('/') == std::string_view::npos && !make_folders(m_config_dir))
        return false;
    const std::optional<std::filesystem::path> target = resolve_link(path);
    if (!target)
        return false;
    std::filesystem::path folder = target->parent_path();
    if (folder.empty())
        folder = ".";

    const std::string lock_name = target->string() + ".lock";
    UniqueFd lock(::open(lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, kNewFileMode));
    if (!lock.valid() || !lock_exclusive(lock.get()))
        return false;

    const ReadResult current = read_file(*target);
    if (current.status == ReadStatus::kFailed)
        return false;
    const bool existed = current.status == ReadStatus::kOk;
    if (existed) {
        report_if_shared(*target, current.info);
        // A file we may not write stays as it is, even where the folder would let us replace it.
        UniqueFd writable(::open(target->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!writable.valid())
            return false;
    }

    const std::optional<std::string> text = edit(existed ? &current.text : nullptr);
    if (!text)
        return false;
    if (existed ? *text == current.text : text->empty())
        return true;
    return replace_file(*target, folder, *text, existed ? &current.info : nullptr);
}

}  // namespace win16::detail
